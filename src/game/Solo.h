// Solo: one level played alone in the real game screen, with rewind, R and all, for --play, the
// editor's test-play and the player's own levels. The player's progress is put back afterwards and
// never written meanwhile. A run from save point 1 is recorded, the keys of every step of the
// timeline that survives the rewinds; when it reaches an exit or the end point it is checked again
// headless and, if it replays to the same end, kept as the level's proof.
#ifndef SOLO_H
#define SOLO_H

#include <cstdint>
#include <string>
#include <vector>

struct SoloResult {
    int won = 0;                 // the level was finished
    int proven = 0;              // and the recorded run replays to its end: `proof` holds it
    std::vector<uint8_t> proof;  // played with srand(PROOF_SEED)
    std::string why;             // when won but not proven, or when the level could not start
};

// Plays `level` (a level's text) from save point `point` until Escape or a key after the level is
// done. 0 when the level has no such save point to start on (*why says so).
// `name` is what it plays under (the name band shows it as the level starts, and the lines about it
// name it): its title, else its file's name (GameMap_PlayName).
// `line`, when given, is the level line shown in place of "Level: N.P".
int Solo_Play(const std::string& level, const char* name, int point, SoloResult* out,
              const char* line = nullptr);
static constexpr int SOLO_NAME_LEN = 76;  // characters the name band holds

// build/game --verify FILE: the file's proof played headless within the proofs' budget. Prints one
// line, "FILE PASS (reaches the exit at step 529 (8.8 s))", "FILE FAIL (why)", "FILE TOO HEAVY (too
// heavy to check: ...)" or "FILE STOPPED (...)" after Ctrl+C, SIGTERM or SIGHUP; returns the status.
enum { SOLO_VERIFY_PASS = 0, SOLO_VERIFY_FAIL = 1, SOLO_VERIFY_HEAVY = 3, SOLO_VERIFY_STOPPED = 4 };
int Solo_VerifyMain(const char* path);
// build/game --play FILE, after the window is open: that level alone, then back to the shell.
int Solo_PlayMain(const char* path);

// A level from a link (build/game --link FILE; the browser page's #play=): a screen says whether
// its proof wins, or why not, or that it is too heavy to check, the check played a slice a frame
// while the screen is drawn; Space plays it, proven or not; Escape goes on to the title.
void Solo_LinkMain(const char* path);

#endif
