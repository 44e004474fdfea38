// Input: eight logical keys with a three-state status, and a walking direction from the mouse or
// the arrow keys. Polled: the frame loop calls Input_Frame before every logic step, and the logic of
// that step reads the statuses. Which keyboard keys make a logical key is handed in by the game
// (Input_SetBinding, from its settings); the defaults are the fixed keys named in InputKey.h. Main
// thread only.
#ifndef INPUT_H
#define INPUT_H

#include "InputKey.h"

int Input_Init();
void Input_Frame();
// Every key reads as up from now until it is let go: a key that ended something (a demonstration)
// does not go on to act in what comes back.
void Input_HoldOff();
// 1 while the key with this SDL code is down: on the keyboard, or in the step a key file plays.
int Input_KeyHeld(int sym);
// A key file in place of the keyboard (StepKeys hands itself in): while `running` says so, the held
// keys come from `down`, and neither the pad nor the mouse buttons are read.
void Input_SetScript(int (*running)(), int (*down)(int sym));
void Input_SetKey(InputKey key, int status);
InputKeyStatus Input_GetKey(InputKey key);
// A key as a menu reads it: its bound keys, and also its own fixed key (the arrows for the four
// directions, Return and keypad Enter for Continue) unless that key is bound to another action, so
// a player who moved the walking keys still finds the menus where they were.
InputKeyStatus Input_GetMenuKey(InputKey key);
int Input_AnyKey();
int Input_GetDir(float* dir);

// ---- the kind of input used last, so the hints name the player's own buttons ----
enum InputKind { InputKind_Keyboard, InputKind_Gamepad, InputKind_Touch };
InputKind Input_LastKind();
void Input_SetLastKind(InputKind kind);

// ---- bindings: which SDL key codes (SDLK_...) make a logical key ----
static constexpr int INPUT_MAX_BINDING = 4;
// Replaces the keys of `key` with the n (at most INPUT_MAX_BINDING) codes given; n = 0 restores the
// default keys. Returns the number of keys kept.
int Input_SetBinding(InputKey key, const int* syms, int n);
// The keys of `key` now; returns their number.
int Input_GetBinding(InputKey key, int* syms);
// The lower-case name SDL gives a key code ("up", "space", "left shift"), and back; 0 if no key
// has that name. Valid once the window is open.
const char* Input_KeyName(int sym);
int Input_KeyByName(const char* name);

// ---- raw keys, for screens that take any key (rebinding, stopping a demonstration) ----
// The frame loop hands in every key-down event; the next step sees them.
void Input_KeyEvent(int sym);
// 1 in the step that follows a key-down event of this code.
int Input_SymPressed(int sym);
// The code of the first key that went down since the step before, or 0; the frame loop's own keys
// (Escape, F11 fullscreen, F12 screenshot) are never reported here.
int Input_NewSym();

// The direction rule on given mouse and key state; Input_GetDir feeds it the live state.
int Input_DirFrom(unsigned mouse_buttons, int mx, int my, float* dir);

#endif
