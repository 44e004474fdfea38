#include "GameLibLight.h"

#include <cmath>
#include <cstdlib>

#include "GameLibInternal.h"
#include "GameLibMarks.h"
#include "GameLibView.h"
#include "SlotGrid.h"

// The lights of the registry, bucketed for a frame's lighting while `_lights_ready`, and the list of
// those that can reach the entity being lit. `_light_slot` holds the light slots looked at, in
// registry order: while a frame is drawn with the view's index, those the index finds within reach of
// the view (no light reaches farther than Entity_LightReach), otherwise every light of the registry.
static SlotGrid _light_grid = {};
static int* _light_slot = nullptr;
static float* _light_xy = nullptr;
static int _light_slot_res = 0, _light_xy_res = 0, _n_lights = 0;
static int* _light_in = nullptr;  // per id in the grid: its slot
static int _light_in_res = 0, _n_light_in = 0;
// While a frame is drawn only lights that reach `_light_box` go in the grid; 2 when they are found
// with the view's index.
static int _light_within = 0;
static float _light_box[4];
static float _light_reach = 0.0f;
static int _lights_ready = 0;
static int* _light_near = nullptr;
static int _light_near_res = 0;
static Entity** _light_list = nullptr;
static int _light_list_res = 0;

static constexpr float GAMELIB_LIGHT_CELL = 32.0f;

// Every slot, as the reference.
static int GameLibLight_Walk() {
    int n = 0;
    for (int i = 0; i < _n_entities; i++) {
        GameLib_Ahead(i, 0);
        const Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_Light)) continue;
        GROW_NEED(_light_slot, _light_slot_res, n + 1);
        _light_slot[n++] = i;
    }
    return n;
}

// The index finds the slots whose copies lie in the box widened by the farthest reach (and a little,
// for rounding far from the origin); a copy kept from the steps is where its entity is.
static int GameLibLight_Near() {
    float most = 0.0f;
    for (float v : _light_box) most = std::fmax(most, std::fabs(v));
    float h = Entity_LightReach() * 1.001f + 2.0f + most * 1e-5f;
    return GameLibView_Lights(_light_box[0] - h, _light_box[1] - h, _light_box[2] + h, _light_box[3] + h,
                              &_light_slot, &_light_slot_res);
}

static void GameLibLight_Collect() {
    int n = _light_within == 2 ? GameLibLight_Near() : -1;
    _n_lights = n >= 0 ? n : GameLibLight_Walk();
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

void GameLibLight_Within(float x0, float y0, float x1, float y1, int indexed) {
    GameLibLight_Forget();
    _light_within = indexed ? 2 : 1;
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
