#include "GameLibLight.h"

#include <cmath>
#include <cstdlib>

#include "GameLibInternal.h"
#include "GameLibMarks.h"
#include "SlotGrid.h"

// The lights of the registry, bucketed for a frame's lighting while `_lights_ready`, and the list of
// those that can reach the entity being lit.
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

static constexpr float GAMELIB_LIGHT_CELL = 32.0f;

static void GameLibLight_Build() {
    _n_lights = 0;
    _light_reach = 0.0f;
    for (int i = 0; i < _n_entities; i++) {
        GameLib_Ahead(i, 0);
        const Entity* e = _entity[i];
        if (!e || !(e->flags & EntityFlag_Light)) continue;
        GROW_NEED(_light_slot, _light_slot_res, _n_lights + 1);
        GROW_NEED(_light_xy, _light_xy_res, 2 * _n_lights + 2);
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
    for (int i = 0; i < n; i++) _light_list[i] = _entity[_light_slot[_light_near[i]]];
    Entity_Iluminate(e, _light_list, n);
}

// The mark goes from the entity and from a kept copy.
void GameLibLight_Unmark(int i) {
    _entity[i]->flags &= ~EntityFlag_UpdateLight;
    if (_rec_on) _rec[i].flags &= ~EntityFlag_UpdateLight;
    GameLib_Wrote(i);  // and its colour was set
}

void GameLibLight_Forget() { _lights_ready = 0; }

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
