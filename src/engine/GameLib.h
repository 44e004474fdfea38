// GameLib: the world runtime. It starts the platform, holds the registry of live entities with
// deferred deletion, the view onto the world, runs the world loop (behaviours, collision passes,
// overlaps, ordering, motion, drawing, profiling), marks lighting for lazy recomputation and places
// sounds relative to the view. The game's screens and behaviours call it; main thread only.
#ifndef GAMELIB_H
#define GAMELIB_H

#include "Audio.h"
#include "Entity.h"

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

// ---- world loop ----
void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());
int GameLib_ProcLoop();
// What GameLib_Loop does before its frame loop: the hooks stored, the counters zeroed, running.
// Headless tools and tests call it, then GameLib_ProcLoop once a step.
void GameLib_Begin(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());
void GameLib_DrawLoop();
void GameLib_BreakLoop();
// 1: the collision and overlap stages test every ordered pair and the ordering bubble-sorts, the
// slow reference that the broad phase and the fast sort must match bit for bit; 0 (the default):
// the stages test the pairs the broad phase finds and the ordering merges the misplaced in.
void GameLib_UsePairwise(int on);
int GameLib_Pairwise();
// 1: the world keeps its copy of every slot from one step to the next, and the behaviour walk reads
// again only the records that can have changed since: those with a behaviour or a move to clear, and
// those registered since. Its caller promises that between steps a registered entity is changed only
// by its registration, the level build and the lighting, or else that it calls GameLib_Forget; what
// the steps themselves do is followed. The game, its tools and the benchmark keep copies. 0 (the
// default): every step reads every record, whatever changed them.
void GameLib_KeepCopies(int on);
// Registered entities were changed between steps in another way: the next step reads every record.
void GameLib_Forget();
// The profile as the loop prints it when it ends in debug mode.
void GameLib_PrintProfile();
// The profile's raw totals since the loop began: microseconds of the behaviour, collision, overlap,
// post-process stages and of drawing, then the steps and frames run. For the benchmark.
void GameLib_ProfileTotals(long long* us, int* steps, int* frames);

// ---- lighting ----
void GameLib_EntityUpdateLight(Entity* e);
void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad);
void GameLib_Iluminate();
void GameLib_UpdateIlumination();

// ---- sound ----
void GameLib_PlaySound(AudioSnd snd, int x, int y);
// The two ears' volumes for a sound at world (x, y); 0 when neither ear hears it.
int GameLib_SoundVolumes(int x, int y, float* vleft, float* vright);

// ---- queries, for tests, tools and the soak ----
int GameLib_EntityCount();
Entity* GameLib_GetEntity(int i);
int GameLib_EntityState(int i);
int GameLib_Capacity();
int GameLib_Locked();
int GameLib_StepLength();
// Bytes the world loop holds beside the registry for its stages.
long GameLib_ScratchBytes();
// Sets the view size without a window, for headless tools and tests.
void GameLib_SetSize(int w, int h, int fps);

// ---- the world's clock and the way back, for Rewind ----
// Steps run since start-up, and that many step lengths in milliseconds: the world's own time,
// which replays exactly (the wall clock does not).
int64_t GameLib_WorldSteps();
int GameLib_WorldTime();
void GameLib_SetWorldSteps(int64_t steps);
// How often the registry has been emptied: a new count means a level was built.
int GameLib_Clears();
int GameLib_PendingRemovals();
int GameLib_Running();
// Puts back the registry as it was between two steps: these n entities, every slot live.
void GameLib_RestoreRegistry(Entity* const* ents, int n, int lock, int pending);

#endif
