// Proof: a level's proof, the keys held in each logic step that play it from its start to its exit,
// as the level tools record them and data/proofs/level_NN.txt ships them. Text of runs, one line
// "<count> <keys>", the keys as letters U D L R Z X J C (Up, Down, Left, Right, Z, X, Space, Return)
// in any order or "-" for none; '#' starts a comment; blank lines are ignored. A step's keys are a
// bit per InputKey (bit k is InputKey k). The game plays them as the solution (H); the level tools
// (tools/levels/Replay) and the editor read them through here. Main thread only.
#ifndef PROOF_H
#define PROOF_H

#include <cstddef>
#include <cstdint>

// A run longer than this is a typo, not a proof (it is about 4.6 hours of play).
static constexpr long PROOF_MAX_RUN = 1000000;
// So is a whole proof longer than that; the cap keeps a hostile file from exhausting memory.
static constexpr long PROOF_MAX_STEPS = PROOF_MAX_RUN;
// Proofs are a few kB; a file larger than this is not one.
static constexpr size_t PROOF_MAX_FILE = 16 << 20;

// Parses `len` bytes of proof text into *steps (malloc'ed, free() it; null when empty) and *n.
// On failure returns 0 with `err` saying "name:line: what"; *steps is then null.
int Proof_Parse(const char* text, size_t len, const char* name, uint8_t** steps, long* n, char* err,
                size_t errsize);
// Reads and parses a file; on failure `err` names the file.
int Proof_Load(const char* path, uint8_t** steps, long* n, char* err, size_t errsize);
// The shipped proof of a campaign level: "data/proofs/level_NN.txt".
void Proof_FileName(char* buf, int size, int level);

// The letters of a key set ("-" for none), in the order U D L R Z X J C; `out` holds 9 bytes.
void Proof_KeyNames(unsigned keys, char* out);

#endif
