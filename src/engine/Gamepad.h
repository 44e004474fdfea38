// Gamepad: the first pad SDL finds, read through the SDL 1.2 joystick API once a frame. The d-pad
// and the left stick walk, the south button is Space, the east button Escape, Start is Return, the
// west button R and the left shoulder Backspace. Input merges the pad into its logical keys; the
// frame loop takes the east button as Escape. Main thread only.
#ifndef GAMEPAD_H
#define GAMEPAD_H

#include "InputKey.h"

// What one read of a pad gives: the first hat, the left stick and a bit per button.
struct GamepadState {
    int hat;  // SDL_HAT_* bits
    int axis_x, axis_y;
    unsigned buttons;  // bit i: button i is down
};

// How the pad's buttons are numbered: through SDL's controller layer (the same for every known
// pad), as the raw joystick reports them (the common Linux order of an Xbox-style pad), or as a web
// browser's Gamepad API gives them in its standard mapping.
enum GamepadLayout { GamepadLayout_Controller, GamepadLayout_Raw, GamepadLayout_Browser };

static constexpr int GAMEPAD_DEAD_ZONE = 10000;  // of 32767: a resting stick never walks

void Gamepad_Init();
// Reads the pad (looking for one now and then while none is open); returns 1 in the frame in
// which the button that acts as Escape went down.
int Gamepad_Frame();
// 1 once after a read in which a button or a direction of the pad went down, then 0 until the next.
int Gamepad_TakePress();
// Whether the pad held the logical key at the last read.
int Gamepad_KeyDown(InputKey key);

// The mapping on its own: fills down[InputKey_Max] from a state; returns 1 when it holds Escape.
int Gamepad_Map(const GamepadState* s, GamepadLayout layout, int* down);

#endif
