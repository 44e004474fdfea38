/*
 * Keeps the registry of entities and runs the world on it. A step processes the entities, settles
 * collisions, reports overlaps, sorts by depth and post-processes; drawing is a separate pass over
 * the same array. Each of these stages, the sort aside, compacts the registry and then locks it,
 * so a removal made by a callback is only marked and the slots stay put until the next compaction.
 * Lighting is lazy: changes set EntityFlag_UpdateLight, and the light is worked out when a flagged
 * entity is drawn or when an update is asked for.
 */
#include "GameLib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BroadPhase.h"
#include "Draw.h"
#include "Input.h"
#include "Time.h"

int gamelib_debug = 0;

static Entity** _entity = nullptr;
// Runs parallel to _entity. 1 is a live entity, -1 one to destroy at the next compaction, -2 one
// to drop without destroying it, and 0 a slot already emptied. Whatever moves an entity must move
// its flag as well.
static int* _entity_flag = nullptr;
static int _n_entities = 0;
static int _n_entities_res = 0;
static int _entities_lock = 0;
static int _entities_compactate = 0;
static int _building = 0;  // between GameLib_BeginBuild and GameLib_EndBuild

static int _game_pos[2] = {0, 0};
static int _game_size[2] = {0, 0};
static int _ft = 0;

static int _pairwise = 0;  // test every ordered pair: the reference for the broad phase

static int _running = 0;
static void (*_gameproc)() = nullptr;
static void (*_gamepostproc)() = nullptr;
static void (*_gamedraw)() = nullptr;

static int64_t t_proc, t_col, t_over, t_postproc, t_draw;
static int fproc_count, fdraw_count;

static int64_t _world_steps = 0;  // never reset: the world's clock
static int _clears = 0;

static constexpr int GAMELIB_COLLISION_PASSES = 10;
static constexpr float GAMELIB_DRAW_MARGIN = 128.0f;

int GameLib_Init(int w, int h, const char* title, int fps) {
    if (!Draw_Init(w, h, title, fps)) return 0;
    if (!Input_Init()) return 0;
    // The result is ignored on purpose of play: without a sound device the game still starts, and
    // stays silent.
    Audio_Init();
    GameLib_SetSize(w, h, fps);
    return 1;
}

void GameLib_SetSize(int w, int h, int fps) {
    _game_size[0] = w;
    _game_size[1] = h;
    _game_pos[0] = _game_pos[1] = 0;
    // Whole milliseconds, rounded down: 60 steps a second give 16 ms, so 60 steps advance the
    // world's time by 960 ms. fps must not be zero, and a value above 1000 would give steps of no
    // length.
    _ft = 1000 / fps;
}

// ---- registry ----

void GameLib_BeginBuild() { _building = 1; }

// Whatever a lamp added during the build would have marked is marked here, in one pass.
void GameLib_EndBuild() {
    _building = 0;
    for (int i = 0; i < _n_entities; i++) {
        if (_entity[i]) _entity[i]->flags |= EntityFlag_UpdateLight;
    }
}

static void GameLib_Grow() {
    int res = _n_entities_res ? _n_entities_res * 2 : 32;
    Entity** ents = static_cast<Entity**>(malloc(sizeof(Entity*) * res));
    int* flags = static_cast<int*>(malloc(sizeof(int) * res));
    if (!ents || !flags) {
        printf("GameLib_AddEntity: Out of memory at %d entities.\n", _n_entities);
        exit(EXIT_FAILURE);  // a world with things missing would play wrong; leave cleanly
    }
    if (!ents || !flags) {
        printf("GameLib_AddEntity: Out of memory at %d entities.\n", _n_entities);
        exit(EXIT_FAILURE);  // a world with things missing would play wrong; leave cleanly
    }
    for (int i = 0; i < _n_entities; i++) {
        ents[i] = _entity[i];
        flags[i] = _entity_flag[i];
    }
    // Both arrays move when they grow, so a pointer into either one taken before an entity was
    // added is stale afterwards. Loops here index _entity afresh for that reason.
    free(_entity);
    free(_entity_flag);
    _entity = ents;
    _entity_flag = flags;
    _n_entities_res = res;
}

void GameLib_AddEntity(Entity* e) {
    if (_n_entities >= _n_entities_res) GameLib_Grow();
    _entity[_n_entities] = e;
    _entity_flag[_n_entities] = 1;
    _n_entities++;
    // Outside a build, a light marks everything in its reach by scanning the registry, and it
    // finds itself because it is already registered. During a build that scan would be repeated
    // for each lamp, so only the entity's own flag is set.
    if (_building)
        e->flags |= EntityFlag_UpdateLight;
    else
        GameLib_EntityUpdateLight(e);
}

// Takes the entity out without destroying it, so it belongs to the caller again. Returns its slot,
// or -1 if it is not registered. Under the lock the pointer stays in its slot until compaction,
// because the running stage relies on slots not being null. The light update marks what a removed
// lamp used to reach.
int GameLib_UnrefEntity(Entity* e) {
    int i = 0;
    while (i < _n_entities && _entity[i] != e) i++;
    if (i == _n_entities) return -1;
    if (_entities_lock) {
        _entity_flag[i] = -2;
    } else {
        _entity[i] = nullptr;
        _entity_flag[i] = 0;
    }
    _entities_compactate = 1;
    GameLib_EntityUpdateLight(e);
    return i;
}

int GameLib_DelEntity(Entity* e) {
    int i = GameLib_UnrefEntity(e);
    if (i == -1) return 0;
    // The mark -1 replaces the -2 just set by GameLib_UnrefEntity, which turns a plain removal
    // into a deferred destruction. Deleting the same entity twice in one stage sets the same mark
    // again, and it is still destroyed once. Without the lock it is destroyed right away, after
    // the unref has read its light.
    if (_entities_lock) {
        _entity[i] = e;
        _entity_flag[i] = -1;
    } else {
        Entity_Destroy(e);
    }
    return 1;
}

void GameLib_Compactate() {
    if (!_entities_compactate) return;
    int j = 0;
    // Survivors slide down and keep their order. With flags 1, -1, 1, -2 the second entity is
    // destroyed, the third moves to slot 1, the fourth is dropped for its new owner, and the count
    // becomes 2.
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i] || _entity_flag[i] == -2) continue;
        if (_entity_flag[i] == -1) {
            Entity_Destroy(_entity[i]);
            continue;
        }
        if (i > j) {
            _entity[j] = _entity[i];
            _entity_flag[j] = _entity_flag[i];
        }
        j++;
    }
    _n_entities = j;
    _entities_compactate = 0;
    _entities_lock = 0;
}

void GameLib_DelEnts() {
    for (int i = 0; i < _n_entities; i++) {
        if (_entity[i]) Entity_Destroy(_entity[i]);
    }
    _n_entities = 0;
    _clears++;
}

void GameLib_ForEachEnt(int (*func)(Entity* ent)) {
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i]) continue;
        // A zero from func ends the walk. The count is read again on each turn, so an entity added
        // by func is visited too if the walk goes on.
        if (!func(_entity[i])) break;
    }
}

int GameLib_EntityCount() { return _n_entities; }
Entity* GameLib_GetEntity(int i) { return _entity[i]; }
int GameLib_EntityState(int i) { return _entity_flag[i]; }
int GameLib_Capacity() { return _n_entities_res; }
int GameLib_Locked() { return _entities_lock; }
int GameLib_StepLength() { return _ft; }
long GameLib_ScratchBytes() { return BroadPhase_Bytes(); }
void GameLib_UsePairwise(int on) { _pairwise = on; }
int GameLib_Pairwise() { return _pairwise; }

// ---- the world's clock and the way back ----

int64_t GameLib_WorldSteps() { return _world_steps; }
int GameLib_WorldTime() { return static_cast<int>(_world_steps * _ft); }
void GameLib_SetWorldSteps(int64_t steps) { _world_steps = steps; }
int GameLib_Clears() { return _clears; }
int GameLib_PendingRemovals() { return _entities_compactate; }
int GameLib_Running() { return _running; }

// Replaces the contents of the registry with n entities, all marked live. The entities that were
// there are not destroyed, so the caller must have dealt with them. Growth doubles until n fits:
// 100 entities take a capacity of 32 to 64 and then 128.
void GameLib_RestoreRegistry(Entity* const* ents, int n, int lock, int pending) {
    while (n > _n_entities_res) GameLib_Grow();
    for (int i = 0; i < n; i++) {
        _entity[i] = ents[i];
        _entity_flag[i] = 1;
    }
    _n_entities = n;
    _entities_lock = lock;
    _entities_compactate = pending;
}

// ---- view ----

void GameLib_GetPos(int* pos) {
    pos[0] = _game_pos[0];
    pos[1] = _game_pos[1];
}

void GameLib_SetPos(int* pos) {
    _game_pos[0] = pos[0];
    _game_pos[1] = pos[1];
}

void GameLib_GetSize(int* size) {
    size[0] = _game_size[0];
    size[1] = _game_size[1];
}

// ---- world loop ----

void GameLib_Begin(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
    _running = 1;
    _gameproc = gameproc;
    _gamepostproc = gamepostproc;
    _gamedraw = gamedraw;
    t_proc = t_col = t_over = t_postproc = t_draw = 0;
    fproc_count = fdraw_count = 0;
}

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
    GameLib_Begin(gameproc, gamepostproc, gamedraw);
    Draw_Loop(GameLib_ProcLoop, GameLib_DrawLoop);
    if (gamelib_debug) GameLib_PrintProfile();
}

static int64_t GameLib_StageBegin() {
    int64_t start = Time_GetTime();
    // The order matters: a compaction that has work to do also clears the lock, so the lock is set
    // after it. From here to the end of the stage removals only mark, which is why the collision
    // and overlap loops read slots without testing for null.
    GameLib_Compactate();
    _entities_lock = 1;
    return start;
}

static void GameLib_StageEnd(int64_t start, int64_t* counter) {
    GameLib_Compactate();
    *counter += Time_GetTime() - start;
}

static void GameLib_StageProc() {
    if (_gameproc) _gameproc();
    // The bound is read on each turn, so an entity created during this stage is appended and
    // processed in the same step.
    for (int i = 0; i < _n_entities; i++) {
        if (_entity[i]) Entity_Process(_entity[i], _ft);
    }
}

static int GameLib_Collides(const Entity* e) { return e->flags & EntityFlag_Collision; }

// One ordered pair of a collision pass; with `stop` set, a pair that collides is halted.
static int GameLib_CollidePair(Entity* a, Entity* b, int stop) {
    if (!Entity_Collide(a, b)) return 0;
    if (stop) {
        vec2_set(a->vel, 0.0f, 0.0f);
        vec2_set(b->vel, 0.0f, 0.0f);
    }
    return 1;
}

// The reference: every ordered pair, as the passes are defined.
static int GameLib_CollisionPassPairwise(int stop) {
    int collided = 0;
    for (int i = 0; i < _n_entities; i++) {
        Entity* a = _entity[i];
        // An entity with negative mass never comes first in a pair, but it can still be the
        // second. Two colliding entities of non-negative mass are tested twice, once in each
        // order.
        if (!GameLib_Collides(a) || a->mass < 0.0f) continue;
        for (int j = 0; j < _n_entities; j++) {
            Entity* b = _entity[j];
            if (j == i || !GameLib_Collides(b)) continue;
            collided |= GameLib_CollidePair(a, b, stop);
        }
    }
    return collided;
}

// The same pass over the pairs the broad phase finds, in the same order.
static int GameLib_CollisionPassBroad(int stop) {
    int collided = 0;
    BroadPhase_PassBegin();
    for (int ba = 0; ba < BroadPhase_Bodies(); ba++) {
        int i = BroadPhase_Slot(ba);
        Entity* a = _entity[i];
        if (!GameLib_Collides(a) || a->mass < 0.0f) continue;
        // The slot of the last partner tested. When the candidate list is fetched again, it lets
        // the walk go on from that slot instead of repeating pairs already handled.
        int after = -1, again = 1;
        while (again) {
            again = 0;
            const int* pairs;
            int n = BroadPhase_Pairs(ba, after, &pairs);
            for (int k = 0; k < n && !again; k++) {
                int bb = pairs[k];
                after = BroadPhase_Slot(bb);
                Entity* b = _entity[after];
                if (!GameLib_Collides(b)) continue;
                // Read before the pair is tested, so it tells which hooks were in place going in.
                // A hook can change entities even when the pair does not collide, so either a hit
                // or a hook means the broad phase must be told. If it answers nonzero, the list in
                // hand is out of date and is fetched again.
                int hooked = a->collision || b->collision;
                int hit = GameLib_CollidePair(a, b, stop);
                collided |= hit;
                if (hit || hooked) again = BroadPhase_Touched(_entity, _n_entities, ba, bb);
            }
        }
    }
    return collided;
}

static int GameLib_CollisionPass(int stop) {
    return _pairwise ? GameLib_CollisionPassPairwise(stop) : GameLib_CollisionPassBroad(stop);
}

static void GameLib_StageCollision() {
    if (!_pairwise) BroadPhase_Begin(_entity, _n_entities, BroadPhase_Collision);
    int passes = 0;
    int collided;
    do {
        collided = GameLib_CollisionPass(0);
        passes++;
    } while (collided && passes < GAMELIB_COLLISION_PASSES);
    // Passes repeat until one finds no collision: hits in the first three and none in the fourth
    // end the stage after four. If the count reaches ten, a last pass sets the velocity of both
    // sides of a colliding pair to zero, so a jam cannot hold up the step.
    if (passes == GAMELIB_COLLISION_PASSES) GameLib_CollisionPass(1);
}

static int GameLib_Overlaps(const Entity* e) { return e->flags & EntityFlag_Overlap; }

static void GameLib_OverlapPairwise() {
    for (int i = 0; i < _n_entities; i++) {
        Entity* a = _entity[i];
        if (!GameLib_Overlaps(a) || a->mass < 0.0f) continue;
        for (int j = 0; j < _n_entities; j++) {
            Entity* b = _entity[j];
            if (j != i && GameLib_Overlaps(b)) Entity_Overlaps(a, b);
        }
    }
}

static void GameLib_OverlapBroad() {
    BroadPhase_Begin(_entity, _n_entities, BroadPhase_Overlap);
    BroadPhase_PassBegin();
    for (int ba = 0; ba < BroadPhase_Bodies(); ba++) {
        Entity* a = _entity[BroadPhase_Slot(ba)];
        if (!GameLib_Overlaps(a) || a->mass < 0.0f) continue;
        int after = -1, again = 1;
        while (again) {
            again = 0;
            const int* pairs;
            int n = BroadPhase_Pairs(ba, after, &pairs);
            for (int k = 0; k < n && !again; k++) {
                int bb = pairs[k];
                after = BroadPhase_Slot(bb);
                Entity* b = _entity[after];
                if (!GameLib_Overlaps(b)) continue;
                int hooked = a->overlap || b->overlap;
                Entity_Overlaps(a, b);
                // The result of an overlap test moves nothing here, so only a hook can make the
                // candidate list stale. That is why hits are not considered, unlike in the
                // collision pass.
                if (hooked) again = BroadPhase_Touched(_entity, _n_entities, ba, bb);
            }
        }
    }
}

static void GameLib_StageOverlap() {
    if (_pairwise) {
        GameLib_OverlapPairwise();
    } else {
        GameLib_OverlapBroad();
    }
}

static int GameLib_DrawsAfter(const Entity* a, const Entity* b) {
    // Ties in both depth and height count as not after, so equal entities are never swapped and
    // keep their relative order from step to step.
    return a->zorder > b->zorder || (a->zorder == b->zorder && a->pos[1] > b->pos[1]);
}

// Bubble sort with a shrinking bound: almost free on the nearly sorted registry of a calm step.
static void GameLib_SortByDepth() {
    int n = _n_entities;
    while (n > 0) {
        int last = 0;
        for (int i = 1; i < n; i++) {
            // Runs between stages, right after a compaction, so no slot is null. For depths 1, 3,
            // 2, 4 the first pass swaps at i = 2. Nothing from there on can be out of place, so
            // the next pass compares only the first two, swaps nothing and ends the sort.
            if (!GameLib_DrawsAfter(_entity[i - 1], _entity[i])) continue;
            Entity* t = _entity[i - 1];
            _entity[i - 1] = _entity[i];
            _entity[i] = t;
            int f = _entity_flag[i - 1];
            _entity_flag[i - 1] = _entity_flag[i];
            _entity_flag[i] = f;
            last = i;
        }
        n = last;
    }
}

static void GameLib_StagePostProc() {
    for (int i = 0; i < _n_entities; i++) {
        Entity* e = _entity[i];
        Entity_PostProcess(e, _ft);
        // Movement changes what light falls on an entity, and for a lamp also what it lights, so
        // both cases go through the same call.
        if (e->flags & EntityFlag_Moved) GameLib_EntityUpdateLight(e);
    }
    if (_gamepostproc) _gamepostproc();
}

int GameLib_ProcLoop() {
    int64_t start = GameLib_StageBegin();
    GameLib_StageProc();
    GameLib_StageEnd(start, &t_proc);

    start = GameLib_StageBegin();
    GameLib_StageCollision();
    GameLib_StageEnd(start, &t_col);

    start = GameLib_StageBegin();
    GameLib_StageOverlap();
    GameLib_StageEnd(start, &t_over);

    GameLib_SortByDepth();

    start = GameLib_StageBegin();
    GameLib_StagePostProc();
    GameLib_StageEnd(start, &t_postproc);

    fproc_count++;
    _world_steps++;
    // GameLib_BreakLoop only clears this value, so the step in progress is completed before the
    // loop learns of it.
    return _running;
}

static int GameLib_InView(const Entity* e) {
    float x = static_cast<float>(_game_pos[0]), y = static_cast<float>(_game_pos[1]);
    // The margin keeps an entity whose position is just off screen but whose image may reach into
    // it. With the view at x = 100 and 640 wide, positions from -28 to 868 are drawn.
    return !(e->pos[0] < x - GAMELIB_DRAW_MARGIN || e->pos[0] > x + _game_size[0] + GAMELIB_DRAW_MARGIN ||
             e->pos[1] < y - GAMELIB_DRAW_MARGIN || e->pos[1] > y + _game_size[1] + GAMELIB_DRAW_MARGIN);
}

void GameLib_DrawLoop() {
    int64_t start = Time_GetTime();
    Draw_Clean(0, 0, 0);
    GameLib_Compactate();
    _entities_lock = 1;
    for (int i = 0; i < _n_entities; i++) {
        Entity* e = _entity[i];
        if (!GameLib_InView(e)) continue;
        // Light is worked out only for what is in view. An entity off screen keeps its flag, and
        // the cost is paid when it comes into view.
        if (e->flags & EntityFlag_UpdateLight) {
            Entity_Iluminate(e, _entity, _n_entities);
            e->flags &= ~EntityFlag_UpdateLight;
        }
        Entity_Draw(e, -_game_pos[0], -_game_pos[1]);
    }
    if (_gamedraw) _gamedraw();
    GameLib_Compactate();
    t_draw += Time_GetTime() - start;
    fdraw_count++;
}

void GameLib_BreakLoop() { _running = 0; }

// A screen left before its first step or frame has no average: it shows 0.
static long long GameLib_Average(int64_t total, int count) {
    return count ? static_cast<long long>(total / count) : 0;
}

void GameLib_PrintProfile() {
    printf("Profiling:::::::::\n");
    printf("t_proc.....:%6lld\n", GameLib_Average(t_proc, fproc_count));
    printf("t_col......:%6lld\n", GameLib_Average(t_col, fproc_count));
    printf("t_over.....:%6lld\n", GameLib_Average(t_over, fproc_count));
    printf("t_postproc.:%6lld\n", GameLib_Average(t_postproc, fproc_count));
    printf("t_draw.....:%6lld\n", GameLib_Average(t_draw, fdraw_count));
}

// us must have room for five totals in microseconds, in the order process, collision, overlap,
// post-process, draw. The first four go with steps, the last with frames.
void GameLib_ProfileTotals(long long* us, int* steps, int* frames) {
    const int64_t t[5] = {t_proc, t_col, t_over, t_postproc, t_draw};
    for (int i = 0; i < 5; i++) us[i] = static_cast<long long>(t[i]);
    *steps = fproc_count;
    *frames = fdraw_count;
}

// ---- lighting ----

void GameLib_EntityUpdateLight(Entity* e) {
    // An entity that gives no light affects only itself. A lamp marks what lies in the square of
    // half-side r around it, itself included once registered. The square holds the whole circle of
    // that radius, so at worst a few entities in the corners are lit again for nothing.
    if (!(e->flags & EntityFlag_Light)) {
        e->flags |= EntityFlag_UpdateLight;
        return;
    }
    float r = e->light[3];
    for (int i = 0; i < _n_entities; i++) {
        Entity* o = _entity[i];
        if (!o) continue;
        if (o->pos[0] >= e->pos[0] - r && o->pos[0] <= e->pos[0] + r && o->pos[1] >= e->pos[1] - r &&
            o->pos[1] <= e->pos[1] + r) {
            o->flags |= EntityFlag_UpdateLight;
        }
    }
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
    if (e->flags & EntityFlag_Light) {
        // A lamp is marked before and after the change, to cover both the old reach and the new.
        // If the radius shrinks from 200 to 50, an entity 150 away is found only by the first
        // call.
        GameLib_EntityUpdateLight(e);
        Entity_SetLight(e, r, g, b, rad);
        GameLib_EntityUpdateLight(e);
    } else {
        Entity_SetLight(e, r, g, b, rad);
        GameLib_EntityUpdateLight(e);
    }
}

void GameLib_Iluminate() {
    for (int i = 0; i < _n_entities; i++) {
        // Relights everything, flagged or not, and leaves the flags as they are.
        if (_entity[i]) Entity_Iluminate(_entity[i], _entity, _n_entities);
    }
}

void GameLib_UpdateIlumination() {
    for (int i = 0; i < _n_entities; i++) {
        Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_UpdateLight)) continue;
        Entity_Iluminate(e, _entity, _n_entities);
        e->flags &= ~EntityFlag_UpdateLight;
    }
}

// ---- sound ----

int GameLib_SoundVolumes(int x, int y, float* vleft, float* vright) {
    int cx = _game_pos[0] + _game_size[0] / 2;
    int cy = _game_pos[1] + _game_size[1] / 2;
    int r = _game_size[0] > _game_size[1] ? _game_size[0] / 2 : _game_size[1] / 2;
    r = static_cast<int>(r * 1.2f);
    // The ears sit a tenth of the hearing radius to each side of the view's centre. For a 640 by
    // 480 view at the origin, r is 384 and off is 38. A sound at x = 358, y = 240 is on the right
    // ear: the right volume is 1, and the left is 1 - 76/384, about 0.8.
    int off = static_cast<int>(r / 10.0);
    float dxr = static_cast<float>(x - (cx + off)), dxl = static_cast<float>(x - (cx - off));
    float dy = static_cast<float>(y - cy);
    float vr = 1.0f - std::sqrt(dxr * dxr + dy * dy) / r;
    float vl = 1.0f - std::sqrt(dxl * dxl + dy * dy) / r;
    if (vr < 0.0f) vr = 0.0f;
    if (vl < 0.0f) vl = 0.0f;
    *vleft = vl;
    *vright = vr;
    return vl > 0.0f || vr > 0.0f;
}

void GameLib_PlaySound(AudioSnd snd, int x, int y) {
    float vleft, vright;
    // A sound out of earshot on both sides takes no channel.
    if (GameLib_SoundVolumes(x, y, &vleft, &vright)) Audio_PlaySound(snd, vleft, vright);
}
