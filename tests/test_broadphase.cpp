// The broad phase against the reference that tests every ordered pair: the same worlds run once each
// way must leave every entity with the same position, velocity and flags, the registry in the same
// order, and call the same collision and overlap hooks in the same order, after every step, bit for
// bit. Random worlds crowd bodies that overlap, touch exactly, run faster than their radius or meet
// head-on at equal speed, with hooks that speed bodies up, move them, register and delete entities
// (newcomers that behave too), in worlds of up to several hundred bodies;
// lights marking and lighting them; then every campaign level with a proof is played both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GameLib.h"
#include "LevelSim.h"
#include "Replay.h"
#include "Rewind.h"
#include "Verify.h"
#include "test_support.h"

// ---- what a run leaves behind ----

static std::vector<uint32_t> _trace;

static void Push(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    _trace.push_back(u);
}

// A test entity is known by its serial number in A; a campaign entity by its kind and place (its A
// may be a clock time, which differs from run to run).
static bool _with_a;

static void PushWho(const Entity* e) {
    _trace.push_back(static_cast<uint32_t>(e->type));
    if (_with_a) _trace.push_back(static_cast<uint32_t>(e->A));
    Push(e->pos[0]);
    Push(e->pos[1]);
}

static void TraceHook(int hook, const Entity* self, const Entity* other) {
    _trace.push_back(0xF00D0000u + static_cast<uint32_t>(hook));
    PushWho(self);
    PushWho(other);
    Push(self->vel[0]);
    Push(self->vel[1]);
    Push(other->vel[0]);
    Push(other->vel[1]);
}

// What a frame drew, in order: the view's index of the world that keeps its copies must find every
// entity the walk over all slots finds.
static void TraceDraw(const Entity* e) {
    _trace.push_back(0xD7A00000u);
    PushWho(e);
}

static void DrawAt(int x, int y) {
    int pos[2] = {x, y};
    GameLib_SetPos(pos);
    GameLib_SetDrawTrace(TraceDraw);
    GameLib_DrawLoop();
    GameLib_SetDrawTrace(nullptr);
}

// The offscreen window the frames draw into, opened once for both tests.
static bool Window() {
    static bool ok = LevelSim_Init(GAME_SOURCE_DIR, 1);
    return ok;
}

// Every slot: who, where, how fast, its flags and the slot's state.
static void PushWorld() {
    _trace.push_back(0xAAAA0000u + static_cast<uint32_t>(GameLib_EntityCount()));
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        const Entity* e = GameLib_GetEntity(i);
        _trace.push_back(static_cast<uint32_t>(GameLib_EntityState(i)));
        if (!e) continue;
        _trace.push_back(static_cast<uint32_t>(e->type));
        if (_with_a) _trace.push_back(static_cast<uint32_t>(e->A));
        Push(e->pos[0]);
        Push(e->pos[1]);
        Push(e->vel[0]);
        Push(e->vel[1]);
        Push(e->radius);
        Push(e->mass);
        _trace.push_back(static_cast<uint32_t>(e->flags));
    }
}

// Where two runs part: the index of the first difference, or -1.
static long FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i]) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// ---- random worlds ----

static uint32_t _rng;
static uint32_t Rand() {
    _rng = _rng * 1664525u + 1013904223u;
    return _rng >> 8;
}
static int Pick(int n) { return static_cast<int>(Rand() % static_cast<uint32_t>(n)); }
static float Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(Rand() & 0xFFFF) / 65535.0f;
}

static int _serial;
static int _spawn_budget;

static void DeleteRecord(Entity* e) { _trace.push_back(0xDE1E0000u + static_cast<uint32_t>(e->A)); }

static void ProcKick(Entity* e, int);

static Entity* NewBody() {
    Entity* e = Entity_New();
    e->A = _serial++;
    e->ondelete = DeleteRecord;
    return e;
}

static void Spawn(const Entity* at) {
    if (_spawn_budget <= 0) return;
    _spawn_budget--;
    Entity* e = NewBody();
    vec2_set(e->pos, at->pos[0] + Uniform(-20, 20), at->pos[1] + Uniform(-20, 20));
    vec2_set(e->vel, Uniform(-9, 9), Uniform(-9, 9));
    e->radius = Uniform(1, 16);
    e->mass = Pick(3) ? Uniform(0.1f, 100) : -1;
    e->flags = Pick(4) ? EntityFlag_Collision | EntityFlag_Overlap : EntityFlag_Collision;
    if (Pick(2)) e->proc = ProcKick;  // a newcomer behaves in the step it arrives in
    if (Pick(3)) {
        GameLib_AddEntity(e);
        return;
    }
    vec2_set(e->vel, 0, 0);  // or is registered still and set up afterwards
    GameLib_AddEntity(e);
    e->pos[1] += Uniform(-30, 30);
    e->zorder = Pick(3) - 1;
    vec2_set(e->vel, Uniform(-5, 5), 1);
}

// Collision hooks: each answers by its table of results and does one thing to the world.
static const int kAnswers[] = {1, 0, 2, -1, 1, 3};
static int HookPlain(Entity*, Entity*, float, float*) { return kAnswers[Pick(6)]; }
static int HookSpeedUp(Entity* self, Entity*, float, float*) {
    vec2_scale(self->vel, self->vel, 2.5f);
    return 1;
}
static int HookShove(Entity*, Entity* other, float, float* n) {
    other->vel[0] += n[0] * 30.0f;
    other->vel[1] += n[1] * 30.0f;
    return 2;
}
static int HookBounce(Entity* self, Entity* other, float t, float* n) {
    vec2 flip = {-n[1], n[0]};
    Entity_CollisionResponse(self, other, t, flip);
    return 2;
}
static int HookTeleport(Entity* self, Entity* other, float, float*) {
    Entity* who = Pick(2) ? self : other;
    vec2_set(who->pos, Uniform(0, 400), Uniform(0, 400));
    return kAnswers[Pick(6)];
}
static int HookDelete(Entity* self, Entity* other, float, float*) {
    GameLib_DelEntity(Pick(2) ? self : other);
    return 0;
}
static int HookSpawn(Entity* self, Entity* other, float, float*) {
    Spawn(Pick(2) ? self : other);
    return 1;
}
static int HookGrow(Entity* self, Entity* other, float, float*) {
    self->radius += 6.0f;
    other->flags ^= EntityFlag_Collision;
    return 1;
}
static int (*const kCollisionHooks[])(Entity*, Entity*, float, float*) = {
    HookPlain, HookSpeedUp, HookShove, HookBounce, HookTeleport, HookDelete, HookSpawn, HookGrow};

static void OverlapDelete(Entity* self, Entity* other) { GameLib_DelEntity(Pick(2) ? self : other); }
static void OverlapSpawn(Entity* self, Entity*) { Spawn(self); }
static void OverlapMove(Entity* self, Entity* other) {
    Entity* who = Pick(2) ? self : other;
    who->pos[0] += Uniform(-40, 40);
}
static void OverlapOnce(Entity* self, Entity* other) {
    self->overlap = nullptr;
    other->overlap = OverlapOnce;
    other->radius = Uniform(0, 30);
}
static void (*const kOverlapHooks[])(Entity*, Entity*) = {OverlapDelete, OverlapSpawn, OverlapMove,
                                                          OverlapOnce};

// A behaviour may change anything of its own entity.
static void ProcKick(Entity* e, int) {
    if (Pick(3) == 0) vec2_set(e->vel, Uniform(-6, 6), Uniform(-6, 6));
    if (Pick(12) == 0) e->pos[Pick(2)] += Uniform(-30, 30);
    if (Pick(12) == 0) e->flags ^= Pick(2) ? EntityFlag_Collision : EntityFlag_Overlap;
    if (Pick(12) == 0) e->zorder = Pick(3) - 1;
    if (Pick(40) == 0) Spawn(e);
    if (Pick(60) == 0) GameLib_DelEntity(e);
}

// A post-step hook, run before the entity moves: it too may register and change its own entity.
static void PostKick(Entity* e, int) {
    if (Pick(30) == 0) Spawn(e);
    if (Pick(10) == 0) e->vel[0] += 1.5f;
}

static const float kRadii[] = {0, 1, 4, 8, 12, 15, 16, 18, 20};
static const float kMasses[] = {-1, 0, 0.1f, 1, 70, 100};

// One body of a random world; `near` (or null) is one to crowd: same place, touching, same speed.
static void RandomBody(Entity* e, const Entity* near, float size) {
    e->radius = Pick(4) ? kRadii[Pick(9)] : Uniform(0, 24);
    e->mass = Pick(4) ? kMasses[Pick(6)] : Uniform(-2, 120);
    e->elast = Pick(5) ? 0.0f : Uniform(0, 1);
    e->fric_static = Pick(2) ? 0.5f : Uniform(0, 2);
    e->fric_dynamic = Pick(3) ? 0.0f : Uniform(0, 0.3f);
    const int flags[] = {EntityFlag_Collision | EntityFlag_Overlap, EntityFlag_Collision, EntityFlag_Overlap,
                         0};
    e->flags = flags[Pick(6) < 4 ? 0 : Pick(4)];
    vec2_set(e->pos, Uniform(0, size), Uniform(0, size));
    if (Pick(3))
        vec2_set(e->pos, 16.0f * Pick(static_cast<int>(size / 16) + 1),
                 16.0f * Pick(static_cast<int>(size / 16) + 1));
    const int speed = Pick(6);
    if (speed == 0)
        vec2_set(e->vel, 0, 0);
    else if (speed < 4)
        vec2_set(e->vel, Uniform(-4, 4), Uniform(-4, 4));
    else if (speed == 4)
        vec2_set(e->vel, Uniform(-60, 60), Uniform(-60, 60));  // faster than any radius
    else
        vec2_set(e->vel, static_cast<float>(Pick(3) - 1) * 3, static_cast<float>(Pick(3) - 1) * 3);
    if (near) {
        switch (Pick(4)) {
            case 0: vec2_copy(e->pos, near->pos); break;  // on top of each other
            case 1:                                       // touching exactly, along an axis
                vec2_set(e->pos, near->pos[0] + near->radius + e->radius, near->pos[1]);
                vec2_set(e->vel, -2, 0);
                break;
            case 2: vec2_copy(e->vel, near->vel); break;  // same speed: never touch
            default:  // head-on at equal speed: ten passes and the fallback
                vec2_set(e->pos, near->pos[0] + near->radius + e->radius + 2, near->pos[1]);
                vec2_set(e->vel, -near->vel[0], -near->vel[1]);
        }
    }
    if (Pick(5) == 0) e->collision = kCollisionHooks[Pick(8)];
    if (Pick(4) == 0) e->overlap = kOverlapHooks[Pick(4)];
    if (Pick(3) == 0) e->proc = ProcKick;
    if (Pick(6) == 0) e->postproc = PostKick;
    e->zorder = Pick(3) - 1;
    Entity_SetLight(e, Uniform(0, 0.6f), Uniform(0, 0.6f), Uniform(0, 0.6f), Uniform(-10, 140));
    if (Pick(4) == 0) e->flags |= EntityFlag_Light;
    if (Pick(150) == 0) e->pos[Pick(2)] = Pick(2) ? NAN : INFINITY;  // never touches, sorts oddly
}

static void BuildRandomWorld(uint32_t seed, int n, float size) {
    GameLib_DelEnts();
    _rng = seed;
    _serial = 1;
    _spawn_budget = 12;
    Entity* last = nullptr;
    for (int i = 0; i < n; i++) {
        Entity* e = NewBody();
        RandomBody(e, last && Pick(3) == 0 ? last : nullptr, size);
        GameLib_AddEntity(e);
        last = e;
    }
}

// How a run steps the world: the reference, the broad phase, and the broad phase keeping its copies
// from step to step.
enum Way { Way_Pairwise, Way_Broad, Way_Kept };

static void UseWay(Way way) {
    GameLib_UsePairwise(way == Way_Pairwise);
    GameLib_KeepCopies(way == Way_Kept);
}

// Between steps, now and then, a body is pushed from outside, as a test or a tool may do; a world
// that keeps its copies is told.
static void PushFromOutside(uint32_t seed, int s) {
    uint32_t h = (seed * 2654435761u) ^ (static_cast<uint32_t>(s) * 40503u);
    if (h % 5 != 0 || GameLib_EntityCount() == 0) return;
    Entity* e = GameLib_GetEntity(static_cast<int>(h / 5 % static_cast<uint32_t>(GameLib_EntityCount())));
    if (!e) return;
    vec2_set(e->vel, static_cast<float>(h % 7) - 3.0f, 2.0f);
    if (h % 3 == 0) e->proc = ProcKick;
    GameLib_Forget();
}

// Now and then, right before a frame, a body is carried elsewhere from outside; the world is told.
static void CarryFromOutside(uint32_t h) {
    if (h % 3 != 0 || GameLib_EntityCount() == 0) return;
    Entity* e = GameLib_GetEntity(static_cast<int>(h / 3 % static_cast<uint32_t>(GameLib_EntityCount())));
    if (!e) return;
    vec2_set(e->pos, static_cast<float>(h % 613), static_cast<float>(h / 613 % 487));
    GameLib_Forget();
}

// Every registered record byte for byte, with where it lives and the slot's state.
static uint64_t WorldHash() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        int state = GameLib_EntityState(i);
        mix(&state, sizeof(state));
        mix(&e, sizeof(e));
        if (e) mix(e, sizeof(Entity));
    }
    return h;
}

// With `rewind`, the world that keeps its copies tells the rewind what it wrote: recorded after
// every step, it must come back to each of them, byte for byte and at the same addresses (then its
// trace ends otherwise: it is not compared).
static std::vector<uint32_t> RunRandomWorld(Way way, uint32_t seed, int n, float size, int steps,
                                            bool rewind = false) {
    _trace.clear();
    _with_a = true;
    BuildRandomWorld(seed, n, size);
    UseWay(way);
    GameLib_Begin(nullptr, nullptr, nullptr);
    std::vector<uint64_t> recorded;
    Rewind_Clear();
    for (int s = 0; s < steps; s++) {
        PushFromOutside(seed, s);
        GameLib_ProcLoop();
        if (rewind) {
            Rewind_Record();
            recorded.push_back(WorldHash());
        }
        PushWorld();
        uint32_t h = seed * 2246822519u + static_cast<uint32_t>(s) * 3266489917u;
        if (s % 6 == 2) {
            CarryFromOutside(h);
            DrawAt(static_cast<int>(h % 997) - 400, static_cast<int>(h / 997 % 991) - 400);
        }
        GameLib_UpdateIlumination();  // the colours the marks ask for
        for (int i = 0; i < GameLib_EntityCount(); i++) {
            const Entity* e = GameLib_GetEntity(i);
            for (int c = 0; e && c < 4; c++) Push(e->color[c]);
        }
    }
    for (size_t k = recorded.size(); k-- > 1;) {
        EXPECT_EQ(Rewind_Back(1), 1);
        if (WorldHash() != recorded[k - 1]) {
            ADD_FAILURE() << "world " << seed << " rewound to step " << k - 1 << " is not as it was";
            break;
        }
    }
    Rewind_Clear();
    GameLib_DelEnts();
    UseWay(Way_Broad);
    return _trace;
}

class BroadPhaseTest : public ::testing::Test {
  protected:
    void SetUp() override { Entity_SetHookTrace(TraceHook); }
    void TearDown() override {
        Entity_SetHookTrace(nullptr);
        UseWay(Way_Broad);
        GameLib_DelEnts();
    }
};

TEST_F(BroadPhaseTest, random_worlds_match_the_pairwise_passes_bit_for_bit) {
    ASSERT_TRUE(Window());
    struct Size {
        int worlds, bodies;
        float room;
        int steps;
    } sizes[] = {{2500, 12, 120, 12}, {400, 40, 320, 16}, {40, 160, 900, 20}, {6, 700, 2400, 8}};
    uint32_t seed = 1;
    size_t hooks = 0;
    for (const Size& z : sizes) {
        for (int w = 0; w < z.worlds; w++, seed++) {
            int n = 2 + static_cast<int>(seed * 2654435761u % static_cast<uint32_t>(z.bodies));
            std::vector<uint32_t> ref = RunRandomWorld(Way_Pairwise, seed, n, z.room, z.steps);
            for (Way way : {Way_Broad, Way_Kept}) {
                long at = FirstDifference(ref, RunRandomWorld(way, seed, n, z.room, z.steps));
                ASSERT_EQ(at, -1) << "world " << seed << " (" << n << " bodies, way " << way
                                  << ") parts at word " << at;
            }
            RunRandomWorld(Way_Kept, seed, n, z.room, z.steps, true);
            if (HasFailure()) return;
            for (uint32_t word : ref) hooks += (word >> 16) == 0xF00Du;
        }
    }
    EXPECT_GT(hooks, 10000u);  // the worlds do reach the hooks
}

// ---- the campaign ----

static std::vector<uint32_t> RunProof(Way way, int level, const std::vector<uint8_t>& steps) {
    _trace.clear();
    _with_a = false;
    UseWay(way);
    EXPECT_TRUE(LevelSim_Start(level, 1, LEVELSIM_SEED));
    GameLib_Begin(nullptr, nullptr, nullptr);
    int t = 0;
    for (uint8_t keys : steps) {
        LevelSim_Step(keys);
        PushWorld();
        if (t++ % 127 == 40) {  // now and then a frame, as the game, the view where the figure took it
            int pos[2];
            GameLib_GetPos(pos);
            DrawAt(pos[0], pos[1]);
        }
        if (LevelSim_Outcome() != LevelOutcome_Playing) break;
    }
    UseWay(Way_Broad);
    return _trace;
}

TEST_F(BroadPhaseTest, every_campaign_proof_plays_the_same_each_way) {
    ASSERT_TRUE(Window());
    int played = 0;
    for (int level = 0; level < LevelSim_CountLevels(); level++) {
        std::vector<uint8_t> steps;
        std::string why;
        if (!Replay_Load(Verify_ProofPath(level), &steps, &why)) continue;
        std::vector<uint32_t> ref = RunProof(Way_Pairwise, level, steps);
        for (Way way : {Way_Broad, Way_Kept}) {
            EXPECT_EQ(FirstDifference(ref, RunProof(way, level, steps)), -1)
                << "level " << level << ", way " << way;
        }
        played++;
    }
    EXPECT_GE(played, 1);
}
