/*
 * Checks the swept contact of two circles and the quadratic solver against values worked out by
 * hand. A table drives Colision_CircleCircle through hits, near misses and touching starts, then a
 * second test swaps the roles of the circles. The solver's test uses the equation of the table's
 * first case, so both must arrive at the same 0.8.
 */
#include <gtest/gtest.h>

#include "Util.h"

// Circle 1 moves by (vx, vy) and circle 2 stands still. t is the part of that move done at
// contact, from 0 to 1, and (nx, ny) points from the moving circle to the other; they are compared
// for hits alone.
struct SweepCase {
    const char* what;
    float x1, y1, r1, vx, vy, x2, y2, r2;
    int hit;
    float t, nx, ny;
};

TEST(SweptCircles, contact_time_and_normal) {
    // In the first case the centres are 40 apart and the radii add up to 32, so a gap of 8 is
    // closed by a move of 10 at t = 0.8. A gap of 10 gives exactly 1, still a hit, and 10.5 is out
    // of reach. In the graze the centres come as near as 32 and no nearer, which is no hit.
    const SweepCase cases[] = {
        {"worked example", 0, 0, 16, 10, 0, 40, 0, 16, 1, 0.8f, 1, 0},
        {"overlapping at the start", 0, 0, 16, 5, 0, 20, 0, 16, 0, 0, 0, 0},
        {"touching and approaching", 0, 0, 16, 5, 0, 32, 0, 16, 1, 0.0f, 1, 0},
        {"touching and parting", 0, 0, 16, -5, 0, 32, 0, 16, 0, 0, 0, 0},
        {"contact at the very end", 0, 0, 16, 10, 0, 42, 0, 16, 1, 1.0f, 1, 0},
        {"just out of reach", 0, 0, 16, 10, 0, 42.5f, 0, 16, 0, 0, 0, 0},
        {"a graze", 0, 0, 16, 40, 0, 20, 32, 16, 0, 0, 0, 0},
        {"no motion", 0, 0, 16, 0, 0, 32, 0, 16, 0, 0, 0, 0},
        {"outside the swept rectangle", 0, 0, 16, 10, 0, 0, 100, 16, 0, 0, 0, 0},
        {"inside the rectangle but passing by", 0, 0, 16, 60, 0, 30, 33, 1, 0, 0, 0, 0},
        {"moving the other way", 40, 0, 16, -10, 0, 0, 0, 16, 1, 0.8f, -1, 0},
    };
    for (const SweepCase& c : cases) {
        vec2 p1 = {c.x1, c.y1}, v = {c.vx, c.vy}, p2 = {c.x2, c.y2};
        // No contact time or unit normal can be -7, so a value written without a hit shows up.
        float t = -7;
        vec2 n = {-7, -7};
        int hit = Colision_CircleCircle(p1, c.r1, v, p2, c.r2, &t, n);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (hit) {
            EXPECT_NEAR(t, c.t, 1e-6) << c.what;
            EXPECT_NEAR(n[0], c.nx, 1e-5) << c.what;
            EXPECT_NEAR(n[1], c.ny, 1e-5) << c.what;
        } else {
            EXPECT_EQ(t, -7) << c.what << ": no contact writes nothing";
            EXPECT_EQ(n[0], -7) << c.what;
        }
    }
}

TEST(SweptCircles, swapping_the_moving_circle_flips_the_normal_only) {
    // The centres start about 33 apart with radii adding up to 22. Moving a by v or b by -v is the
    // same relative motion, hence the same time.
    vec2 a = {3, 5}, b = {30, 24}, v = {20, 12}, nv = {-20, -12};
    float t1, t2;
    vec2 n1, n2;
    ASSERT_EQ(Colision_CircleCircle(a, 10, v, b, 12, &t1, n1), 1);
    ASSERT_EQ(Colision_CircleCircle(b, 12, nv, a, 10, &t2, n2), 1);
    EXPECT_NEAR(t1, t2, 1e-5);
    EXPECT_NEAR(n1[0], -n2[0], 1e-5);
    EXPECT_NEAR(n1[1], -n2[1], 1e-5);
}

TEST(Quadratic, roots_only_when_real_and_quadratic) {
    float lo = 9, hi = 9;
    EXPECT_EQ(SolveQuadratic(1, 0, 1, &lo, &hi), 0);
    // With a zero first coefficient the equation is linear and is refused, though it has a root.
    EXPECT_EQ(SolveQuadratic(0, 2, 1, &lo, &hi), 0);
    EXPECT_EQ(lo, 9);
    // The table's first case: 100t² - 800t + 576 = 0, divided by 1024. The roots are (40 - 32) /
    // 10 = 0.8, where the circles meet, and (40 + 32) / 10 = 7.2, where they would part.
    ASSERT_EQ(SolveQuadratic(0.09765625f, -0.78125f, 0.5625f, &lo, &hi), 1);
    EXPECT_FLOAT_EQ(lo, 0.8f);
    EXPECT_FLOAT_EQ(hi, 7.2f);
}
