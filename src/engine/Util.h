// Util: small vector helpers and the swept-circle geometry behind every collision.
// Pure functions in single precision; used by the entity module's collision test.
#ifndef UTIL_H
#define UTIL_H

typedef float vec2[2];

inline void vec2_set(vec2 v, float x, float y) {
    v[0] = x;
    v[1] = y;
}
inline void vec2_copy(vec2 d, const vec2 s) {
    d[0] = s[0];
    d[1] = s[1];
}
inline void vec2_plus(vec2 r, const vec2 a, const vec2 b) {
    r[0] = a[0] + b[0];
    r[1] = a[1] + b[1];
}
inline void vec2_minus(vec2 r, const vec2 a, const vec2 b) {
    r[0] = a[0] - b[0];
    r[1] = a[1] - b[1];
}
inline void vec2_scale(vec2 r, const vec2 a, float s) {
    r[0] = a[0] * s;
    r[1] = a[1] * s;
}
inline float vec2_dot(const vec2 a, const vec2 b) { return a[0] * b[0] + a[1] * b[1]; }

// Solves a*s^2 + b*s + c = 0. Returns 1 with both roots, or 0 (outputs untouched).
int SolveQuadratic(float a, float b, float c, float* Rmin, float* Rmax);

// Does the point orig + s*vel (s in 0..1) enter the unit circle around center? Writes t on success.
int Intersec_RayUnitCircle(const vec2 orig, const vec2 vel, const vec2 center, float* t);

// Does circle 1 moving by vel touch the still circle 2 within the step? On contact writes the
// contact time t and the unit normal n from circle 1 toward circle 2.
int Colision_CircleCircle(const vec2 cir1, float rad1, const vec2 vel, const vec2 cir2, float rad2, float* t,
                          vec2 n);

#endif
