// Solution: H in a level plays the level's shipped proof from the level's start as a
// demonstration, the figure moving by itself. Any key stops it and puts the world back exactly as
// it was when H was pressed: the rewind's copy of the world, recorded just before, is written back.
// The demonstration saves nothing and counts no time or death. Main thread only.
#ifndef SOLUTION_H
#define SOLUTION_H

// The shipped proof of a campaign level, which the level tools check: "data/proofs/level_NN.txt".
void Solution_ProofPath(char* buf, int size, int level);

// Builds the level being played afresh, as a new game builds it (the view at the origin, save point 1,
// srand of the proofs' seed), stepping with `proc` and drawing with `draw` but with no post-step
// hook, so that nothing of a run played on it reaches the save. For a proof's run on the real world.
void Solution_BuildFresh(void (*proc)(), void (*draw)());

// Starts the demonstration of the level being played, drawn by the game screen's `draw` hook, and
// runs it with `proc` alone; the three hooks come back when it ends. 0 (and a line) when the level
// has no proof.
int Solution_Start(void (*proc)(), void (*postproc)(), void (*draw)());
// One step of it: the proof's keys, or the end (any key pressed, or the proof done and a moment
// passed), when the world is put back. Returns what the world loop's step returns.
int Solution_Step();
int Solution_Active();
// Stops it now and puts the world back (the game screen's loop ending meanwhile).
void Solution_End();

#endif
