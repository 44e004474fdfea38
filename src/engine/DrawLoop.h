// DrawLoop: the fixed-step frame loop every screen of the game lives in, and the keys that work on
// every screen: Escape and a close request end the loop, F11 and Alt+Return switch to fullscreen and
// back, F12 writes "shot.bmp", M mutes the sound (a small sign in the bottom-right corner shows it
// until M is pressed again). Each frame it runs the logic steps the real time pays for (Input_Frame
// before each) and draws once. The screens and the world loop hand it their pair of functions; main
// thread only.
#ifndef DRAWLOOP_H
#define DRAWLOOP_H

#include <SDL.h>

#include <cstdint>

// Runs until proc returns 0, Escape or the gamepad's east button is pressed, or the window or the
// platform asks to close. `proc` may be null; `draw` must be given.
void Draw_Loop(int (*proc)(), void (*draw)());

// A screen that reads the mouse and typed text (the level editor) sees every event the loop drains,
// before the loop looks at it; null for none.
void Draw_SetEventHook(void (*hook)(const SDL_Event* event));

// The crossed-out speaker the loop draws over each frame while the sound is muted.
void Draw_MutedSign();

// A slower game: the logic steps come at `percent` (1 to 100) of the rate Draw_Init was given, each
// step the same as at full speed; only the clock that pays for them changes. 100 until set.
void Draw_SetSpeed(int percent);
int Draw_Speed();

// The loop's step accounting: adds `elapsed` to the accumulator, caps it, and runs the logic steps
// it pays for (Input_Frame before each). Sets *done when proc returns 0. Draw_Loop uses it once a
// frame; tests drive it without real time.
void Draw_LoopSteps(int64_t* acc, int* done, int64_t elapsed, int (*proc)());

#endif
