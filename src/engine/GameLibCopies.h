// GameLibCopies: how the world's step keeps its copy of every slot, and what it says of it to
// others. The modes (the pairwise reference, copies kept between steps, the checked promise, the
// hooks idle at rest) and what the steps and frames wrote, for Rewind. The copying itself is in the
// step's walks (GameLibStep); the bookkeeping as the registry changes is declared in
// GameLibInternal.h. Main thread only.
#ifndef GAMELIBCOPIES_H
#define GAMELIBCOPIES_H

#include "Entity.h"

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
// 1: the promise above is checked. At the start of every step that trusts kept copies, every slot it
// would pass by is compared with its entity; one that changed behind the world's back stops the
// program with a line naming the slot, its kind and the field. For the tests and the fuzzers; the
// game and the benchmark run without (0, the default).
void GameLib_CheckCopies(int on);

// ---- what the steps and frames wrote, for Rewind ----
// The slots whose records may have been written since the last call, in *slots (*n of them), and
// the entities marked or relit besides, in *ents (*n_ents, perhaps more than once, perhaps no longer
// registered): every other registered record is as it was at the last call. Returns 0 when that is
// not known (copies not kept, forgotten, or the registry put back): then any record may have
// changed. The lists hold until the next call, which starts a new count either way.
int GameLib_TakeWrites(const int** slots, int* n, Entity* const** ents, int* n_ents);

#endif
