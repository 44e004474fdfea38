// Proof: a level and the run that wins it, in one file, and the headless check of that run. A level
// file is the level as the builder reads it (the header and its rows), then, after the last row, an
// optional proof: a line "# proof seed N" and the keys of every step in the replay format. The
// builder stops after the header's rows, so a file with a proof still opens as a plain level. The
// check builds the level as a new game does, with srand(N), and plays the keys open-loop on the real
// world loop; it passes when the player reaches an exit or the end point. Shared files are untrusted:
// everything here is bounded by the limits below and answers a bad file with one line.
// Also the structural checks of a built level that verify-levels makes and the editor warns about.
#ifndef PROOF_H
#define PROOF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Entity.h"
#include "Replay.h"

enum LevelOutcome { LevelOutcome_Playing, LevelOutcome_Dead, LevelOutcome_Exit, LevelOutcome_End };

// The seed runs are recorded with.
static constexpr unsigned PROOF_SEED = 1234;
// A level file larger than this is not one (the largest room and an hour's proof fit well inside).
static constexpr size_t PROOF_MAX_FILE = 8 << 20;
// A proof longer than an hour of play is refused before it is played.
static constexpr long PROOF_MAX_STEPS = 60L * 60 * 60;
// The format's limits: a row holds 512 cells, and a level's cells (a floor and a thing each) make
// at most the builder's 262 144 entities.
static constexpr int PROOF_MAX_WIDTH = 512;
static constexpr long PROOF_MAX_CELLS = 131072;
// The most of one cell, in pixels of its 32 x 32, that walls drawn over a thing may hide.
static constexpr int PROOF_COVER_LIMIT = 32 * 32 / 4;

struct ProofFile {
    std::string level;  // the header line and the rows, each ended by "\n"
    int w = 0, h = 0;
    int has_proof = 0;
    unsigned seed = PROOF_SEED;
    std::vector<uint8_t> steps;
    std::string no_proof;  // when there is none: why, e.g. "no proof after the level's rows"
};

// Reads the text of a level file. 0 with *why one line naming the line at fault when it cannot be
// a shared level (not text, a bad header, a row past the limits); a missing proof is no fault.
// A proof that cannot be read leaves the level without one, *no_proof saying why ("name:12: 'Q' is
// not a key"). `name` labels the lines.
int Proof_Parse(const std::string& text, const std::string& name, ProofFile* out, std::string* why);
// The same from a file of at most PROOF_MAX_FILE bytes.
int Proof_Load(const char* path, ProofFile* out, std::string* why);
// The text of a level file: the level's text (ending in a line end), then the proof when `steps` is
// not empty.
std::string Proof_Format(const std::string& level, const std::vector<uint8_t>& steps, unsigned seed);

// "#play=" and the file's bytes in URL-safe base64 without padding: the browser page plays it.
std::string Proof_LinkFragment(const std::string& file);

// ---- the headless run ----
// Opens the window offscreen with dummy audio (unless the environment names others) and loads the
// catalogue; `quiet` hides what the engine prints meanwhile. 0 with a line when there is no window.
int Proof_OpenHeadless(int quiet);
// Progress and view as a new game sets them, every key up, srand(seed).
void Proof_Reset(unsigned seed);
// One logic step of the world with the given LevelKey bits held.
void Proof_Step(unsigned keys);
LevelOutcome Proof_Outcome();
// What counts as winning: the exit, the end point (the campaign's last level), or either.
enum ProofGoal { ProofGoal_Exit, ProofGoal_End, ProofGoal_Either };
// An exit or the end point reached: 1 when it is the goal, else *why says which ending it was.
int Proof_Won(LevelOutcome outcome, ProofGoal goal, std::string* why);
// Plays `steps` on the level just built. 1 when they reach the goal, else *why: "died at step 412",
// "ran out of steps after 529", or the wrong ending.
int Proof_Replay(const std::vector<uint8_t>& steps, ProofGoal goal, std::string* why);
// Builds the file's level (srand of its seed) and plays its proof: 1 when it wins, else *why
// ("no proof ...", "no save point 1 to start on", a death, out of steps). The progress is put back;
// the world holds the played level.
int Proof_Verify(const ProofFile& file, std::string* why);

// ---- the level as built ----
// The live entities of a type (GameEnts' EntityType), or all of them for -1, in registry order.
std::vector<Entity*> Proof_Entities(int type);
Entity* Proof_Player();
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
