#include "GameLibLight.h"

#include <cmath>
#include <cstdlib>

#include "GameLibInternal.h"
#include "GameLibMarks.h"
#include "GameLibView.h"
#include "SlotGrid.h"

// The lights of the registry, bucketed for a frame's lighting while `ready`, and the list of those
// that can reach the entity being lit. `slot` holds the light slots looked at, in registry order:
// while a frame is drawn with the view's index, those the index finds within reach of the view (no
// light reaches farther than Entity_LightReach), otherwise every light of the registry.
static struct {
    SlotGrid grid;
    int* slot;
    float* xy;
    int slot_res, xy_res, n;
    int* in;  // per id in the grid: its slot
    int in_res, n_in;
    // While a frame is drawn only lights that reach `box` go in the grid; 2 when they are found with
    // the view's index.
    int within;
    float box[4];
    float reach;
    int ready;
    int* near;
    int near_res;
    Entity** list;
    int list_res;
} _lights;

static constexpr float GAMELIB_LIGHT_CELL = 32.0f;

// Every slot, as the reference.
static int GameLibLight_Walk() {
    int n = 0;
    for (int i = 0; i < _n_entities; i++) {
        GameLib_Ahead(i, 0);
        const Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_Light)) continue;
        GROW_NEED(_lights.slot, _lights.slot_res, n + 1);
        _lights.slot[n++] = i;
    }
    return n;
}

// The index finds the slots whose copies lie in the box widened by the farthest reach (and a little,
// for rounding far from the origin); a copy kept from the steps is where its entity is.
static int GameLibLight_Near() {
    float most = 0.0f;
    for (float v : _lights.box) most = std::fmax(most, std::fabs(v));
    float h = Entity_LightReach() * 1.001f + 2.0f + most * 1e-5f;
    return GameLibView_Lights(_lights.box[0] - h, _lights.box[1] - h, _lights.box[2] + h, _lights.box[3] + h,
                              &_lights.slot, &_lights.slot_res);
}

static void GameLibLight_Collect() {
    int n = _lights.within == 2 ? GameLibLight_Near() : -1;
    _lights.n = n >= 0 ? n : GameLibLight_Walk();
}

// Whether the light e can reach a point of the box: Entity_Iluminate adds a light only
// within its radius, so one farther off in x or y adds nothing there.
static inline int GameLibLight_Reaches(const Entity* e) {
    if (!_lights.within) return 1;
    float h = std::fabs(e->light[3]) * 1.0001f + 1.0f, x = e->pos[0], y = e->pos[1];
    return !(x + h < _lights.box[0] || x - h > _lights.box[2] || y + h < _lights.box[1] ||
             y - h > _lights.box[3]);
}

static void GameLibLight_Build() {
    GameLibLight_Collect();
    _lights.reach = 0.0f;
    _lights.n_in = 0;
    GROW_NEED(_lights.xy, _lights.xy_res, 2 * _lights.n + 2);
    GROW_NEED(_lights.in, _lights.in_res, _lights.n + 1);
    for (int k = 0; k < _lights.n; k++) {
        const Entity* e = _entity[_lights.slot[k]];
        if (!GameLibLight_Reaches(e)) continue;
        _lights.in[_lights.n_in] = _lights.slot[k];
        _lights.xy[2 * _lights.n_in] = e->pos[0];
        _lights.xy[2 * _lights.n_in + 1] = e->pos[1];
        _lights.n_in++;
        float r = std::fabs(e->light[3]);
        if (r > _lights.reach) _lights.reach = r;
    }
    SlotGrid_Build(&_lights.grid, _lights.xy, _lights.n_in, GAMELIB_LIGHT_CELL);
    _lights.ready = 1;
}

// Entity_Iluminate against the lights that can reach e, in registry order: the others add nothing,
// so the colour comes out as from the whole registry.
void GameLibLight_Relight(Entity* e) {
    if (_copies.pairwise || (e->flags & EntityFlag_Light)) {
        Entity_Iluminate(e, _entity, _n_entities);
        return;
    }
    if (!_lights.ready) GameLibLight_Build();
    float h = _lights.reach * 1.0001f + 1.0f, x = e->pos[0], y = e->pos[1];
    int n = SlotGrid_Query(&_lights.grid, x - h, y - h, x + h, y + h, &_lights.near, &_lights.near_res, 0);
    for (int i = 1; i < n; i++) {  // few: an insertion sort puts them back in registry order
        int v = _lights.near[i], j = i;
        for (; j > 0 && _lights.near[j - 1] > v; j--) _lights.near[j] = _lights.near[j - 1];
        _lights.near[j] = v;
    }
    GROW_NEED(_lights.list, _lights.list_res, n + 1);
    for (int i = 0; i < n; i++) _lights.list[i] = _entity[_lights.in[_lights.near[i]]];
    Entity_Iluminate(e, _lights.list, n);
}

// The mark goes from the entity and from a kept copy.
void GameLibLight_Unmark(int i) {
    _entity[i]->flags &= ~EntityFlag_UpdateLight;
    if (_copies.on) _copies.rec[i].flags &= ~EntityFlag_UpdateLight;
    GameLib_Wrote(i);  // and its colour was set
}

void GameLibLight_Forget() {
    _lights.ready = 0;
    _lights.within = 0;
}

void GameLibLight_Within(float x0, float y0, float x1, float y1, int indexed) {
    GameLibLight_Forget();
    _lights.within = indexed ? 2 : 1;
    _lights.box[0] = x0;
    _lights.box[1] = y0;
    _lights.box[2] = x1;
    _lights.box[3] = y1;
}

void GameLib_Iluminate() {
    _lights.ready = 0;
    GameLibMarks_Cleared();  // marks cleared: find all again
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i]) continue;
        GameLibLight_Relight(_entity[i]);
        GameLib_Wrote(i);
    }
    _lights.ready = 0;
}

void GameLib_UpdateIlumination() {
    _lights.ready = 0;
    GameLibMarks_Cleared();  // marks cleared: find all again
    for (int i = 0; i < _n_entities; i++) {
        Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_UpdateLight)) continue;
        GameLibLight_Relight(e);
        GameLibLight_Unmark(i);
    }
    _lights.ready = 0;
}
