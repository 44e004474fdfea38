// LevelChecks: what a built level must hold before its proof means anything, as verify-levels checks
// the campaign and the editor warns a maker: save point 1, the goal, walls between the play area and
// the void, and nothing a player needs hidden under the sprites drawn after it. It reads the world
// the builder left (GameMap_CreateLevel) and changes nothing; the proof's run is Proof's.
#ifndef LEVELCHECKS_H
#define LEVELCHECKS_H

#include <string>
#include <vector>

#include "Entity.h"
#include "Proof.h"

// The most of one cell, in pixels of its 32 x 32, that walls drawn over a thing may hide.
static constexpr int PROOF_COVER_LIMIT = 32 * 32 / 4;

// Exits and end points share a type; the end point is told apart by its behaviour.
int Proof_CountEndPoints();
// Save point 1, the goal, walls between the play area and the void, and no play hidden under walls
// (Proof_Cover). 1 when all hold, else the first fault in *why.
int Proof_Structure(ProofGoal goal, std::string* why);
// Fails when more than a quarter (PROOF_COVER_LIMIT) of a cell is hidden by the sprites drawn after
// it, with the pictures and offsets the game draws them with (opaque: alpha 128 or more): the cell of
// the start, a save point, an exit, the end point, a hole, lava, a barrel or a shooter under any
// sprite, a wall, rock or lamp under a sprite that is no wall (the exit's portal, a save point, a
// barrel); or when more than a quarter of the figure standing on the start or a save point would be.
int Proof_Cover(std::string* why);

#endif
