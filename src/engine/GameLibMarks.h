// GameLibMarks: light marking. When an entity moves, arrives, leaves or changes its light, the
// entities whose colour may depend on it are marked with EntityFlag_UpdateLight, to be lit again
// before they are next drawn (GameLibLight). A walk that marks a few times scans the registry; one
// that marks often builds an index of the positions, trusted from the behaviour walk to the end of
// the post-process walk, where every position that can change is followed. Main thread only.
#ifndef GAMELIBMARKS_H
#define GAMELIBMARKS_H

#include "Entity.h"

void GameLib_EntityUpdateLight(Entity* e);
void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad);

// ---- for the world runtime's other files ----
// Around the walks of a step, where the index may be built.
void GameLibMarks_Begin();
void GameLibMarks_End();
// Slot i's hook has run and may have moved it, or cleared its mark.
void GameLibMarks_Follow(int i);
// Slot `slot` was just registered.
void GameLibMarks_Registered(int slot);
// Slot `slot` is removed at compaction: the index forgets it.
void GameLibMarks_Drop(int slot);
// Marks were cleared, or the registry emptied: an index built must find every entity again.
void GameLibMarks_Cleared();
// The registry is another now: no index outlives it.
void GameLibMarks_Reset();
long GameLibMarks_Bytes();

#endif
