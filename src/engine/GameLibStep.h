// GameLibStep: the world loop and its step. A step runs its stages in order (behaviours, collision
// passes, overlaps, the drawing order, motion) over the registry, each between two compactions; a
// frame draws the entities in view. The stages work from a copy of what they look up in every slot,
// taken as the behaviour walk goes and, with GameLib_KeepCopies, kept from one step to the next. In
// debug mode the loop measures its stages. The game screen runs it through GameLib_Loop; headless
// tools and tests through GameLib_Begin and GameLib_ProcLoop. Main thread only.
#ifndef GAMELIBSTEP_H
#define GAMELIBSTEP_H

#include <cstdint>

#include "Entity.h"

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());
int GameLib_ProcLoop();
// What GameLib_Loop does before its frame loop: the hooks stored, the counters zeroed, running.
// Headless tools and tests call it, then GameLib_ProcLoop once a step.
void GameLib_Begin(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());
void GameLib_DrawLoop();
void GameLib_BreakLoop();
int GameLib_Running();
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
// The game's promise that post-process hook `hook` leaves an entity whose speed is zero (both parts)
// exactly as it is. A walk that keeps copies then passes by such an entity at rest without an
// animation, as it passes by one without a hook: a room full of still barrels costs nothing. Up to
// eight hooks; a further one is simply called always.
void GameLib_PostProcIdleAtRest(void (*hook)(Entity* e, int ft));
// For tests: `trace` (or null) is told of every entity a frame draws, in the order drawn.
void GameLib_SetDrawTrace(void (*trace)(const Entity* e));
// 1: the promise above is checked. At the start of every step that trusts kept copies, every slot it
// would pass by is compared with its entity; one that changed behind the world's back stops the
// program with a line naming the slot, its kind and the field. For the tests and the fuzzers; the
// game and the benchmark run without (0, the default).
void GameLib_CheckCopies(int on);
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

// ---- what the steps and frames wrote, for Rewind ----
// The slots whose records may have been written since the last call, in *slots (*n of them), and
// the entities marked or relit besides, in *ents (*n_ents, perhaps more than once, perhaps no longer
// registered): every other registered record is as it was at the last call. Returns 0 when that is
// not known (copies not kept, forgotten, or the registry put back): then any record may have
// changed. The lists hold until the next call, which starts a new count either way.
int GameLib_TakeWrites(const int** slots, int* n, Entity* const** ents, int* n_ents);

// ---- for the world runtime's other files ----
// Slot `slot` was just registered: it gets its copy when copies are taken.
void GameLibStep_Registered(int slot);
// Every slot holds another entity now: no copy is trusted.
void GameLibStep_Reset();
// Slot `slot` is being removed by compaction: its copy's body place is free for another.
void GameLibStep_Drop(int slot);
// Every slot was removed (the registry emptied): what was written is not known, every place is free.
void GameLibStep_Cleared();
long GameLibStep_Bytes();

#endif
