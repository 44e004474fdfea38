// GameLibRegistry: the registry of live entities, in slots, with deferred deletion: while a stage
// walks the slots (`_entities_lock`) a removal only marks its slot, and the next compaction drops
// it. The level builder fills it, the behaviours add and delete through it, the world's stages and
// Rewind read it. Its slots and states are the globals of GameLibInternal.h for the world runtime's
// own files; everyone else goes through these calls (GameLib.h brings them in). Main thread only.
#ifndef GAMELIBREGISTRY_H
#define GAMELIBREGISTRY_H

#include "Entity.h"

// ---- registry ----
// Around a level build: each entity added in between is marked for lighting by itself, and the
// whole registry once at the end, so that a room full of lamps builds in linear time.
void GameLib_BeginBuild();
void GameLib_EndBuild();
void GameLib_AddEntity(Entity* e);
int GameLib_UnrefEntity(Entity* e);
int GameLib_DelEntity(Entity* e);
void GameLib_Compactate();
void GameLib_DelEnts();
void GameLib_ForEachEnt(int (*func)(Entity* ent));

// ---- queries, for tests, tools and the soak ----
int GameLib_EntityCount();
Entity* GameLib_GetEntity(int i);
int GameLib_EntityState(int i);
// The registry's slots and their states (as GameLib_EntityState), read in one go; valid until the
// registry next changes.
Entity* const* GameLib_Slots(const int** states);
int GameLib_Capacity();
int GameLib_Locked();
// ---- the way back, for Rewind ----
// How often the registry has been emptied: a new count means a level was built.
int GameLib_Clears();
int GameLib_PendingRemovals();
// Puts back the registry as it was between two steps: these n entities, every slot live.
void GameLib_RestoreRegistry(Entity* const* ents, int n, int lock, int pending);

#endif
