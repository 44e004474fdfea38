#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <string>
#include <vector>

#include "GameLib.h"
#include "test_support.h"

// An empty registry with the lock clear, in a 640 x 480 view at (0, 0).
class WorldTest : public ::testing::Test {
  public:
    void SetUp() override {
        OpenTestWindow();
        GameLib_DelEnts();
        ClearLock();
        int origin[2] = {0, 0};
        GameLib_SetPos(origin);
        destroyed.clear();
    }
    void TearDown() override { GameLib_DelEnts(); }
    // The lock drops only with a compaction that had work to do.
    static void ClearLock() {
        Entity* e = Entity_New();
        GameLib_AddEntity(e);
        GameLib_DelEntity(e);
        GameLib_Compactate();
    }
    static Entity* Add(float x, float y) {
        Entity* e = Entity_New();
        vec2_set(e->pos, x, y);
        e->flags = 0;
        e->ondelete = Record;
        GameLib_AddEntity(e);
        return e;
    }
    static std::vector<Entity*> Registry() {
        std::vector<Entity*> out;
        for (int i = 0; i < GameLib_EntityCount(); i++) out.push_back(GameLib_GetEntity(i));
        return out;
    }
    static void Record(Entity* e) { destroyed.push_back(e); }
    static std::vector<Entity*> destroyed;
};
std::vector<Entity*> WorldTest::destroyed;

// ---- registry ----

TEST_F(WorldTest, registry_doubles_when_full_and_keeps_its_order) {
    std::vector<Entity*> added;
    added.push_back(Add(0, 0));
    int cap = GameLib_Capacity();
    EXPECT_GE(cap, 32);
    while (GameLib_EntityCount() < cap) added.push_back(Add(0, 0));
    added.push_back(Add(0, 0));
    EXPECT_EQ(GameLib_Capacity(), 2 * cap);
    EXPECT_EQ(Registry(), added);
    for (int i = 0; i < GameLib_EntityCount(); i++) EXPECT_EQ(GameLib_EntityState(i), 1);
}

static Entity* _victim;
static std::vector<Entity*> _proc_seen;
static void DeleteVictim(Entity* e, int) {
    _proc_seen.push_back(e);
    GameLib_DelEntity(_victim);
    GameLib_DelEntity(_victim);  // twice: still destroyed once
}
static void SeeProc(Entity* e, int) { _proc_seen.push_back(e); }

TEST_F(WorldTest, an_entity_deleted_during_a_walk_is_met_and_destroyed_once_at_its_end) {
    Entity* a = Add(0, 0);
    Entity* b = Add(0, 0);
    Entity* c = Add(0, 0);
    a->proc = DeleteVictim;
    b->proc = c->proc = SeeProc;
    _victim = b;
    _proc_seen.clear();
    GameLib_ProcLoop();
    EXPECT_EQ(_proc_seen, (std::vector<Entity*>{a, b, c}));
    EXPECT_EQ(destroyed, (std::vector<Entity*>{b}));
    EXPECT_EQ(Registry(), (std::vector<Entity*>{a, c}));
}

TEST_F(WorldTest, deletion_with_the_lock_clear_destroys_at_once) {
    Entity* a = Add(0, 0);
    Entity* b = Add(0, 0);
    EXPECT_EQ(GameLib_Locked(), 0);
    EXPECT_EQ(GameLib_DelEntity(a), 1);
    EXPECT_EQ(destroyed, (std::vector<Entity*>{a}));
    EXPECT_EQ(GameLib_GetEntity(0), nullptr);
    EXPECT_EQ(GameLib_EntityState(0), 0);
    GameLib_Compactate();
    EXPECT_EQ(Registry(), (std::vector<Entity*>{b}));
}

TEST_F(WorldTest, unregistered_entities_are_left_alone) {
    Entity* loose = Entity_New();
    loose->ondelete = Record;
    EXPECT_EQ(GameLib_DelEntity(loose), 0);
    EXPECT_EQ(GameLib_UnrefEntity(loose), -1);
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(WorldTest, emptying_destroys_pending_deletions_once) {
    Entity* a = Add(0, 0);
    Entity* b = Add(0, 0);
    GameLib_ProcLoop();  // nothing to compact at its end: the lock stays up
    ASSERT_EQ(GameLib_Locked(), 1);
    int cap = GameLib_Capacity();
    GameLib_DelEntity(b);
    EXPECT_TRUE(destroyed.empty());
    GameLib_DelEnts();
    EXPECT_EQ(destroyed, (std::vector<Entity*>{a, b}));
    EXPECT_EQ(GameLib_EntityCount(), 0);
    EXPECT_EQ(GameLib_Capacity(), cap);
    GameLib_Compactate();
    EXPECT_EQ(destroyed.size(), 2u);
}

TEST_F(WorldTest, compaction_with_nothing_marked_keeps_the_lock) {
    Add(0, 0);
    GameLib_ProcLoop();
    ASSERT_EQ(GameLib_Locked(), 1);
    GameLib_Compactate();
    EXPECT_EQ(GameLib_Locked(), 1);
}

static int _visits;
static int VisitAndGrow(Entity*) {
    _visits++;
    if (_visits == 1) {
        Entity* e = Entity_New();
        GameLib_AddEntity(e);
    }
    return _visits < 3;
}

TEST_F(WorldTest, for_each_visits_what_it_adds_and_stops_at_zero) {
    Add(0, 0);
    _visits = 0;
    GameLib_ForEachEnt(VisitAndGrow);
    EXPECT_EQ(_visits, 2);  // the added one was met
    Add(0, 0);
    Add(0, 0);
    _visits = 0;
    GameLib_ForEachEnt(VisitAndGrow);
    EXPECT_EQ(_visits, 3);  // stopped at the third, whatever remained
}

TEST_F(WorldTest, view_starts_at_the_origin_with_the_window_size) {
    int size[2];
    GameLib_GetSize(size);
    EXPECT_EQ(size[0], 640);
    EXPECT_EQ(size[1], 480);
    EXPECT_EQ(GameLib_StepLength(), 16);
}

// ---- world loop ----

static int _contact_calls, _contact_answer_from;
static int CountContact(Entity*, Entity*, float, float*) {
    _contact_calls++;
    return _contact_calls >= _contact_answer_from ? 0 : 2;
}

static Entity* AddBody(float x, float mass, float vx) {
    Entity* e = Entity_New();
    vec2_set(e->pos, x, 100);
    e->radius = 16;
    e->mass = mass;
    e->flags = EntityFlag_Collision;
    vec2_set(e->vel, vx, 0);
    GameLib_AddEntity(e);
    return e;
}

TEST_F(WorldTest, collision_passes_repeat_while_contacts_count_then_stop_the_pair) {
    struct Case {
        const char* what;
        int answer_zero_from;  // the hook's call from which it cancels instead of handling
        int calls;
        bool stopped;
    } cases[] = {
        {"nothing counts: one pass", 1, 2, false},
        // In the fallback the first order stops both; the second order then has no relative motion.
        {"always counts: ten passes and the fallback", 1000, 21, true},
        {"the tenth pass finds nothing: the fallback still runs", 19, 22, false},
    };
    for (const Case& c : cases) {
        GameLib_DelEnts();
        Entity* a = AddBody(0, 70, 2);
        AddBody(33, 70, 0);
        a->collision = CountContact;
        _contact_calls = 0;
        _contact_answer_from = c.answer_zero_from;
        GameLib_ProcLoop();
        EXPECT_EQ(_contact_calls, c.calls) << c.what;
        EXPECT_EQ(a->pos[0] == 0, c.stopped) << c.what;
    }
}

TEST_F(WorldTest, a_body_of_negative_mass_is_only_ever_second) {
    for (float mass : {-1.0f, 0.0f}) {
        GameLib_DelEnts();
        Entity* moving = AddBody(0, mass, 1);
        Entity* still = AddBody(33, 5, 0);
        still->collision = CountContact;
        (void)moving;
        _contact_calls = 0;
        _contact_answer_from = 1;
        GameLib_ProcLoop();
        EXPECT_EQ(_contact_calls, mass < 0 ? 1 : 2) << mass;
    }
}

static std::vector<int> _proc_order;
static void ChildProc(Entity*, int) { _proc_order.push_back(2); }
static void SpawnProc(Entity* e, int) {
    _proc_order.push_back(1);
    Entity* child = Entity_New();
    child->flags = 0;
    child->proc = ChildProc;
    GameLib_AddEntity(child);
    e->proc = nullptr;
}

TEST_F(WorldTest, an_entity_registered_by_a_proc_acts_in_the_same_stage) {
    Add(0, 0)->proc = SpawnProc;
    _proc_order.clear();
    GameLib_ProcLoop();
    EXPECT_EQ(_proc_order, (std::vector<int>{1, 2}));
}

static int _postprocs;
static void CountPost(Entity*, int) { _postprocs++; }
static void EatOther(Entity*, Entity* other) { GameLib_DelEntity(other); }

TEST_F(WorldTest, an_entity_deleted_in_the_overlap_stage_is_gone_before_it_moves) {
    Entity* trap = Add(50, 50);
    trap->flags = EntityFlag_Overlap;
    trap->radius = 18;
    trap->mass = -1;
    trap->overlap = EatOther;
    Entity* walker = Add(60, 60);
    walker->flags = EntityFlag_Overlap;
    walker->postproc = CountPost;
    _postprocs = 0;
    GameLib_ProcLoop();
    EXPECT_EQ(_postprocs, 0);
    EXPECT_EQ(destroyed, (std::vector<Entity*>{walker}));
    EXPECT_EQ(Registry(), (std::vector<Entity*>{trap}));
}

TEST_F(WorldTest, ordering_is_by_layer_then_depth_and_stable) {
    Entity* a = Add(0, 50);
    Entity* b = Add(0, 10);
    Entity* c = Add(0, 90);
    Entity* d = Add(0, 50);
    Entity* e = Add(0, 70);
    c->zorder = -1;
    e->zorder = 0;
    GameLib_ProcLoop();
    EXPECT_EQ(Registry(), (std::vector<Entity*>{c, e, b, a, d}));
}

TEST_F(WorldTest, drawing_relights_only_what_is_within_the_margin) {
    struct Case {
        float x, y;
        bool drawn;
    } cases[] = {{-128, 0, true}, {-128.5f, 0, false}, {768, 480, true}, {768.5f, 0, false},
                 {0, 608, true},  {0, 608.5f, false},  {0, -128, true}};
    std::vector<Entity*> ents;
    for (const Case& c : cases) ents.push_back(Add(c.x, c.y));
    for (Entity* e : ents) e->flags |= EntityFlag_UpdateLight;
    GameLib_DrawLoop();
    for (size_t i = 0; i < ents.size(); i++) {
        EXPECT_EQ((ents[i]->flags & EntityFlag_UpdateLight) == 0, cases[i].drawn)
            << cases[i].x << "," << cases[i].y;
    }
}

static int _steps_run, _steps_at_break;
static void CountStep() { _steps_run++; }
static void BreakAtThird() {
    if (_steps_run == 3) GameLib_BreakLoop();
}
static void BreakInDraw() {
    if (_steps_at_break < 0) {
        _steps_at_break = _steps_run;
        GameLib_BreakLoop();
    }
}

TEST_F(WorldTest, break_from_the_post_step_hook_ends_that_step_from_draw_the_next) {
    _steps_run = 0;
    GameLib_Loop(CountStep, BreakAtThird, nullptr);
    EXPECT_EQ(_steps_run, 3);

    _steps_run = 0;
    _steps_at_break = -1;
    GameLib_Loop(CountStep, nullptr, BreakInDraw);
    EXPECT_EQ(_steps_run, _steps_at_break + 1);
}

TEST_F(WorldTest, the_profile_of_a_screen_left_before_any_step_shows_zero) {
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    gamelib_debug = 1;
    LogCapture cap;
    GameLib_Loop(nullptr, nullptr, nullptr);
    std::string out = cap.Finish();
    gamelib_debug = 0;
    EXPECT_EQ(out.rfind("Profiling:::::::::\n"
                        "t_proc.....:     0\n"
                        "t_col......:     0\n"
                        "t_over.....:     0\n"
                        "t_postproc.:     0\n"
                        "t_draw.....:",
                        0),
              0u)
        << out;
}

TEST_F(WorldTest, no_profile_without_debug_mode) {
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    LogCapture cap;
    GameLib_Loop(nullptr, nullptr, nullptr);
    EXPECT_EQ(cap.Finish(), "");
}

// ---- lighting marks ----

static Entity* AddLight(float x, float y, float radius) {
    Entity* e = WorldTest::Add(x, y);
    e->flags = EntityFlag_Light;
    Entity_SetLight(e, 1, 1, 1, radius);
    return e;
}

TEST_F(WorldTest, a_moving_light_marks_only_the_square_around_its_new_place) {
    Entity* src = AddLight(0, 0, 50);
    Entity* left_behind = Add(40, 0);
    Entity* ahead = Add(140, 0);
    Entity* corner = Add(170, 50);
    vec2_set(src->vel, 120, 0);
    for (Entity* e : {src, left_behind, ahead, corner}) e->flags &= ~EntityFlag_UpdateLight;
    GameLib_ProcLoop();
    EXPECT_EQ(left_behind->flags & EntityFlag_UpdateLight, 0);
    EXPECT_NE(ahead->flags & EntityFlag_UpdateLight, 0);
    EXPECT_NE(corner->flags & EntityFlag_UpdateLight, 0);  // the square's corner, edges included
}

TEST_F(WorldTest, changing_a_light_marks_the_old_and_the_new_reach) {
    Entity* src = AddLight(0, 0, 200);
    Entity* far = Add(150, 0);
    Entity* near = Add(30, 0);
    Entity* outside = Add(300, 0);
    for (Entity* e : {src, far, near, outside}) e->flags &= ~EntityFlag_UpdateLight;
    GameLib_EntitySetLight(src, 1, 1, 1, 40);
    EXPECT_NE(far->flags & EntityFlag_UpdateLight, 0);
    EXPECT_NE(near->flags & EntityFlag_UpdateLight, 0);
    EXPECT_EQ(outside->flags & EntityFlag_UpdateLight, 0);
    GameLib_UpdateIlumination();
    EXPECT_EQ(far->color[0], 1);  // the base colour (1, 1, 1) of a plain entity, capped
    EXPECT_EQ(far->flags & EntityFlag_UpdateLight, 0);
}

// ---- the kept copies' promise ----

static void NoProc(Entity*, int) {}

// A program that keeps copies and changes a still entity between steps without GameLib_Forget: in
// the checked mode the next step stops it with one line naming the slot, the kind and the field,
// where it would otherwise run on with a wrong world (the entity never moving, a stale order).
TEST_F(WorldTest, a_change_behind_the_kept_copies_stops_the_checked_step_and_names_it) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the sound device runs a thread
    struct Case {
        int slot;
        void (*change)(Entity* e);
        const char* field;
    } cases[] = {
        {0, [](Entity* e) { vec2_set(e->vel, 3, 0); }, "vel"},
        {0, [](Entity* e) { e->pos[0] += 5; }, "pos"},
        {0, [](Entity* e) { e->zorder = 4; }, "zorder"},
        {0, [](Entity* e) { e->proc = NoProc; }, "proc"},
        {1, [](Entity* e) { vec2_set(e->vel, 0, -2); }, "vel"},
        {1, [](Entity* e) { e->radius = 20; }, "radius"},
        {1, [](Entity* e) { e->mass = 2; }, "mass"},
    };
    Entity* still = Add(100, 100);
    still->type = 5;
    Entity* body = Add(300, 300);
    body->type = 6;
    body->flags = EntityFlag_Collision;
    Entity* slots[2] = {still, body};
    GameLib_KeepCopies(1);
    GameLib_CheckCopies(1);
    GameLib_Begin(nullptr, nullptr, nullptr);
    GameLib_ProcLoop();
    GameLib_ProcLoop();  // the copies are kept from here on
    for (const Case& c : cases) {
        std::string line = "^GameLib_ProcLoop: slot " + std::to_string(c.slot) + " \\(kind " +
                           std::to_string(slots[c.slot]->type) +
                           "\\) changed between steps behind the world's back: " + c.field +
                           " \\(call GameLib_Forget after changing entities\\)\\.\n$";
        EXPECT_EXIT(
            {
                LogToStderr();  // the death test reads standard error
                c.change(slots[c.slot]);
                GameLib_ProcLoop();
                exit(0);
            },
            ::testing::KilledBySignal(SIGABRT), line)
            << c.field;
    }
    // Kept as the promise says: the change is followed.
    vec2_set(still->vel, 3, 0);
    GameLib_Forget();
    GameLib_ProcLoop();
    EXPECT_GT(still->pos[0], 100);
    GameLib_KeepCopies(0);
}

// ---- the lights a frame finds ----

// Whether e's colour is what lighting against the whole registry gives, bit for bit.
static bool LitAsByAll(Entity* e) {
    float drawn[4];
    memcpy(drawn, e->color, sizeof(drawn));
    std::vector<Entity*> all = WorldTest::Registry();
    Entity_Iluminate(e, all.data(), static_cast<int>(all.size()));
    return memcmp(drawn, e->color, sizeof(drawn)) == 0;
}

// Two steps with the copies kept, so that a frame finds the lights with the view's index.
static void KeepAndStep() {
    GameLib_KeepCopies(1);
    GameLib_Begin(nullptr, nullptr, nullptr);
    GameLib_ProcLoop();
    GameLib_ProcLoop();
}

// What a frame relights takes its colour from every light that reaches it, from beyond the view's
// margin too (one just reaching, one of negative radius), as lighting against the whole registry does;
// one that falls short adds nothing. The same whether a walk finds the lights or the view's index.
TEST_F(WorldTest, a_frame_lights_what_it_draws_with_every_light_that_reaches_it) {
    struct Case {
        float x, radius;
        bool reaches;
    } cases[] = {{-270, 160, true}, {-300, 181, true}, {-300, -190, true}, {-400, 100, false}};
    for (int kept : {0, 1}) {
        for (const Case& c : cases) {
            GameLib_DelEnts();
            ClearLock();
            Entity* lit = Add(-120, 100);
            Entity_SetLight(lit, 0.1f, 0.1f, 0.1f, 0);
            Entity* light = Add(c.x, 100);
            light->flags = EntityFlag_Light;
            Entity_SetLight(light, 0.5f, 0.25f, 0.125f, c.radius);
            if (kept) KeepAndStep();
            lit->flags |= EntityFlag_UpdateLight;
            GameLib_DrawLoop();
            EXPECT_EQ(lit->flags & EntityFlag_UpdateLight, 0) << "relit";
            EXPECT_EQ(lit->color[0] > 0.1f, c.reaches) << c.x << " r " << c.radius << " kept " << kept;
            EXPECT_TRUE(LitAsByAll(lit)) << c.x << " r " << c.radius << " kept " << kept;
            GameLib_KeepCopies(0);
        }
    }
}

// A radius written into the record, not through Entity_SetLight (the record is public, and the
// catalogue gives radii as fields): the frame finds that light all the same, with the view's index
// too, whether the radius was there when the entity was registered or written between two steps.
TEST_F(WorldTest, a_light_whose_radius_was_written_into_its_record_lights_what_it_reaches) {
    for (int before : {1, 0}) {
        for (int kept : {0, 1}) {
            GameLib_DelEnts();
            ClearLock();
            Entity* lit = Add(0, 240);
            Entity_SetLight(lit, 0.0f, 0.0f, 0.0f, 0);
            lit->color[0] = lit->color[1] = lit->color[2] = 0.0f;
            Entity* light = Entity_New();
            vec2_set(light->pos, -900 - 1000.0f * (1 - before), 240);
            light->flags = EntityFlag_Light;
            light->light[0] = 0.5f;
            light->light[1] = light->light[2] = 0.0f;
            const float radius = before ? 1000.0f : 2000.0f;  // past any radius given so far
            if (before) light->light[3] = radius;
            GameLib_AddEntity(light);
            if (kept) KeepAndStep();
            if (!before) {
                light->light[3] = radius;
                GameLib_Forget();
                if (kept) GameLib_ProcLoop();
            }
            lit->flags |= EntityFlag_UpdateLight;
            GameLib_DrawLoop();
            EXPECT_GT(lit->color[0], 0.01f)
                << "written " << (before ? "before" : "after") << " kept " << kept;
            EXPECT_TRUE(LitAsByAll(lit)) << "written " << (before ? "before" : "after") << " kept " << kept;
            GameLib_KeepCopies(0);
        }
    }
}

static void (*_light_act)(Entity* e) = nullptr;
// Does the case's change once, to its own entity, in the step's behaviour walk.
static void LightActor(Entity* e, int) {
    if (!_light_act) return;
    void (*act)(Entity*) = _light_act;
    _light_act = nullptr;
    act(e);
}

// Between two frames a step adds, deletes, moves or changes a light beyond the view's margin, or a
// deletion moves lights to other slots: the frames after light what they draw as the whole registry
// does, with the view's index finding the lights.
TEST_F(WorldTest, the_frames_find_the_lights_a_step_added_removed_moved_or_changed) {
    struct Case {
        int actor;  // 0 plain, 1 light reaching, 2 plain, 3 light short of the view
        void (*act)(Entity* e);
        const char* what;
    };
    const Case cases[] = {
        {2,
         [](Entity*) {
             Entity* n = Entity_New();
             n->flags = EntityFlag_Light;
             vec2_set(n->pos, -290, 100);
             Entity_SetLight(n, 0.2f, 0.3f, 0.1f, 200);
             GameLib_AddEntity(n);
         },
         "registered"},
        {1, [](Entity* e) { GameLib_DelEntity(e); }, "deleted"},
        {0, [](Entity* e) { GameLib_DelEntity(e); }, "moved by a deletion before it"},
        {1, [](Entity* e) { e->flags &= ~EntityFlag_Light; }, "flag cleared"},
        {2, [](Entity* e) { e->flags |= EntityFlag_Light; }, "flag set"},
        {3, [](Entity* e) { e->pos[0] += 150; }, "moved into reach"},
        {3, [](Entity* e) { GameLib_EntitySetLight(e, 0.3f, 0.1f, 0.2f, 330); }, "reach grown"},
        {1, [](Entity* e) { GameLib_EntitySetLight(e, 0.3f, 0.1f, 0.2f, 20); }, "reach shrunk"},
    };
    for (const Case& c : cases) {
        GameLib_DelEnts();
        ClearLock();
        Entity* ents[4] = {Add(40, 100), Add(-260, 120), Add(600, 300), Add(-420, 110)};
        Entity_SetLight(ents[1], 0.4f, 0.2f, 0.1f, 190);
        Entity_SetLight(ents[3], 0.1f, 0.4f, 0.2f, 150);
        ents[1]->flags = ents[3]->flags = EntityFlag_Light;
        ents[c.actor]->proc = LightActor;
        Entity* lit[3] = {Add(-100, 110), Add(10, 100), Add(700, 500)};
        for (Entity* e : lit) Entity_SetLight(e, 0.05f, 0.05f, 0.05f, 0);  // dark: every light shows
        KeepAndStep();
        _light_act = c.act;
        for (int frame = 0; frame < 3; frame++) {
            GameLib_ProcLoop();
            for (Entity* e : lit) e->flags |= EntityFlag_UpdateLight;
            GameLib_DrawLoop();
            for (Entity* e : lit) {
                EXPECT_EQ(e->flags & EntityFlag_UpdateLight, 0) << c.what;
                EXPECT_TRUE(LitAsByAll(e)) << c.what << ", frame " << frame << ", at " << e->pos[0];
            }
        }
        EXPECT_EQ(_light_act, nullptr) << c.what;
    }
    _light_act = nullptr;
    GameLib_KeepCopies(0);
}

// ---- post-process hooks idle at rest ----

static int _idle_calls;
// Counts its calls and does nothing else: idle at rest, as the promise asks.
static void CountIdle(Entity*, int) { _idle_calls++; }

// A hook said to be idle at rest is passed by while its entity is still, whether the world keeps its
// copies (2) or takes them each step (1), and runs in the step its entity moves; the reference walk
// (0) runs it always. The entity moves the same each way.
TEST_F(WorldTest, a_post_hook_idle_at_rest_runs_only_while_its_entity_moves) {
    GameLib_PostProcIdleAtRest(CountIdle);
    for (int way : {0, 1, 2}) {
        GameLib_DelEnts();
        ClearLock();
        Entity* e = Add(100, 100);
        e->postproc = CountIdle;
        e->fric_static = 5;  // a push of 2 stops after one move
        e->fric_dynamic = 0;
        GameLib_UsePairwise(way == 0);
        GameLib_KeepCopies(way == 2);
        GameLib_Begin(nullptr, nullptr, nullptr);
        std::vector<int> calls;
        for (int s = 0; s < 6; s++) {
            if (s == 3) {
                vec2_set(e->vel, 2, 0);
                GameLib_Forget();
            }
            _idle_calls = 0;
            GameLib_ProcLoop();
            calls.push_back(_idle_calls);
        }
        std::vector<int> want = way ? std::vector<int>{0, 0, 0, 1, 0, 0} : std::vector<int>(6, 1);
        EXPECT_EQ(calls, want) << "way " << way;
        EXPECT_EQ(e->pos[0], 102) << "way " << way;
    }
    GameLib_UsePairwise(0);
    GameLib_KeepCopies(0);
}

// ---- positional sound ----

TEST_F(WorldTest, sound_volumes_for_the_two_ears) {
    struct Case {
        int x, y;
        int plays;
        float left, right;
    } cases[] = {
        {320, 240, 1, 0.9010417f, 0.9010417f},
        {282, 240, 1, 1.0f, 0.8020833f},
        {742, 240, 0, 0, 0},
        {741, 240, 1, 0.0f, 0.0026042f},
        {320, 624, 0, 0, 0},
        {0, 0, 1, 0.0357f, 0.0f},
    };
    for (const Case& c : cases) {
        float l = -1, r = -1;
        EXPECT_EQ(GameLib_SoundVolumes(c.x, c.y, &l, &r), c.plays) << c.x << "," << c.y;
        EXPECT_NEAR(l, c.left, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(r, c.right, 1e-4) << c.x << "," << c.y;
    }
    EXPECT_EQ(static_cast<int>(0.9010417f * 255.0), 229);
}
