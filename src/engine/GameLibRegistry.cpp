// GameLibRegistry.cpp: the registry of live entities (GameLibRegistry.h says what it is for).
#include "GameLibRegistry.h"

#include <climits>
#include <cstdlib>

#include "GameLibCopies.h"
#include "GameLibInternal.h"
#include "GameLibLight.h"
#include "GameLibMarks.h"
#include "GameLibView.h"
#include "Log.h"

// The registry, shared with the world runtime's other files through GameLibInternal.h.
Entity** _entity = nullptr;
int* _entity_flag = nullptr;
int _n_entities = 0;
int _n_entities_res = 0;
int _entities_lock = 0;
static int _entities_compactate = 0;
// The registry's own bookkeeping besides.
static struct {
    int first_removed;  // no slot before it awaits removal: compaction starts there
    int building;       // between GameLib_BeginBuild and GameLib_EndBuild
    int clears;         // the registry emptied so many times
} _registry;

// ---- registry ----

void GameLib_BeginBuild() { _registry.building = 1; }

// Whatever a lamp added during the build would have marked is marked here, in one pass.
void GameLib_EndBuild() {
    _registry.building = 0;
    for (int i = 0; i < _n_entities; i++) {
        if (_entity[i]) _entity[i]->flags |= EntityFlag_UpdateLight;
    }
}

static void GameLib_Grow() {
    int res = _n_entities_res ? _n_entities_res * 2 : 32;
    int fits = _n_entities_res <= INT_MAX / 2;  // the count doubles as the registry's rule says
    Entity** ents = fits ? static_cast<Entity**>(malloc(sizeof(Entity*) * res)) : nullptr;
    int* flags = fits ? static_cast<int*>(malloc(sizeof(int) * res)) : nullptr;
    if (!ents || !flags) {
        Log_Printf("GameLib_AddEntity: Out of memory at %d entities.\n", _n_entities);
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
    Entity_NoteLight(e);
    GameLibStep_Registered(_n_entities - 1);
    GameLibMarks_Registered(_n_entities - 1);
    if (_registry.building)
        e->flags |= EntityFlag_UpdateLight;
    else
        GameLib_EntityUpdateLight(e);
}

// The slot of e: first the slots whose hooks run now (an entity holds one slot only), then a scan.
static int GameLib_SlotOf(const Entity* e) {
    for (int k = 0; k < 2; k++) {
        if (_marks.hot[k] >= 0 && _marks.hot[k] < _n_entities && _entity[_marks.hot[k]] == e)
            return _marks.hot[k];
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
    if (!_entities_compactate || i < _registry.first_removed) _registry.first_removed = i;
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
    int j = _registry.first_removed < _n_entities ? _registry.first_removed : _n_entities;
    for (int i = j; i < _n_entities; i++) {
        if (!_entity[i] || _entity_flag[i] < 0) {
            GameLibMarks_Drop(i);
            GameLibView_Drop(i);
            GameLibCopies_Drop(i);
        }
        if (!_entity[i] || _entity_flag[i] == -2) continue;
        if (_entity_flag[i] == -1) {
            Entity_Destroy(_entity[i]);
            continue;
        }
        if (i > j) GameLib_SlotCopy(j, i);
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
    GameLibCopies_Cleared();
    GameLibView_Off();
    GameLibMarks_Cleared();
    _registry.clears++;  // copies of slots to come are taken as they are registered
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
Entity* const* GameLib_Slots(const int** states) {
    *states = _entity_flag;
    return _entity;
}
int GameLib_Capacity() { return _n_entities_res; }
int GameLib_Locked() { return _entities_lock; }
// ---- the way back ----

int GameLib_Clears() { return _registry.clears; }
int GameLib_PendingRemovals() { return _entities_compactate; }

void GameLib_RestoreRegistry(Entity* const* ents, int n, int lock, int pending) {
    while (n > _n_entities_res) GameLib_Grow();
    for (int i = 0; i < n; i++) {
        _entity[i] = ents[i];
        _entity_flag[i] = 1;
    }
    _n_entities = n;
    _entities_lock = lock;
    _entities_compactate = pending;
    _registry.first_removed = 0;
    GameLibCopies_Reset();  // every slot is another now
    GameLibMarks_Reset();
    GameLibLight_Forget();
}
