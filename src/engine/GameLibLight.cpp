#include "GameLibLight.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "GameLibInternal.h"
#include "GameLibMarks.h"
#include "SlotGrid.h"

// The lights of the registry, bucketed for a frame's lighting while `_lights_ready`, and the list of
// those that can reach the entity being lit. `_light_slot` holds the light slots in registry order;
// while `_lights_known` it is kept from one collection to the next, and a slot whose light may have
// come or gone since has GameLibBit_Relit in its copy's bits, so a collection looks at those and at
// the lights, not at the whole room.
static SlotGrid _light_grid = {};
static int* _light_slot = nullptr;
static int* _light_next = nullptr;
static float* _light_xy = nullptr;
static int _light_slot_res = 0, _light_next_res = 0, _light_xy_res = 0, _n_lights = 0;
static int _lights_known = 0;
static int* _light_in = nullptr;  // per id in the grid: its slot
static int _light_in_res = 0, _n_light_in = 0;
static int _light_within = 0;  // while a frame is drawn: only lights that reach `_light_box` go in the grid
static float _light_box[4];
static float _light_reach = 0.0f;
static int _lights_ready = 0;
static int* _light_near = nullptr;
static int _light_near_res = 0;
static Entity** _light_list = nullptr;
static int _light_list_res = 0;

static constexpr float GAMELIB_LIGHT_CELL = 32.0f;

static inline int GameLibLight_Is(int i) {
    const Entity* e = _entity[i];
    return e && (e->flags & EntityFlag_Light);
}

static inline void GameLibLight_Take(int i, int* n) {
    GROW_NEED(_light_next, _light_next_res, *n + 1);
    _light_next[(*n)++] = i;
}

// Every slot, as the reference: used whenever the copies' bits cannot be trusted.
static int GameLibLight_Walk() {
    int n = 0;
    for (int i = 0; i < _n_entities; i++) {
        GameLib_Ahead(i, 0);
        if (GameLibLight_Is(i)) GameLibLight_Take(i, &n);
    }
    return n;
}

// The lights of the last collection that are still lights, merged with the noted slots that now are.
static int GameLibLight_Update() {
    int n = 0, a = 0;
    for (int i = 0;; i++) {
        i = GameLib_NextWith(i, _n_entities, GameLibBit_Relit);
        for (; a < _n_lights && _light_slot[a] < i; a++) {
            int s = _light_slot[a];
            if (s < _n_entities && GameLibLight_Is(s)) GameLibLight_Take(s, &n);
        }
        if (i >= _n_entities) break;
        _rec_bits[i] &= ~GameLibBit_Relit;
        if (a < _n_lights && _light_slot[a] == i) a++;
        if (GameLibLight_Is(i)) GameLibLight_Take(i, &n);
    }
    return n;
}

// The bits hold for every slot only between walks of a step whose copies are kept.
static void GameLibLight_Collect() {
    int trusted = _rec_on && _rec_kept && _rec_upto == INT_MAX;
    int n = trusted && _lights_known ? GameLibLight_Update() : GameLibLight_Walk();
    if (trusted && !_lights_known) {
        for (int i = 0; (i = GameLib_NextWith(i, _n_entities, GameLibBit_Relit)) < _n_entities; i++)
            _rec_bits[i] &= ~GameLibBit_Relit;
    }
    _lights_known = trusted;
    std::swap(_light_slot, _light_next);
    std::swap(_light_slot_res, _light_next_res);
    _n_lights = n;
}

// Whether the light e can reach a point of the box: Entity_Iluminate adds a light only
// within its radius, so one farther off in x or y adds nothing there.
static inline int GameLibLight_Reaches(const Entity* e) {
    if (!_light_within) return 1;
    float h = std::fabs(e->light[3]) * 1.0001f + 1.0f, x = e->pos[0], y = e->pos[1];
    return !(x + h < _light_box[0] || x - h > _light_box[2] || y + h < _light_box[1] ||
             y - h > _light_box[3]);
}

static void GameLibLight_Build() {
    GameLibLight_Collect();
    _light_reach = 0.0f;
    _n_light_in = 0;
    GROW_NEED(_light_xy, _light_xy_res, 2 * _n_lights + 2);
    GROW_NEED(_light_in, _light_in_res, _n_lights + 1);
    for (int k = 0; k < _n_lights; k++) {
        const Entity* e = _entity[_light_slot[k]];
        if (!GameLibLight_Reaches(e)) continue;
        _light_in[_n_light_in] = _light_slot[k];
        _light_xy[2 * _n_light_in] = e->pos[0];
        _light_xy[2 * _n_light_in + 1] = e->pos[1];
        _n_light_in++;
        float r = std::fabs(e->light[3]);
        if (r > _light_reach) _light_reach = r;
    }
    SlotGrid_Build(&_light_grid, _light_xy, _n_light_in, GAMELIB_LIGHT_CELL);
    _lights_ready = 1;
}

int GameLibLight_Slots(const int** slots) {
    GameLibLight_Build();
    *slots = _light_slot;
    return _n_lights;
}

// Entity_Iluminate against the lights that can reach e, in registry order: the others add nothing,
// so the colour comes out as from the whole registry.
void GameLibLight_Relight(Entity* e) {
    if (_pairwise || (e->flags & EntityFlag_Light)) {
        Entity_Iluminate(e, _entity, _n_entities);
        return;
    }
    if (!_lights_ready) GameLibLight_Build();
    float h = _light_reach * 1.0001f + 1.0f, x = e->pos[0], y = e->pos[1];
    int n = SlotGrid_Query(&_light_grid, x - h, y - h, x + h, y + h, &_light_near, &_light_near_res, 0);
    for (int i = 1; i < n; i++) {  // few: an insertion sort puts them back in registry order
        int v = _light_near[i], j = i;
        for (; j > 0 && _light_near[j - 1] > v; j--) _light_near[j] = _light_near[j - 1];
        _light_near[j] = v;
    }
    GROW_NEED(_light_list, _light_list_res, n + 1);
    for (int i = 0; i < n; i++) _light_list[i] = _entity[_light_in[_light_near[i]]];
    Entity_Iluminate(e, _light_list, n);
}

// The mark goes from the entity and from a kept copy.
void GameLibLight_Unmark(int i) {
    _entity[i]->flags &= ~EntityFlag_UpdateLight;
    if (_rec_on) _rec[i].flags &= ~EntityFlag_UpdateLight;
    GameLib_Wrote(i);  // and its colour was set
}

void GameLibLight_Forget() {
    _lights_ready = 0;
    _light_within = 0;
}

void GameLibLight_Within(float x0, float y0, float x1, float y1) {
    GameLibLight_Forget();
    _light_within = 1;
    _light_box[0] = x0;
    _light_box[1] = y0;
    _light_box[2] = x1;
    _light_box[3] = y1;
}

void GameLib_Iluminate() {
    _lights_ready = 0;
    GameLibMarks_Cleared();  // marks cleared: find all again
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i]) continue;
        GameLibLight_Relight(_entity[i]);
        GameLib_Wrote(i);
    }
    _lights_ready = 0;
}

void GameLib_UpdateIlumination() {
    _lights_ready = 0;
    GameLibMarks_Cleared();  // marks cleared: find all again
    for (int i = 0; i < _n_entities; i++) {
        Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_UpdateLight)) continue;
        GameLibLight_Relight(e);
        GameLibLight_Unmark(i);
    }
    _lights_ready = 0;
}
