// StepKeys: the game played from a file of held keys a logic step instead of the keyboard and the
// clock (`--keys FILE`), for the whole-program tests and for showing a run again. While the file
// lasts every frame runs exactly one step, as fast as the machine draws, and the frame loop takes
// the file's keys in place of the real ones; lines in it write the frame just drawn or the step
// count at that point, and `--sound FILE` writes what the mixer plays in each step. When the file
// ends the game goes on with the real keys and clock. The format is in docs/formats.md (Key files).
// Main thread only.
#ifndef STEPKEYS_H
#define STEPKEYS_H

#include <SDL.h>

// Takes `--keys FILE` ("-" for standard input) and `--sound FILE` out of argv, wherever they stand,
// so that the other arguments keep their places. 0, with a line saying why, when one is given
// without its file or the file cannot be opened.
int StepKeys_Options(int* argc, char** argv);

// 1 while a key file drives the game.
int StepKeys_Running();
// 1 while the key with this SDL code is held in the step being played.
int StepKeys_Down(int sym);

// The most keys that may go down in one step.
static constexpr int STEPKEYS_MAX_PRESSES = 16;
// The frame loop's first call in a frame: moves on to the next step and fills `presses` with a
// key-down event for each key that went down in it (Alt, Ctrl and Shift held give their
// modifiers). The number of events, or -1 when no key file drives the game.
int StepKeys_BeginFrame(SDL_Event* presses);
// The frame loop's last call in a frame, once it is drawn: the step's sound, then the lines that
// follow the step in the file, up to the next step's keys.
void StepKeys_EndFrame();

#endif
