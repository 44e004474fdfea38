/*
 * Checks the behaviour of single entities and pairs by calling the Entity_ functions directly,
 * with no world loop or registry in between. Each test builds bodies with Body, makes one call,
 * and reads the entity's fields back. Hooks are plain function pointers that cannot capture, so
 * the stubs report through file-level counters and logs, which a test must reset before the call
 * it measures. The tests cover contact response, the motion step, the push limit, record reuse and
 * copying, overlap and lighting.
 */
#include <gtest/gtest.h>

#include "Entity.h"

// Fields not set here keep the defaults of Entity_New, among them no elasticity, no friction and
// the collision and overlap flags. The expected numbers below rest on those defaults. A negative
// mass makes the body immovable.
static Entity* Body(float x, float y, float r, float mass, float vx, float vy) {
    Entity* e = Entity_New();
    vec2_set(e->pos, x, y);
    e->radius = r;
    e->mass = mass;
    vec2_set(e->vel, vx, vy);
    return e;
}

TEST(Response, worked_examples) {
    // The centres are 33 apart and the radii add up to 32, so the pair does not touch yet; the
    // contact comes from a's motion of 3 across the gap of 1. Without elasticity both end at 3 *
    // 70 / 170 = 1.2353.
    Entity* a = Body(0, 0, 16, 70, 3, 0);
    Entity* b = Body(33, 0, 16, 100, 0, 0);
    EXPECT_EQ(Entity_Collide(a, b), 1);
    EXPECT_NEAR(a->vel[0], 1.2353f, 1e-4);
    EXPECT_NEAR(b->vel[0], 1.2353f, 1e-4);

    // With both moving, the expected values shift each body by its share of 3 + 2 = 5: 3 - 5 * 100
    // / 170 = 0.0588 and 2 + 5 * 70 / 170 = 4.0588. Total momentum stays at 410.
    Entity* c = Body(0, 0, 16, 70, 3, 0);
    Entity* d = Body(33, 0, 16, 100, 2, 0);
    EXPECT_EQ(Entity_Collide(c, d), 1);
    EXPECT_NEAR(c->vel[0], 0.0588f, 1e-4);
    EXPECT_NEAR(d->vel[0], 4.0588f, 1e-4);

    Entity* e = Body(0, 0, 16, 70, 1.5f, 1.5f);
    Entity* wall = Body(30, 0, 12, -1, 0, 0);
    const vec2 n = {1, 0};
    // Calling the response directly with a chosen normal leaves contact detection out. Only the
    // part of the velocity along the normal is lost, so x drops from 1.5 to 0 while y keeps its
    // 1.5.
    Entity_CollisionResponse(e, wall, 0, n);
    EXPECT_FLOAT_EQ(e->vel[0], 0);
    EXPECT_FLOAT_EQ(e->vel[1], 1.5f);
    EXPECT_FLOAT_EQ(wall->vel[0], 0);
}

// Neither body can take up the other's momentum, so both lose their whole velocity, even b's
// motion across the line between them.
TEST(Response, two_immovable_bodies_stop) {
    Entity* a = Body(0, 0, 16, -1, 4, 0);
    Entity* b = Body(34, 0, 16, -1, 0, 1);
    EXPECT_EQ(Entity_Collide(a, b), 1);
    EXPECT_FLOAT_EQ(a->vel[0], 0);
    EXPECT_FLOAT_EQ(b->vel[1], 0);
}

static int _answer_1, _answer_2, _hook_calls;
static int Answer1(Entity*, Entity*, float, float*) {
    _hook_calls++;
    return _answer_1;
}
static int Answer2(Entity*, Entity*, float, float*) {
    _hook_calls++;
    return _answer_2;
}

// An answer of 1 or -1 leaves the decision to the other hook, and 0 or 2 from the second hook
// overrides the first: {0, 2} reports 1 but {2, 0} reports 0. The standard response runs only if
// neither hook says 0 or 2.
TEST(Response, hook_answers_decide_the_contact) {
    struct Case {
        int first, second, result;
        bool response;
    } cases[] = {
        {1, 1, 1, true},  {0, 1, 0, false}, {1, 0, 0, false}, {0, 2, 1, false},
        {2, 0, 0, false}, {2, 1, 1, false}, {-1, 1, 1, true}, {0, -1, 0, false},
    };
    for (const Case& c : cases) {
        Entity* a = Body(0, 0, 16, 70, 3, 0);
        Entity* b = Body(33, 0, 16, 100, 0, 0);
        a->collision = Answer1;
        b->collision = Answer2;
        _answer_1 = c.first;
        _answer_2 = c.second;
        _hook_calls = 0;
        EXPECT_EQ(Entity_Collide(a, b), c.result) << c.first << "," << c.second;
        // The second hook is asked even when the first has answered 0, so a hook may rely on
        // seeing the contact whatever its partner says.
        EXPECT_EQ(_hook_calls, 2);
        EXPECT_EQ(a->vel[0] != 3.0f, c.response) << c.first << "," << c.second;
    }
}

// The bodies already overlap, 20 apart with radii adding up to 32, yet without relative motion
// there is no contact and the hook is not even asked.
TEST(Response, equal_velocities_never_collide) {
    Entity* a = Body(0, 0, 16, 70, 1, 0);
    Entity* b = Body(20, 0, 16, 100, 1, 0);
    a->collision = Answer1;
    _hook_calls = 0;
    EXPECT_EQ(Entity_Collide(a, b), 0);
    EXPECT_EQ(_hook_calls, 0);
}

TEST(Motion, static_friction_slows_by_half_a_pixel_a_step) {
    Entity* e = Body(0, 0, 16, 70, 3, 0);
    e->fric_static = 0.5f;
    // The move comes before the friction: the first step covers the full 3, and each later one 0.5
    // less. The sixth move of 0.5 uses up the speed, so the last two steps must neither move the
    // body nor push it backwards.
    const float moves[] = {3, 2.5f, 2, 1.5f, 1, 0.5f, 0, 0};
    for (float move : moves) {
        float before = e->pos[0];
        Entity_PostProcess(e, 16);
        EXPECT_NEAR(e->pos[0] - before, move, 1e-5);
        EXPECT_EQ((e->flags & EntityFlag_Moved) != 0, move > 0);
        // Cleared by hand so that the next turn sees only what its own step sets; a flag left over
        // from the sixth step would fail the seventh.
        e->flags &= ~EntityFlag_Moved;
    }
    EXPECT_EQ(e->vel[0], 0);
}

// A shortcut for bodies at rest must still advance the animation clock, here by the 16 ms passed
// in.
TEST(Motion, a_body_at_rest_stays_unmoved_but_its_animation_runs) {
    Entity* e = Body(5, 5, 16, 70, 0, 0);
    int strip = 0;
    e->anim.anim = reinterpret_cast<Anim>(&strip);  // any animation: only its clock is touched here
    Entity_PostProcess(e, 16);
    EXPECT_EQ(e->flags & EntityFlag_Moved, 0);
    EXPECT_EQ(e->pos[0], 5);
    EXPECT_EQ(e->anim.time_ms, 16);
}

// The limit of 3 is compared with the speed along the push, not with the total speed. A push may
// raise that part up to 3 but does not brake a body that is already faster, as 3.5 stays 3.5. A
// zero push has no direction and must leave the velocity as it was, not turn it into NaN.
TEST(Motion, velocity_limit_applies_along_the_push_only) {
    struct Case {
        float vx, vy, px, py, wx, wy;
    } cases[] = {
        {0, 0, 5, 0, 3, 0},        // from rest: exactly the limit
        {3, 0, 1, 0, 3, 0},        // at the limit: unchanged
        {3.5f, 0, 1, 0, 3.5f, 0},  // beyond: unchanged
        {0, 2, 1, 0, 1, 2},        // the perpendicular motion is kept
        {-3, 0, 1, 0, -2, 0},      // against the motion: the whole push
        {2, 0, 0, 0, 2, 0},        // no push
    };
    for (const Case& c : cases) {
        Entity* e = Body(0, 0, 16, 70, c.vx, c.vy);
        const vec2 push = {c.px, c.py};
        Entity_AddVelLimit(e, push, 3);
        EXPECT_FLOAT_EQ(e->vel[0], c.wx);
        EXPECT_FLOAT_EQ(e->vel[1], c.wy);
    }
}

static int _ondelete_calls, _oncopy_calls;
static void CountDelete(Entity*) { _ondelete_calls++; }
static void CountCopy(Entity* e) {
    _oncopy_calls++;
    // The mark shows which record the hook was given: the test finds 77 in the copy and 0 in the
    // original.
    e->A = 77;
}

// Dirties the fields first, then destroys the record and takes it back, so a default that
// Entity_New forgot to restore would show up as a leftover value.
TEST(Lifecycle, recycled_records_come_back_with_every_default) {
    Entity* e = Body(9, 9, 3, 5, 1, 1);
    e->type = 4;
    e->flags = 0;
    e->zorder = -1;
    e->elast = e->fric_static = e->fric_dynamic = 0.5f;
    Entity_SetColor(e, 0, 0, 0, 0);
    Entity_SetLight(e, 0, 0, 0, 50);
    e->ondelete = CountDelete;
    e->proc = [](Entity*, int) {};
    e->A = 42;
    e->child = e;
    _ondelete_calls = 0;
    Entity_Destroy(e);
    EXPECT_EQ(_ondelete_calls, 1);
    // Counted after the destruction, so the next Entity_New has to reuse the free record; a fresh
    // allocation would raise the number.
    int allocated = Entity_RecordsAllocated();
    Entity* n = Entity_New();
    EXPECT_EQ(n, e);  // last destroyed, first reused
    EXPECT_EQ(Entity_RecordsAllocated(), allocated);
    EXPECT_EQ(n->type, 0);
    EXPECT_EQ(n->pos[0], 0);
    EXPECT_EQ(n->flags, EntityFlag_Collision | EntityFlag_Overlap);
    EXPECT_EQ(n->zorder, 1);
    EXPECT_EQ(n->vel[1], 0);
    EXPECT_EQ(n->radius, 1);
    EXPECT_EQ(n->mass, 1);
    EXPECT_EQ(n->elast + n->fric_static + n->fric_dynamic, 0);
    EXPECT_EQ(n->color[3], 1);
    EXPECT_EQ(n->light[0], 1);
    EXPECT_EQ(n->light[3], 1);
    EXPECT_EQ(n->ondelete, nullptr);
    EXPECT_EQ(n->proc, nullptr);
    EXPECT_EQ(n->A, 0);
    EXPECT_EQ(n->child, nullptr);
    EXPECT_EQ(n->anim.img, nullptr);
}

TEST(Lifecycle, a_copy_is_separate_and_runs_oncopy_on_itself) {
    Entity* t = Body(10, 20, 4, 0.1f, 4, 0);
    t->oncopy = CountCopy;
    _oncopy_calls = 0;
    Entity* c = Entity_Copy(t);
    EXPECT_NE(c, t);
    EXPECT_EQ(_oncopy_calls, 1);
    EXPECT_EQ(c->A, 77);
    EXPECT_EQ(t->A, 0);
    EXPECT_EQ(c->pos[1], 20);
    EXPECT_EQ(c->vel[0], 4);
    EXPECT_EQ(c->oncopy, CountCopy);
}

static Entity* _overlap_log[4];
// Doubles as the write position in _overlap_log, so it must go back to 0 before each measured
// call.
static int _overlaps;
static void LogOverlap(Entity* self, Entity*) { _overlap_log[_overlaps++] = self; }

// The test is a square of the owner's radius around the owner, and the other body's radius plays
// no part. {18, 18} fires although it is about 25.5 away, while {18.5, 0} does not, although the
// two circles would overlap.
TEST(Overlap, fires_inside_the_owners_square_edges_included) {
    struct Case {
        float dx, dy;
        int fires;
    } cases[] = {{18, 18, 1}, {18.5f, 0, 0}, {0, -18, 1}, {-18, 18.5f, 0}};
    for (const Case& c : cases) {
        Entity* hole = Body(100, 100, 18, -1, 0, 0);
        hole->overlap = LogOverlap;
        Entity* other = Body(100 + c.dx, 100 + c.dy, 16, 70, 0, 0);
        _overlaps = 0;
        // The hole is passed second here, so its hook must run from either position.
        Entity_Overlaps(other, hole);
        EXPECT_EQ(_overlaps, c.fires) << c.dx << "," << c.dy;
    }
    Entity* a = Body(0, 0, 20, 1, 0, 0);
    Entity* b = Body(5, 5, 20, 1, 0, 0);
    a->overlap = b->overlap = LogOverlap;
    _overlaps = 0;
    // When both bodies own a hook, the first argument's hook runs first.
    Entity_Overlaps(a, b);
    ASSERT_EQ(_overlaps, 2);
    EXPECT_EQ(_overlap_log[0], a);
    EXPECT_EQ(_overlap_log[1], b);
}

TEST(Lighting, sources_add_up_and_fade_with_squared_distance) {
    Entity* lamp = Body(0, 0, 1, -1, 0, 0);
    lamp->flags = EntityFlag_Light;
    Entity_SetLight(lamp, 0.4f, 0.4f, 0.4f, 96);
    Entity* near = Body(48, 0, 1, -1, 0, 0);
    // The base light is set to 0 because the default of 1 would already saturate the colour and
    // hide what the lamp adds.
    Entity_SetLight(near, 0, 0, 0, 1);
    Entity* edge = Body(0, 96, 1, -1, 0, 0);
    Entity_SetLight(edge, 0, 0, 0, 1);
    Entity* list[] = {lamp, near, edge};

    Entity_Iluminate(lamp, list, 3);
    // A source itself is expected at full colour, though its own light is only 0.4.
    EXPECT_EQ(std::vector<float>(lamp->color, lamp->color + 4), (std::vector<float>{1, 1, 1, 1}));
    Entity_Iluminate(near, list, 3);
    // The fade is 1 - (distance / radius) squared: at 48 of 96 it is 0.75, and 0.4 * 0.75 = 0.3.
    // At the full 96 it reaches 0, as the edge entity shows.
    EXPECT_NEAR(near->color[0], 0.3f, 1e-6);
    EXPECT_NEAR(near->color[2], 0.3f, 1e-6);
    EXPECT_EQ(near->color[3], 1);
    Entity_Iluminate(edge, list, 3);
    EXPECT_EQ(edge->color[0], 0);

    Entity* red1 = Body(-10, 0, 1, -1, 0, 0);
    Entity* red2 = Body(10, 0, 1, -1, 0, 0);
    for (Entity* r : {red1, red2}) {
        r->flags = EntityFlag_Light;
        Entity_SetLight(r, 0.6f / 0.75f, 0, 0, 20);  // 0.6 of red at 10 px
    }
    Entity* between = Body(0, 0, 1, -1, 0, 0);
    Entity_SetLight(between, 0, 0, 0, 1);
    Entity* reds[] = {red1, red2, between};
    Entity_Iluminate(between, reds, 3);
    // The two sources add up to 1.2 of red, which is capped at 1; green gets nothing from either.
    EXPECT_EQ(between->color[0], 1);
    EXPECT_EQ(between->color[1], 0);
}
