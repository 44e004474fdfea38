// Verify: the checks verify-levels makes on a level of the campaign. A level must hold save point 1
// (the player starts there), an exit, or on the last level the end point, walls that close the play
// area off from the void (nothing else stops the player walking off), and its proof replay must
// reach that exit when played open-loop on the real world loop. Routes can also be tried under other
// seeds, from the start and from every save point they mark. Used by verify-levels and the tests.
#ifndef VERIFY_H
#define VERIFY_H

#include <cstdint>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Route.h"

// The steps a route may take before it counts as lost: five minutes of play.
static constexpr int VERIFY_MAX_STEPS = 5 * 60 * 60;

// Checks the level just built: save point 1, an exit or (`last`) the end point, walls all round
// the play area, and no play hidden under walls (Verify_Cover).
int Verify_Structure(int last, std::string* why);
// The most of one cell, in pixels of its 32 x 32, that walls drawn over a thing may hide.
static constexpr int VERIFY_COVER_LIMIT = PROOF_COVER_LIMIT;
// Fails when the start, a save point, an exit, the end point, a hole, lava, a barrel or a shooter
// has more than VERIFY_COVER_LIMIT pixels of its cell under opaque pixels (alpha 128 or more) of
// walls drawn after it, with the pictures and offsets the game draws them with.
int Verify_Cover(std::string* why);
// Plays `steps` on the level just built. Returns 1 when they reach the exit (the end point if `last`).
int Verify_Replay(const std::vector<uint8_t>& steps, int last, std::string* why);
// Builds level `level` with the proofs' seed and checks it and its proof.
int Verify_Level(int level, int last, const std::string& proof, std::string* why);
// A level file that carries its own proof (the editor's, a shared one): the structure of a level
// that ends at an exit or the end point, and the proof played with the file's own seed.
int Verify_File(const std::string& path, std::string* why);
// Plays the route under `seeds` seeds other than the proofs' one, from the start and from each save
// point it marks. Returns 1 when every run wins.
int Verify_Route(int level, int last, const std::vector<RouteCmd>& route, int seeds, std::string* why);

// The proof and route files of a level, relative to the repository root.
std::string Verify_ProofPath(int level);
std::string Verify_RoutePath(int level);

#endif
