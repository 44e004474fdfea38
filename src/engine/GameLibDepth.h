// GameLibDepth: the step's ordering stage, which puts the registry into drawing order (by zorder,
// then y, stably). The reference bubble-sorts, as the order is defined; the fast way keeps the sorted
// run in place and merges the misplaced in, with the same result. Every per-slot array moves with
// its slot. Only the world step calls it.
#ifndef GAMELIBDEPTH_H
#define GAMELIBDEPTH_H

// Sorts the registry: the bubble sort with `pairwise`, the fast sort otherwise.
void GameLibDepth_Order(int pairwise);
long GameLibDepth_Bytes();

#endif
