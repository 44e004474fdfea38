// Proof: a level and the run that wins it, in one file, and the headless check of that run. A level
// file is the level as the builder reads it (the header and its rows), then, after the last row, an
// optional proof: a line "# proof seed N" and the keys of every step in the replay format. The
// builder stops after the header's rows, so a file with a proof still opens as a plain level. The
// check builds the level as a new game does, with srand(N), and plays the keys open-loop on the real
// world loop; it passes when the player reaches an exit or the end point. Shared files are untrusted:
// everything here is bounded by the limits below and answers a bad file with one line. The
// structural checks of a built level are LevelChecks'.
#ifndef PROOF_H
#define PROOF_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Entity.h"
#include "Input.h"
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

struct ProofFile {
    std::string level;  // the header line and the rows, each ended by "\n"
    int w = 0, h = 0;
    int has_proof = 0;
    unsigned seed = PROOF_SEED;
    std::vector<uint8_t> steps;
    std::string no_proof;  // when there is none: why, e.g. "no proof after the level's rows"
    uint64_t hash = 0;     // of the file's bytes, with `size`: what a check is remembered by
    size_t size = 0;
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
// Builds the file's level (srand of its seed) and plays its proof within PROOF_BUDGET: 1 when it
// wins, else *why ("no proof ...", "no save point 1 to start on", a death, out of steps, too heavy to
// check). The progress is put back; the world holds the played level.
int Proof_Verify(const ProofFile& file, std::string* why);

// ---- the budget of a proof the player did not make ----
// A step costs about the same for every cell of the room, so a check's work is counted in
// cell-steps: the room's width times its height, for every step played. The largest proof of the
// campaign (level 23: 26 x 14 cells, 1690 steps) costs 615 160; the budget is 32 times that,
// rounded: a room of the campaign's size may be proven by a quarter of an hour of play, a 64 x 64
// room by 81 s. Past it, or past the time, the level is "too heavy to check" and plays unproven.
static constexpr long PROOF_BUDGET_WORK = 20000000;
static constexpr long PROOF_BUDGET_MS = 10000;
struct ProofBudget {
    long work;  // cell-steps; 0: no bound (the player's own run)
    long ms;    // the time spent playing it; 0: no bound
};
static constexpr ProofBudget PROOF_BUDGET = {PROOF_BUDGET_WORK, PROOF_BUDGET_MS};
static constexpr ProofBudget PROOF_NO_BUDGET = {0, 0};
static constexpr char PROOF_TOO_HEAVY[] = "too heavy to check";

enum ProofVerdict { ProofVerdict_Fail, ProofVerdict_Pass, ProofVerdict_Heavy, ProofVerdict_Stopped };

// A check played a slice at a time, so that a screen draws between slices. Between slices the
// game's progress and keys are its own; the run keeps the proof's.
struct ProofRun {
    ProofFile file;
    ProofBudget budget = PROOF_NO_BUDGET;
    size_t step = 0;
    long work = 0;         // cell-steps spent
    int64_t spent = 0;     // microseconds spent playing
    int progress[3] = {};  // the proof's game_level, game_level_point and game_level_reset
    InputKeyStatus keys[InputKey_Max] = {};
    int running = 0;
    ProofVerdict verdict = ProofVerdict_Fail;
    std::string why;
};
// Builds the file's level and readies its proof. 0 when it is decided already (no proof, no start):
// run->verdict and run->why say how.
int Proof_Begin(ProofRun* run, const ProofFile& file, const ProofBudget& budget);
// Plays for about `slice_ms` (all of it for 0): 1 while the run goes on, 0 once decided. Ctrl+C,
// SIGTERM and SIGHUP end it at the next step as ProofVerdict_Stopped.
int Proof_Continue(ProofRun* run, long slice_ms);
// How far it is, from 0 to 1: the steps played of those the budget or the proof allows.
double Proof_Progress(const ProofRun& run);
// The whole check at once: the verdict, with *why as Proof_Verify says it.
ProofVerdict Proof_Check(const ProofFile& file, const ProofBudget& budget, std::string* why);
// A check's verdict remembered for the file's bytes (its hash and size), for the rest of the run: a
// file seen again is not played again. A stopped check is not remembered.
void Proof_Remember(const ProofFile& file, ProofVerdict verdict, const std::string& why);
// 1 with the verdict and *why of a file with these bytes checked before, else 0.
int Proof_Remembered(const ProofFile& file, ProofVerdict* verdict, std::string* why);

// ---- the level as built ----
// The live entities of a type (GameEnts' EntityType), or all of them for -1, in registry order.
std::vector<Entity*> Proof_Entities(int type);
Entity* Proof_Player();

#endif
