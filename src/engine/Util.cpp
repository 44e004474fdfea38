/*
 * Finds when a moving circle first touches a still one. Colision_CircleCircle discards pairs too
 * far apart on either axis, then divides all lengths by the sum of the radii, which leaves a
 * moving point against a unit circle. Intersec_RayUnitCircle turns that into a quadratic for
 * SolveQuadratic.
 */
#include "Util.h"

#include <cmath>

int SolveQuadratic(float a, float b, float c, float* Rmin, float* Rmax) {
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return 0;
    // The smaller root lands in Rmin just when a is positive, which holds for the caller here,
    // whose a is a squared length.
    float divisor = 2.0f * a;
    if (divisor == 0.0f) return 0;
    float root = std::sqrt(disc);
    *Rmin = (-b - root) / divisor;
    *Rmax = (root - b) / divisor;
    return 1;
}

int Intersec_RayUnitCircle(const vec2 orig, const vec2 vel, const vec2 center, float* t) {
    float a = vec2_dot(vel, vel);
    if (std::fabs(a) <= 0.0f) return 0;
    vec2 distv;
    vec2_minus(distv, orig, center);
    float b = 2.0f * vec2_dot(distv, vel);
    float c = vec2_dot(distv, distv) - 1.0f;
    float rmin, rmax;
    if (!SolveQuadratic(a, b, c, &rmin, &rmax)) return 0;
    // Only an entry counts: a start inside or a graze (double root) is no hit.
    if (rmin >= 0.0f && rmin < rmax && rmin <= 1.0f) {
        *t = rmin;
        return 1;
    }
    return 0;
}

// Bounding interval of the swept circle along one axis, grown by the other radius.
static int Colision_AxisRejects(float c1, float v, float c2, float rads) {
    float lo = c1 - rads, hi = c1 + rads;
    if (v > 0.0f)
        hi += v;
    else
        lo += v;
    return c2 < lo || c2 > hi;
}

int Colision_CircleCircle(const vec2 cir1, float rad1, const vec2 vel, const vec2 cir2, float rad2, float* t,
                          vec2 n) {
    float rads = rad1 + rad2;
    if (Colision_AxisRejects(cir1[0], vel[0], cir2[0], rads)) return 0;
    if (Colision_AxisRejects(cir1[1], vel[1], cir2[1], rads)) return 0;

    float inv = 1.0f / rads;
    vec2 orig_s, vel_s, cen_s;
    vec2_scale(orig_s, cir1, inv);
    vec2_scale(vel_s, vel, inv);
    vec2_scale(cen_s, cir2, inv);
    float tc;
    if (!Intersec_RayUnitCircle(orig_s, vel_s, cen_s, &tc)) return 0;

    vec2 at;
    vec2_scale(at, vel, tc);
    vec2_plus(at, cir1, at);
    vec2_minus(n, cir2, at);
    // At contact the centres are rads apart, so inv makes the length 1. With rads 2, cir1 (0,0),
    // vel (4,0) and cir2 (5,0), tc is 0.75, at is (3,0) and n is (1,0).
    vec2_scale(n, n, inv);
    *t = tc;
    return 1;
}
