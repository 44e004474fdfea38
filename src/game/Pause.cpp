#include "Pause.h"

#include "Gamepad.h"
#include "Input.h"
#include "Progress.h"

static int _paused = 0;
static int _pad_start = 0;  // the pad's Start (which is also Continue) as of the last step

int Pause_Update(int key_pressed, int pad_start_down) {
    int pad = pad_start_down && !_pad_start;
    _pad_start = pad_start_down;
    // Only while playing: after a death or an exit Start is the pad's "any key".
    if ((key_pressed || pad) && (_paused || game_level_reset == GameReset_Playing)) _paused = !_paused;
    return _paused;
}

int Pause_Step() {
    return Pause_Update(Input_GetKey(InputKey_Pause) == InputKey_Pressed, Gamepad_KeyDown(InputKey_Continue));
}

int Pause_Active() { return _paused; }

void Pause_Clear() { _paused = 0; }
