// GameLib: the world runtime. This file's part starts the platform, holds the registry of live
// entities with deferred deletion and the view onto the world, and places sounds relative to the
// view. The world loop and its clock are in GameLibLoop, a step in GameLibStep, its kept copies in
// GameLibCopies, the drawing order in GameLibDepth, light marking in GameLibMarks and the colours
// in GameLibLight; this header brings in the public parts of all of them. The game's screens and behaviours
// call it; main thread only.
#ifndef GAMELIB_H
#define GAMELIB_H

#include <cstdint>

#include "Audio.h"
#include "Entity.h"
#include "GameLibCopies.h"
#include "GameLibLight.h"
#include "GameLibLoop.h"
#include "GameLibMarks.h"
#include "GameLibStep.h"

extern int gamelib_debug;

int GameLib_Init(int w, int h, const char* title, int fps);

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

// ---- view ----
void GameLib_GetPos(int* pos);
void GameLib_SetPos(int* pos);
void GameLib_GetSize(int* size);

// ---- sound ----
void GameLib_PlaySound(AudioSnd snd, int x, int y);
// The two ears' volumes for a sound at world (x, y); 0 when neither ear hears it.
int GameLib_SoundVolumes(int x, int y, float* vleft, float* vright);

// ---- queries, for tests, tools and the soak ----
int GameLib_EntityCount();
Entity* GameLib_GetEntity(int i);
int GameLib_EntityState(int i);
// The registry's slots and their states (as GameLib_EntityState), read in one go; valid until the
// registry next changes.
Entity* const* GameLib_Slots(const int** states);
int GameLib_Capacity();
int GameLib_Locked();
int GameLib_StepLength();
// Bytes the world loop holds beside the registry for its stages.
long GameLib_ScratchBytes();
// Sets the view size without a window, for headless tools and tests.
void GameLib_SetSize(int w, int h, int fps);

// ---- the way back, for Rewind ----
// How often the registry has been emptied: a new count means a level was built.
int GameLib_Clears();
int GameLib_PendingRemovals();
// Puts back the registry as it was between two steps: these n entities, every slot live.
void GameLib_RestoreRegistry(Entity* const* ents, int n, int lock, int pending);

#endif
