// LevelSim: the real game run headless for the level tools. Opens the offscreen window, loads the
// catalogue, builds a level the way a new game does and steps the world loop with keys set by hand.
// Used by verify-levels, record-replay, level-preview and the level tests; never by the game.
#ifndef LEVELSIM_H
#define LEVELSIM_H

#include <vector>

#include "Entity.h"
#include "LevelChecks.h"
#include "Proof.h"
#include "Replay.h"

// The seed the proofs are recorded and verified with.
static constexpr unsigned LEVELSIM_SEED = PROOF_SEED;

// Opens the window offscreen with dummy audio, moves to the repository root and loads the catalogue.
// `quiet` hides what the engine prints meanwhile (its renderer banner, pictures it cannot find).
int LevelSim_Init(const char* root, int quiet);

// Builds level `level` with the player on save point `point` (1 as a new game meets it, more for a
// retry after a death), after srand(seed). Returns 0 when its file is missing.
int LevelSim_Start(int level, int point, unsigned seed);
// One logic step with the given keys held.
void LevelSim_Step(unsigned keys);
LevelOutcome LevelSim_Outcome();

// ---- queries on the built world ----
// The number of levels data/ holds, from level_00 up to the first missing file.
int LevelSim_CountLevels();
// The live entities of a type (GameEnts' EntityType), or all of them for -1, in registry order.
std::vector<Entity*> LevelSim_Entities(int type);
Entity* LevelSim_Player();
// Exits and end points share a type; the end point is told apart by its behaviour.
int LevelSim_CountEndPoints();

#endif
