// Replay: the proof format. A replay is the keys held in each logic step, written
// as runs: one line "<count> <keys>", the keys as letters U D L R Z X J C (Up, Down, Left, Right, Z, X,
// Space, Return) in any order, or "-" for none; '#' starts a comment; blank lines are ignored.
// Read by the game (the proof a shared level carries), verify-levels and the tests; written by the
// editor's test-play and record-replay.
#ifndef REPLAY_H
#define REPLAY_H

#include <cstdint>
#include <string>
#include <vector>

// Key bits of a step, in the order of the game's InputKey: Z X Up Down Left Right Space Return.
enum {
    LevelKey_Z = 1,
    LevelKey_X = 2,
    LevelKey_Up = 4,
    LevelKey_Down = 8,
    LevelKey_Left = 16,
    LevelKey_Right = 32,
    LevelKey_Jump = 64,
    LevelKey_Continue = 128
};

// A run longer than this is a typo, not a proof (it is about 4.6 hours of play).
static constexpr long REPLAY_MAX_RUN = 1000000;
// So is a whole replay longer than that; the cap keeps a hostile file from exhausting memory.
static constexpr long REPLAY_MAX_STEPS = REPLAY_MAX_RUN;
// Replays and routes are a few kB; a file larger than this is not one.
static constexpr size_t REPLAY_MAX_FILE = 16 << 20;

// Parses replay text; `name` only labels the error, "name:line: what". Returns 1 on success.
int Replay_Parse(const std::string& text, const std::string& name, std::vector<uint8_t>* steps,
                 std::string* err);
int Replay_Load(const std::string& path, std::vector<uint8_t>* steps, std::string* err);
// A whole text file, for the replay and route readers; 0 with *err naming the file if unreadable,
// not a regular file or larger than REPLAY_MAX_FILE.
int Replay_ReadText(const std::string& path, std::string* text, std::string* err);

// The runs of `steps` as replay text, after `header` (each of its lines becomes a comment).
std::string Replay_Format(const std::vector<uint8_t>& steps, const std::string& header);
int Replay_Save(const std::string& path, const std::vector<uint8_t>& steps, const std::string& header);

// The words of a line of a replay or a route, its '#' comment cut off.
std::vector<std::string> Replay_Words(std::string line);

// The letters of a key set ("-" for none), in the order U D L R Z X J C.
std::string Replay_KeyNames(unsigned keys);

#endif
