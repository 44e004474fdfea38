#include "GameLib.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BroadPhase.h"
#include "Draw.h"
#include "Input.h"
#include "SlotGrid.h"
#include "Time.h"

int gamelib_debug = 0;

#define GAMELIB_RESERVE(p, res, want) \
    SlotGrid_Reserve(reinterpret_cast<void**>(&(p)), &(res), want, sizeof(*(p)))

static Entity** _entity = nullptr;
static int* _entity_flag = nullptr;
static int _n_entities = 0;
static int _n_entities_res = 0;
static int _entities_lock = 0;
static int _entities_compactate = 0;
static int _first_removed = 0;  // no slot before it awaits removal: compaction starts there
static int _building = 0;       // between GameLib_BeginBuild and GameLib_EndBuild

static int _game_pos[2] = {0, 0};
static int _game_size[2] = {0, 0};
static int _ft = 0;

static int _pairwise = 0;  // the reference passes and sort, which the fast ones must match

// The ordering's scratch: sort keys of the slots, the kept and the misplaced, the new order.
struct GameLibDepth {
    int z;
    float y;
    int slot;
};
static GameLibDepth* _depth = nullptr;
static int _depth_res = 0;
static int *_kept = nullptr, *_moved = nullptr;
static int _kept_res = 0, _moved_res = 0;
static Entity** _sorted = nullptr;
static int _sorted_res = 0;
static int* _sorted_flag = nullptr;
static int _sorted_flag_res = 0;
static int* _kept_id = nullptr;
static int _kept_id_res = 0;
static GameLibDepth* _saved_depth = nullptr;
static int _saved_depth_res = 0;
static unsigned char* _is_moved = nullptr;  // zero but during a sort
static int _is_moved_res = 0;

// Light marking's index of the registered entities' positions. It is trusted only from the
// behaviour walk to the end of the post-process walk of one step, where every position that can
// change is followed (motion, and hooks for the entities they are handed); it follows compactions
// and the ordering through `_mark_id`. `_mark_state`: 0 no index (marks scan the registry), 1 build
// it when marks pile up, 2 built. `_hot` are the slots whose hooks run now, looked at as they are.
static SlotGrid _mark_grid = {};
static float* _mark_xy = nullptr;     // per id: the position it was bucketed at
static Entity** _mark_ent = nullptr;  // per id: its entity
static int* _mark_id = nullptr;       // per slot: its id
static int _mark_xy_res = 0, _mark_ent_res = 0, _mark_id_res = 0;
static int _mark_state = 0;
static int _mark_scans = 0;
static int* _mark_near = nullptr;
static int _mark_near_res = 0;
static int _hot[2] = {-1, -1};

// The lights of the registry, bucketed for a frame's lighting while `_lights_ready`.
static SlotGrid _light_grid = {};
static int* _light_slot = nullptr;
static float* _light_xy = nullptr;
static int _light_slot_res = 0, _light_xy_res = 0, _n_lights = 0;
static float _light_reach = 0.0f;
static int _lights_ready = 0;
static int* _light_near = nullptr;
static int _light_near_res = 0;
static Entity** _light_list = nullptr;
static int _light_list_res = 0;

// The step's copy of what the stages look up in every slot, so that they need not visit every
// record again: gathered after the game's logic hook and kept equal to the entities until the
// post-process walk ends (their own behaviour and motion, the two entities of each contact, new
// registrations, compactions and the ordering are followed). `_rec_on` while it is trusted. With
// `_keep` it is trusted from one step to the next too (`_rec_kept`), and the behaviour walk reads
// again only the records that can have changed: awake or fresh.
struct GameLibSlot {
    float x, y;
    int flags, zorder;
    unsigned char busy;   // the post-process walk has work with it: a hook, an animation, a speed or a move
    unsigned char awake;  // the behaviour walk has work with it: a behaviour, or a move to clear
    unsigned char fresh;  // registered since it was copied: the entity may have been set up since
    int body;             // a slot that collides or overlaps: its copy for the broad phase in _rec_body
};
static GameLibSlot* _rec = nullptr;
static int _rec_res = 0;
static int _rec_on = 0;
static int _rec_upto = 0;
static int _keep = 0;
static int _rec_kept = 0;
static int _forget = 0;
static int _rec_seen = 0;  // slots up to here are copied since their registration in this stage
// What the broad phase reads of the slots that collide or overlap, kept with the rest of the copy,
// so that a stage's start need not visit their records again. A slot keeps its place here as long as
// the copies are kept; the places of removed slots are reused once the copies are taken afresh.
static BroadPhaseSource* _rec_body = nullptr;
static int _rec_body_res = 0, _n_rec_body = 0;
static const BroadPhaseSource** _rec_bodies = nullptr;
static int _rec_bodies_res = 0;
static int* _rec_list = nullptr;
static int _rec_list_res = 0;
static GameLibSlot* _rec_tmp = nullptr;
static int _rec_tmp_res = 0;
static int* _todo = nullptr;  // the slots of a chunk of the behaviour walk that have work
static int _todo_res = 0;

static void GameLib_Relight(Entity* e);
static void GameLib_Record(int i, int anew);

static void GameLib_MarkAdd(int slot);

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
static constexpr float GAMELIB_MARK_CELL = 32.0f;
// Marks scan the registry while the scans of a step stay this short; then they build the index.
static constexpr int GAMELIB_MARK_SCAN_BUDGET = 8192;
static constexpr int GAMELIB_AHEAD = 48;
static constexpr int GAMELIB_CHUNK = 256;

// The walks chase a pointer per slot: ask for the record a few slots ahead early. Records start on
// a cache line: the first holds position, flags, order, speed and animation, the third the hooks.
static inline void GameLib_Ahead(int i, int hooks) {
    if (i + GAMELIB_AHEAD >= _n_entities) return;
    const char* e = reinterpret_cast<const char*>(_entity[i + GAMELIB_AHEAD]);
    __builtin_prefetch(e);
    if (hooks) __builtin_prefetch(e + offsetof(Entity, proc));
}
static constexpr float GAMELIB_LIGHT_CELL = 32.0f;

int GameLib_Init(int w, int h, const char* title, int fps) {
    if (!Draw_Init(w, h, title, fps)) return 0;
    if (!Input_Init()) return 0;
    Audio_Init();
    GameLib_SetSize(w, h, fps);
    return 1;
}

void GameLib_SetSize(int w, int h, int fps) {
    _game_size[0] = w;
    _game_size[1] = h;
    _game_pos[0] = _game_pos[1] = 0;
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
    for (int i = 0; i < _n_entities; i++) {
        ents[i] = _entity[i];
        flags[i] = _entity_flag[i];
    }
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
    if (_rec_on) {
        if (!GAMELIB_RESERVE(_rec, _rec_res, _n_entities + 1)) abort();
        GameLib_Record(_n_entities - 1, 1);
        _rec[_n_entities - 1].fresh = 1;
    }
    if (_mark_state == 2) GameLib_MarkAdd(_n_entities - 1);
    if (_building)
        e->flags |= EntityFlag_UpdateLight;
    else
        GameLib_EntityUpdateLight(e);
}

// The slot of e: first the slots whose hooks run now (an entity holds one slot only), then a scan.
static int GameLib_SlotOf(const Entity* e) {
    for (int k = 0; k < 2; k++) {
        if (_hot[k] >= 0 && _hot[k] < _n_entities && _entity[_hot[k]] == e) return _hot[k];
    }
    int i = 0;
    while (i < _n_entities && _entity[i] != e) i++;
    return i;
}

int GameLib_UnrefEntity(Entity* e) {
    int i = GameLib_SlotOf(e);
    if (i == _n_entities) return -1;
    if (_entities_lock) {
        _entity_flag[i] = -2;
    } else {
        _entity[i] = nullptr;
        _entity_flag[i] = 0;
    }
    if (!_entities_compactate || i < _first_removed) _first_removed = i;
    _entities_compactate = 1;
    GameLib_EntityUpdateLight(e);
    return i;
}

int GameLib_DelEntity(Entity* e) {
    int i = GameLib_UnrefEntity(e);
    if (i == -1) return 0;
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
    int j = _first_removed < _n_entities ? _first_removed : _n_entities;
    for (int i = j; i < _n_entities; i++) {
        if ((!_entity[i] || _entity_flag[i] < 0) && _mark_state == 2 && _mark_id[i] >= 0) {
            SlotGrid_Drop(&_mark_grid, _mark_id[i]);  // the record may come back as another entity
        }
        if (!_entity[i] || _entity_flag[i] == -2) continue;
        if (_entity_flag[i] == -1) {
            Entity_Destroy(_entity[i]);
            continue;
        }
        if (i > j) {
            _entity[j] = _entity[i];
            _entity_flag[j] = _entity_flag[i];
            if (_mark_state == 2) _mark_id[j] = _mark_id[i];
            if (_rec_on) _rec[j] = _rec[i];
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
    if (_mark_state == 2) _mark_state = 1;
    _clears++;  // copies of slots to come are taken as they are registered
}

void GameLib_ForEachEnt(int (*func)(Entity* ent)) {
    GameLib_Forget();  // `func` may change what it is handed
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i]) continue;
        if (!func(_entity[i])) break;
    }
}

int GameLib_EntityCount() { return _n_entities; }
Entity* GameLib_GetEntity(int i) { return _entity[i]; }
int GameLib_EntityState(int i) { return _entity_flag[i]; }
int GameLib_Capacity() { return _n_entities_res; }
int GameLib_Locked() { return _entities_lock; }
int GameLib_StepLength() { return _ft; }
long GameLib_ScratchBytes() {
    return BroadPhase_Bytes() + static_cast<long>(_depth_res) * sizeof(GameLibDepth) +
           static_cast<long>(_kept_res + _moved_res + _sorted_flag_res) * sizeof(int) +
           static_cast<long>(_sorted_res) * sizeof(Entity*) +
           static_cast<long>(_rec_res) * sizeof(GameLibSlot) +
           static_cast<long>(_rec_body_res) * sizeof(BroadPhaseSource) +
           static_cast<long>(_rec_bodies_res) * sizeof(BroadPhaseSource*) +
           static_cast<long>(_mark_xy_res) * sizeof(float) +
           static_cast<long>(_mark_ent_res) * sizeof(Entity*) +
           static_cast<long>(_mark_id_res + _kept_id_res + _rec_list_res + _todo_res) * sizeof(int) +
           _is_moved_res + static_cast<long>(_saved_depth_res) * sizeof(GameLibDepth) +
           SlotGrid_Bytes(&_mark_grid);
}
void GameLib_UsePairwise(int on) {
    _pairwise = on;
    if (on) GameLib_Forget();
}
void GameLib_KeepCopies(int on) {
    _keep = on;
    if (!on) GameLib_Forget();
}
void GameLib_Forget() {
    _rec_kept = 0;
    _forget = 1;  // in a step: its copies are not kept past its end either
}
int GameLib_Pairwise() { return _pairwise; }

// ---- the world's clock and the way back ----

int64_t GameLib_WorldSteps() { return _world_steps; }
int GameLib_WorldTime() { return static_cast<int>(_world_steps * _ft); }
void GameLib_SetWorldSteps(int64_t steps) { _world_steps = steps; }
int GameLib_Clears() { return _clears; }
int GameLib_PendingRemovals() { return _entities_compactate; }
int GameLib_Running() { return _running; }

void GameLib_RestoreRegistry(Entity* const* ents, int n, int lock, int pending) {
    while (n > _n_entities_res) GameLib_Grow();
    for (int i = 0; i < n; i++) {
        _entity[i] = ents[i];
        _entity_flag[i] = 1;
    }
    _n_entities = n;
    _entities_lock = lock;
    _entities_compactate = pending;
    _first_removed = 0;
    _rec_on = 0;  // every slot is another now
    _rec_kept = 0;
    _mark_state = 0;  // no index of positions outlives the world it was built on
    _lights_ready = 0;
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
    GameLib_Compactate();
    _entities_lock = 1;
    return start;
}

static void GameLib_StageEnd(int64_t start, int64_t* counter) {
    GameLib_Compactate();
    *counter += Time_GetTime() - start;
}

// Copies slot i; `anew` when what the slot held before is no guide (no place in _rec_body yet).
static inline void GameLib_Record(int i, int anew) {
    const Entity* e = _entity[i];
    GameLibSlot* r = &_rec[i];
    if (anew) r->body = -1;
    r->fresh = 0;
    if (!e) {
        r->x = r->y = NAN;
        r->flags = 0;
        r->zorder = 0;
        r->busy = 1;
        r->awake = 0;
        return;
    }
    r->x = e->pos[0];
    r->y = e->pos[1];
    r->flags = e->flags;
    r->zorder = e->zorder;
    r->busy = e->postproc || e->anim.anim || e->vel[0] != 0.0f || e->vel[1] != 0.0f ||
              (e->flags & EntityFlag_Moved);
    r->awake = e->proc || (e->flags & EntityFlag_Moved);
    if (!(e->flags & (EntityFlag_Collision | EntityFlag_Overlap))) return;
    if (r->body < 0) {
        if (!GAMELIB_RESERVE(_rec_body, _rec_body_res, _n_rec_body + 1)) abort();
        r->body = _n_rec_body++;
    }
    BroadPhase_Copy(&_rec_body[r->body], e);
}

// The copy is taken by the behaviour walk as it goes: slots from `_rec_upto` on are not copied yet,
// unless the copies were kept from the last step.
static void GameLib_RecordBegin() {
    // Kept, unless the places of removed slots have piled up in _rec_body.
    int kept = _rec_kept && _rec_on && !_pairwise && _n_rec_body <= 2 * _n_entities + 1024;
    if (!kept) _n_rec_body = 0;
    _forget = 0;
    _rec_on = !_pairwise && GAMELIB_RESERVE(_rec, _rec_res, _n_entities_res + 1);
    _rec_kept = kept && _rec_on;
    _rec_upto = _rec_kept ? INT_MAX : 0;
}

// Slot i may have changed: copy it again.
static void GameLib_Refresh(int i) {
    if (_rec_on && i >= 0 && i < _n_entities && i < _rec_upto) GameLib_Record(i, 0);
}

// A hook has run: what it registered it may have set up after registering, so copy that again.
static void GameLib_Newcomers() {
    for (; _rec_seen < _n_entities; _rec_seen++) GameLib_Refresh(_rec_seen);
}

// The slots whose copy has any of `flags`, in order, into _rec_list, and their bodies' copies into
// _rec_bodies; their count.
static int GameLib_RecordsWith(int flags) {
    if (!GAMELIB_RESERVE(_rec_list, _rec_list_res, _n_entities + 1) ||
        !GAMELIB_RESERVE(_rec_bodies, _rec_bodies_res, _n_entities + 1)) {
        abort();
    }
    int n = 0;
    for (int i = 0; i < _n_entities; i++) {
        if (!(_rec[i].flags & flags)) continue;
        _rec_list[n] = i;
        _rec_bodies[n++] = &_rec_body[_rec[i].body];
    }
    return n;
}

// Slot i's colour is up to date: its mark goes, from the entity and from a kept copy.
static void GameLib_Unmark(int i) {
    _entity[i]->flags &= ~EntityFlag_UpdateLight;
    if (_rec_on) _rec[i].flags &= ~EntityFlag_UpdateLight;
}

static void GameLib_MarkBegin() {
    _mark_state = _pairwise ? 0 : 1;
    _mark_scans = 0;
    _hot[0] = _hot[1] = -1;
}

static void GameLib_MarkEnd() {
    _mark_state = 0;
    _hot[0] = _hot[1] = -1;
}

static void GameLib_MarkBuild() {
    int n = _n_entities;
    if (!GAMELIB_RESERVE(_mark_xy, _mark_xy_res, 2 * n + 2) ||
        !GAMELIB_RESERVE(_mark_ent, _mark_ent_res, n + 1) ||
        !GAMELIB_RESERVE(_mark_id, _mark_id_res, n + 1)) {
        abort();
    }
    // An entity marked already stays marked until the next frame: only the others need finding.
    int ids = 0;
    for (int i = 0; i < n; i++) {
        Entity* e = _entity[i];
        _mark_id[i] = -1;
        if (_rec_on && i < _rec_upto && !_rec[i].fresh) {
            // Marks set since the copy leave an entity in the index: it is only marked again. Marks
            // cleared since (the draw and the lighting clear them) are cleared in the copy too.
            if (!e || (_rec[i].flags & EntityFlag_UpdateLight)) continue;
            _mark_xy[2 * ids] = _rec[i].x;
            _mark_xy[2 * ids + 1] = _rec[i].y;
        } else {
            GameLib_Ahead(i, 0);
            if (!e || (e->flags & EntityFlag_UpdateLight)) continue;
            _mark_xy[2 * ids] = e->pos[0];
            _mark_xy[2 * ids + 1] = e->pos[1];
        }
        _mark_ent[ids] = e;
        _mark_id[i] = ids++;
    }
    SlotGrid_Build(&_mark_grid, _mark_xy, ids, GAMELIB_MARK_CELL);
    _mark_state = 2;
}

// A slot registered while the index is built: loose, wherever its maker puts it.
static void GameLib_MarkAdd(int slot) {
    int id = _mark_grid.n_ids;
    if (!GAMELIB_RESERVE(_mark_ent, _mark_ent_res, id + 1) ||
        !GAMELIB_RESERVE(_mark_id, _mark_id_res, slot + 1)) {
        abort();
    }
    SlotGrid_Loosen(&_mark_grid, id);
    _mark_ent[id] = _entity[slot];
    _mark_id[slot] = id;
}

// Slot i's hook has run and may have moved it, or cleared its mark: keep the index a superset.
static void GameLib_MarkFollow(int i) {
    if (_mark_state != 2 || i < 0 || i >= _n_entities || !_entity[i]) return;
    int id = _mark_id[i];
    if (id < 0) {
        if (!(_entity[i]->flags & EntityFlag_UpdateLight)) GameLib_MarkAdd(i);
        return;
    }
    if (_mark_grid.state[id] != 0) return;  // loose already
    if (memcmp(_entity[i]->pos, &_mark_xy[2 * id], 2 * sizeof(float)) != 0) SlotGrid_Loosen(&_mark_grid, id);
}

static void GameLib_Hot(int i, int j) {
    _hot[0] = i;
    _hot[1] = j;
}

// Whether slot i's record must be read again in the behaviour walk: always, unless its copy is kept
// and it is neither awake nor fresh.
static inline int GameLib_MayChange(int i) { return !_rec_kept || _rec[i].awake || _rec[i].fresh; }

// The behaviour walk in chunks: first the copy of every slot of a chunk is taken, in one tight pass
// over the records, and the slots with a behaviour or a move to clear are listed; then only those are
// processed and copied again, in order. A behaviour changes only its own entity, so the copies of the
// slots after it are still true when their turn comes.
static void GameLib_StageProcChunked() {
    if (!GAMELIB_RESERVE(_todo, _todo_res, GAMELIB_CHUNK)) abort();
    for (int i0 = 0, i1; i0 < _n_entities; i0 = i1) {  // registrations join the walk at its end
        i1 = _n_entities - i0 < GAMELIB_CHUNK ? _n_entities : i0 + GAMELIB_CHUNK;
        int todo = 0;
        for (int i = i0; i < i1; i++) {
            int ahead = i + GAMELIB_AHEAD;
            if (ahead < _n_entities && GameLib_MayChange(ahead)) {
                const char* e = reinterpret_cast<const char*>(_entity[ahead]);
                __builtin_prefetch(e);
                __builtin_prefetch(e + offsetof(Entity, proc));
            }
            if (!GameLib_MayChange(i)) continue;  // kept: nothing can have changed it since its copy
            GameLib_Record(i, !_rec_kept);
            if (_rec[i].awake) _todo[todo++] = i;
        }
        if (!_rec_kept) _rec_upto = i1;
        for (int k = 0; k < todo; k++) {
            int i = _todo[k];
            Entity* e = _entity[i];
            GameLib_Hot(i, -1);
            Entity_Process(e, _ft);
            GameLib_Record(i, 0);
            if (e->proc) GameLib_MarkFollow(i);  // only a behaviour moves its entity here
        }
    }
    _rec_upto = INT_MAX;
}

static void GameLib_StageProc() {
    if (_gameproc) _gameproc();
    GameLib_RecordBegin();
    GameLib_MarkBegin();
    if (_rec_on) {
        GameLib_StageProcChunked();
        return;
    }
    for (int i = 0; i < _n_entities; i++) {  // no copy: the reference reads every record as it goes
        GameLib_Ahead(i, 1);
        Entity* e = _entity[i];
        if (e) {
            GameLib_Hot(i, -1);
            Entity_Process(e, _ft);
        }
    }
}

static int GameLib_Collides(const Entity* e) { return e->flags & EntityFlag_Collision; }

static void GameLib_BroadBegin(BroadPhaseMode mode) {
    _rec_seen = _n_entities;
    if (_rec_on) {
        int n = GameLib_RecordsWith(mode);
        BroadPhase_Begin(_entity, _n_entities, mode, _rec_list, _rec_bodies, n);
    } else {
        BroadPhase_Begin(_entity, _n_entities, mode, nullptr, nullptr, 0);
    }
}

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
        if (!GameLib_Collides(a) || a->mass < 0.0f) continue;
        for (int j = 0; j < _n_entities; j++) {
            Entity* b = _entity[j];
            if (j == i || !GameLib_Collides(b)) continue;
            collided |= GameLib_CollidePair(a, b, stop);
        }
    }
    return collided;
}

// What a pass over the broad phase's pairs does with one whose two entities have the pass's flag:
// 1 when they met (a hook ran or a response applied), so that both are followed.
typedef int (*GameLibPairAct)(Entity* a, Entity* b, int stop, int* collided);

static int GameLib_CollideAct(Entity* a, Entity* b, int stop, int* collided) {
    int hooked = a->collision || b->collision;
    int hit = GameLib_CollidePair(a, b, stop);
    *collided |= hit;
    return hit || hooked;
}

static int GameLib_OverlapAct(Entity* a, Entity* b, int, int*) {
    if (!a->overlap && !b->overlap) return 0;
    Entity_Overlaps(a, b);
    return 1;
}

// A pass over the pairs the broad phase finds, in the order of the pairwise one; 1 when a pair of a
// collision pass collided.
static int GameLib_PassBroad(int flag, GameLibPairAct act, int stop) {
    int collided = 0;
    BroadPhase_PassBegin();
    for (int ba = BroadPhase_Next(-1); ba >= 0; ba = BroadPhase_Next(ba)) {
        int i = BroadPhase_Slot(ba);
        Entity* a = _entity[i];
        if (!(a->flags & flag) || a->mass < 0.0f) continue;
        int after = -1, again = 1;
        while (again) {
            again = 0;
            const int* pairs;
            int n = BroadPhase_Pairs(ba, after, &pairs);
            for (int k = 0; k < n && !again; k++) {
                int bb = pairs[k];
                after = BroadPhase_Slot(bb);
                Entity* b = _entity[after];
                if (!(b->flags & flag)) continue;
                GameLib_Hot(i, after);
                if (!act(a, b, stop, &collided)) continue;
                again = BroadPhase_Touched(_entity, _n_entities, ba, bb);
                GameLib_Refresh(i);
                GameLib_Refresh(after);
                GameLib_Newcomers();
                GameLib_MarkFollow(i);
                GameLib_MarkFollow(after);
            }
        }
    }
    return collided;
}

static int GameLib_CollisionPass(int stop) {
    if (_pairwise) return GameLib_CollisionPassPairwise(stop);
    return GameLib_PassBroad(EntityFlag_Collision, GameLib_CollideAct, stop);
}

static void GameLib_StageCollision() {
    if (!_pairwise) GameLib_BroadBegin(BroadPhase_Collision);
    int passes = 0;
    int collided;
    do {
        collided = GameLib_CollisionPass(0);
        passes++;
    } while (collided && passes < GAMELIB_COLLISION_PASSES);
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

static void GameLib_StageOverlap() {
    if (_pairwise) {
        GameLib_OverlapPairwise();
    } else {
        GameLib_BroadBegin(BroadPhase_Overlap);
        GameLib_PassBroad(EntityFlag_Overlap, GameLib_OverlapAct, 0);
    }
}

static int GameLib_DrawsAfter(const Entity* a, const Entity* b) {
    return a->zorder > b->zorder || (a->zorder == b->zorder && a->pos[1] > b->pos[1]);
}

// The reference: bubble sort with a shrinking bound. It is stable, so for keys that compare (y not
// a NaN) it gives exactly what any stable sort by (zorder, y) gives.
static void GameLib_BubbleByDepth() {
    int n = _n_entities;
    while (n > 0) {
        int last = 0;
        for (int i = 1; i < n; i++) {
            if (!GameLib_DrawsAfter(_entity[i - 1], _entity[i])) continue;
            Entity* t = _entity[i - 1];
            _entity[i - 1] = _entity[i];
            _entity[i] = t;
            int f = _entity_flag[i - 1];
            _entity_flag[i - 1] = _entity_flag[i];
            _entity_flag[i] = f;
            if (_mark_state == 2) {
                f = _mark_id[i - 1];
                _mark_id[i - 1] = _mark_id[i];
                _mark_id[i] = f;
            }
            if (_rec_on) {
                GameLibSlot r = _rec[i - 1];
                _rec[i - 1] = _rec[i];
                _rec[i] = r;
            }
            last = i;
        }
        n = last;
    }
}

// Strictly after in drawing order, then by slot: the order a stable sort leaves.
static int GameLib_DepthAfter(const GameLibDepth* a, const GameLibDepth* b) {
    if (a->z != b->z) return a->z > b->z;
    if (a->y > b->y) return 1;
    if (b->y > a->y) return 0;
    return a->slot > b->slot;
}

static int GameLib_DepthCompare(const void* p, const void* q) {
    const GameLibDepth* a = &_depth[*static_cast<const int*>(p)];
    const GameLibDepth* b = &_depth[*static_cast<const int*>(q)];
    return GameLib_DepthAfter(a, b) ? 1 : (GameLib_DepthAfter(b, a) ? -1 : 0);
}

static int GameLib_ReserveMoved(int n) {
    int old = _is_moved_res;
    if (!GAMELIB_RESERVE(_is_moved, _is_moved_res, n)) return 0;
    if (_is_moved_res > old) memset(_is_moved + old, 0, _is_moved_res - old);
    return 1;
}

// Slot `to` takes what slot `from` holds: entity, state, mark id, copy and sort key.
static inline void GameLib_SlotMove(int to, int from) {
    _entity[to] = _entity[from];
    _entity_flag[to] = _entity_flag[from];
    if (_mark_state == 2) _mark_id[to] = _mark_id[from];
    if (_rec_on) _rec[to] = _rec[from];
    _depth[to] = _depth[from];
}

static inline void GameLib_SlotSave(int b, int from) {
    _sorted[b] = _entity[from];
    _sorted_flag[b] = _entity_flag[from];
    _kept_id[b] = _mark_state == 2 ? _mark_id[from] : -1;
    if (_rec_on) _rec_tmp[b] = _rec[from];
    _saved_depth[b] = _depth[from];
}

static inline void GameLib_SlotRestore(int to, int b) {
    _entity[to] = _sorted[b];
    _entity_flag[to] = _sorted_flag[b];
    if (_mark_state == 2) _mark_id[to] = _kept_id[b];
    if (_rec_on) _rec[to] = _rec_tmp[b];
    _depth[to] = _saved_depth[b];
}

// Puts the slots in the order of `order` (old slot of each new one).
static void GameLib_Permute(const int* order, int n) {
    for (int k = 0; k < n; k++) GameLib_SlotSave(k, order[k]);
    for (int k = 0; k < n; k++) GameLib_SlotRestore(k, k);
}

// The bubble sort's result in about one sweep when few entities are out of place: a sorted run is
// kept, the misplaced (arrivals at the end, bodies that moved past their neighbours) are sorted
// apart and merged in.
static void GameLib_SortByDepth() {
    int n = _n_entities;
    if (n < 2) return;
    if (!GAMELIB_RESERVE(_depth, _depth_res, n) || !GAMELIB_RESERVE(_kept, _kept_res, n) ||
        !GAMELIB_RESERVE(_moved, _moved_res, n) || !GAMELIB_RESERVE(_sorted, _sorted_res, n) ||
        !GAMELIB_RESERVE(_sorted_flag, _sorted_flag_res, n) || !GAMELIB_RESERVE(_kept_id, _kept_id_res, n) ||
        !GAMELIB_RESERVE(_saved_depth, _saved_depth_res, n) || !GameLib_ReserveMoved(n) ||
        (_rec_on && !GAMELIB_RESERVE(_rec_tmp, _rec_tmp_res, n))) {
        GameLib_BubbleByDepth();
        return;
    }
    int nm = 0, sorted = 1, first = 0;
    for (int i = 0; i < n; i++) {
        GameLibDepth* d = &_depth[i];
        if (_rec_on) {
            d->z = _rec[i].zorder;
            d->y = _rec[i].y;
        } else {
            GameLib_Ahead(i, 0);
            d->z = _entity[i]->zorder;
            d->y = _entity[i]->pos[1];
        }
        d->slot = i;
        if (std::isnan(d->y)) {  // NaN keys do not compare: only the bubble sort says where they go
            GameLib_BubbleByDepth();
            return;
        }
        if (sorted && i > 0 && (d[-1].z > d->z || (d[-1].z == d->z && d[-1].y > d->y))) {
            sorted = 0;
            first = i;
        }
    }
    if (sorted) return;
    // Split into a sorted run, kept in place, and the misplaced. Only the last two kept matter:
    // when the newcomer fits after the one before the last, the last is the stranger.
    int top = first - 1, second = first - 2, m0 = n;
    for (int i = first; i < n; i++) {
        if (!GameLib_DepthAfter(&_depth[top], &_depth[i])) {
            second = top;
            top = i;
            continue;
        }
        int out = i;
        if (second >= 0 && !GameLib_DepthAfter(&_depth[second], &_depth[i])) {
            out = top;
            top = i;
        }
        _moved[nm++] = out;
        _is_moved[out] = 1;
        if (out < m0) m0 = out;
    }
    if (nm > n / 4) {  // far from sorted: sort it all
        for (int i = 0; i < n; i++) {
            _kept[i] = i;
            _is_moved[i] = 0;
        }
        qsort(_kept, n, sizeof(int), GameLib_DepthCompare);
        GameLib_Permute(_kept, n);
        return;
    }
    qsort(_moved, nm, sizeof(int), GameLib_DepthCompare);
    for (int b = 0; b < nm; b++) GameLib_SlotSave(b, _moved[b]);
    // The kept close up from the first misplaced on; then the misplaced are merged in from the end,
    // so that slots before both the first misplaced and its new place are never touched.
    int w = m0;
    for (int i = m0; i < n; i++) {
        if (_is_moved[i]) {
            _is_moved[i] = 0;
            continue;
        }
        if (w != i) GameLib_SlotMove(w, i);
        w++;
    }
    int a = n - nm - 1, k = n - 1;
    for (int b = nm - 1; b >= 0; k--) {
        if (a >= 0 && GameLib_DepthAfter(&_depth[a], &_saved_depth[b])) {
            GameLib_SlotMove(k, a--);
        } else {
            GameLib_SlotRestore(k, b--);
        }
    }
}

static void GameLib_Order() {
    if (_pairwise) {
        GameLib_BubbleByDepth();
    } else {
        GameLib_SortByDepth();
    }
}

static void GameLib_StagePostProc() {
    for (int i = 0; i < _n_entities; i++) {
        if (_rec_on) {
            // Entity_PostProcess leaves a record without hook, animation or speed as it was.
            int ahead = i + GAMELIB_AHEAD;
            if (ahead < _n_entities && _rec[ahead].busy) {
                const char* e = reinterpret_cast<const char*>(_entity[ahead]);
                __builtin_prefetch(e);
                __builtin_prefetch(e + offsetof(Entity, proc));
            }
            if (!_rec[i].busy) continue;
        } else {
            GameLib_Ahead(i, 1);
        }
        Entity* e = _entity[i];
        GameLib_Hot(i, -1);
        _rec_seen = _n_entities;
        Entity_PostProcess(e, _ft);
        GameLib_Newcomers();
        if (!e->postproc && !(e->flags & EntityFlag_Moved)) continue;  // it stood still
        GameLib_Refresh(i);
        GameLib_MarkFollow(i);
        if (e->flags & EntityFlag_Moved) GameLib_EntityUpdateLight(e);
    }
    GameLib_MarkEnd();
    _rec_kept = _keep && _rec_on && !_forget;
    if (!_rec_kept) _rec_on = 0;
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

    GameLib_Order();

    start = GameLib_StageBegin();
    GameLib_StagePostProc();
    GameLib_StageEnd(start, &t_postproc);

    fproc_count++;
    _world_steps++;
    return _running;
}

static int GameLib_InView(const Entity* e) {
    float x = static_cast<float>(_game_pos[0]), y = static_cast<float>(_game_pos[1]);
    return !(e->pos[0] < x - GAMELIB_DRAW_MARGIN || e->pos[0] > x + _game_size[0] + GAMELIB_DRAW_MARGIN ||
             e->pos[1] < y - GAMELIB_DRAW_MARGIN || e->pos[1] > y + _game_size[1] + GAMELIB_DRAW_MARGIN);
}

void GameLib_DrawLoop() {
    int64_t start = Time_GetTime();
    Draw_Clean(0, 0, 0);
    GameLib_Compactate();
    _entities_lock = 1;
    _lights_ready = 0;  // nothing moves while the entities are drawn
    for (int i = 0; i < _n_entities; i++) {
        GameLib_Ahead(i, 0);
        Entity* e = _entity[i];
        if (!GameLib_InView(e)) continue;
        if (e->flags & EntityFlag_UpdateLight) {
            GameLib_Relight(e);
            GameLib_Unmark(i);
        }
        Entity_Draw(e, -_game_pos[0], -_game_pos[1]);
    }
    _lights_ready = 0;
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

void GameLib_ProfileTotals(long long* us, int* steps, int* frames) {
    const int64_t t[5] = {t_proc, t_col, t_over, t_postproc, t_draw};
    for (int i = 0; i < 5; i++) us[i] = static_cast<long long>(t[i]);
    *steps = fproc_count;
    *frames = fdraw_count;
}

// ---- lighting ----

// Marks o when it lies in the square of e's light, edges included.
static void GameLib_MarkIfNear(const Entity* e, Entity* o) {
    if (!o) return;
    float r = e->light[3];
    if (o->pos[0] >= e->pos[0] - r && o->pos[0] <= e->pos[0] + r && o->pos[1] >= e->pos[1] - r &&
        o->pos[1] <= e->pos[1] + r) {
        o->flags |= EntityFlag_UpdateLight;
    }
}

void GameLib_EntityUpdateLight(Entity* e) {
    if (!(e->flags & EntityFlag_Light)) {
        e->flags |= EntityFlag_UpdateLight;
        return;
    }
    // A walk that marks a few times scans; the index pays once a walk marks more.
    if (_mark_state == 0 || (_mark_state == 1 && (_mark_scans += _n_entities) <= GAMELIB_MARK_SCAN_BUDGET)) {
        for (int i = 0; i < _n_entities; i++) GameLib_MarkIfNear(e, _entity[i]);
        return;
    }
    if (_mark_state == 1) GameLib_MarkBuild();
    float r = e->light[3], x = e->pos[0], y = e->pos[1];
    int n = SlotGrid_Query(&_mark_grid, x - r - 1.0f, y - r - 1.0f, x + r + 1.0f, y + r + 1.0f, &_mark_near,
                           &_mark_near_res, 0);
    for (int k = 0; k < n; k++) GameLib_MarkIfNear(e, _mark_ent[_mark_near[k]]);
    for (int k = 0; k < 2; k++) {
        if (_hot[k] >= 0 && _hot[k] < _n_entities) GameLib_MarkIfNear(e, _entity[_hot[k]]);
    }
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
    if (e->flags & EntityFlag_Light) {
        GameLib_EntityUpdateLight(e);
        Entity_SetLight(e, r, g, b, rad);
        GameLib_EntityUpdateLight(e);
    } else {
        Entity_SetLight(e, r, g, b, rad);
        GameLib_EntityUpdateLight(e);
    }
}

static void GameLib_LightsBuild() {
    _n_lights = 0;
    _light_reach = 0.0f;
    for (int i = 0; i < _n_entities; i++) {
        GameLib_Ahead(i, 0);
        const Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_Light)) continue;
        if (!GAMELIB_RESERVE(_light_slot, _light_slot_res, _n_lights + 1) ||
            !GAMELIB_RESERVE(_light_xy, _light_xy_res, 2 * _n_lights + 2)) {
            abort();
        }
        _light_slot[_n_lights] = i;
        _light_xy[2 * _n_lights] = e->pos[0];
        _light_xy[2 * _n_lights + 1] = e->pos[1];
        float r = std::fabs(e->light[3]);
        if (r > _light_reach) _light_reach = r;
        _n_lights++;
    }
    SlotGrid_Build(&_light_grid, _light_xy, _n_lights, GAMELIB_LIGHT_CELL);
    _lights_ready = 1;
}

// Entity_Iluminate against the lights that can reach e, in registry order: the others add nothing,
// so the colour comes out as from the whole registry.
static void GameLib_Relight(Entity* e) {
    if (_pairwise || (e->flags & EntityFlag_Light)) {
        Entity_Iluminate(e, _entity, _n_entities);
        return;
    }
    if (!_lights_ready) GameLib_LightsBuild();
    float h = _light_reach * 1.0001f + 1.0f, x = e->pos[0], y = e->pos[1];
    int n = SlotGrid_Query(&_light_grid, x - h, y - h, x + h, y + h, &_light_near, &_light_near_res, 0);
    for (int i = 1; i < n; i++) {  // few: an insertion sort puts them back in registry order
        int v = _light_near[i], j = i;
        for (; j > 0 && _light_near[j - 1] > v; j--) _light_near[j] = _light_near[j - 1];
        _light_near[j] = v;
    }
    if (!GAMELIB_RESERVE(_light_list, _light_list_res, n + 1)) abort();
    for (int i = 0; i < n; i++) _light_list[i] = _entity[_light_slot[_light_near[i]]];
    Entity_Iluminate(e, _light_list, n);
}

void GameLib_Iluminate() {
    _lights_ready = 0;
    if (_mark_state == 2) _mark_state = 1;  // marks cleared: find all again
    for (int i = 0; i < _n_entities; i++) {
        if (_entity[i]) GameLib_Relight(_entity[i]);
    }
    _lights_ready = 0;
}

void GameLib_UpdateIlumination() {
    _lights_ready = 0;
    if (_mark_state == 2) _mark_state = 1;  // marks cleared: find all again
    for (int i = 0; i < _n_entities; i++) {
        Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_UpdateLight)) continue;
        GameLib_Relight(e);
        GameLib_Unmark(i);
    }
    _lights_ready = 0;
}

// ---- sound ----

int GameLib_SoundVolumes(int x, int y, float* vleft, float* vright) {
    int cx = _game_pos[0] + _game_size[0] / 2;
    int cy = _game_pos[1] + _game_size[1] / 2;
    int r = _game_size[0] > _game_size[1] ? _game_size[0] / 2 : _game_size[1] / 2;
    r = static_cast<int>(r * 1.2f);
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
    if (GameLib_SoundVolumes(x, y, &vleft, &vright)) Audio_PlaySound(snd, vleft, vright);
}
