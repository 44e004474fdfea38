// GameLibLoop: the world loop around the steps. GameLib_Loop hands the step (GameLibStep) and the
// frame to Draw's frame loop; the frame draws the entities in view, lit. Here too the world's own
// clock, which Rewind puts back, and in debug mode the profile of the stages and the frames. The
// game screen runs the loop; headless tools and tests call GameLib_Begin, then GameLib_ProcLoop once
// a step. Main thread only.
#ifndef GAMELIBLOOP_H
#define GAMELIBLOOP_H

#include <cstdint>

#include "Entity.h"

// 1: debug mode, set from the command line: the loop prints its profile when it ends; the game
// reads it too.
extern int gamelib_debug;

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());
// What GameLib_Loop does before its frame loop: the hooks stored, the counters zeroed, running.
// Headless tools and tests call it, then GameLib_ProcLoop once a step.
void GameLib_Begin(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());
void GameLib_DrawLoop();
void GameLib_BreakLoop();
int GameLib_Running();
// For tests: `trace` (or null) is told of every entity a frame draws, in the order drawn.
void GameLib_SetDrawTrace(void (*trace)(const Entity* e));
// The profile as the loop prints it when it ends in debug mode.
void GameLib_PrintProfile();
// The profile's raw totals since the loop began: microseconds of the behaviour, collision, overlap,
// post-process stages and of drawing, then the steps and frames run. For the benchmark.
void GameLib_ProfileTotals(long long* us, int* steps, int* frames);

// ---- the world's clock, for Rewind ----
// Steps run since start-up, and that many step lengths in milliseconds: the world's own time,
// which replays exactly (the wall clock does not).
int64_t GameLib_WorldSteps();
int GameLib_WorldTime();
void GameLib_SetWorldSteps(int64_t steps);

#endif
