// Input: eight logical keys with a three-state status, and a walking direction from the mouse or
// the arrow keys. Polled: the frame loop calls Input_Frame before every logic step, and the logic of
// that step reads the statuses. Main thread only.
#ifndef INPUT_H
#define INPUT_H

enum InputKey {
    InputKey_Action1,  // Z
    InputKey_Action2,  // X
    InputKey_Up,
    InputKey_Down,
    InputKey_Left,
    InputKey_Right,
    InputKey_Jump,      // Space
    InputKey_Continue,  // Return or keypad Enter
    // Comfort keys beside the eight above; "any key" after a death or an exit means those eight only.
    InputKey_Restart,  // R
    InputKey_Mute,     // M
    InputKey_Rewind,   // Backspace
    InputKey_Max
};

enum InputKeyStatus {
    InputKey_Released,
    InputKey_Pressed,  // only in the first step in which the key is seen down
    InputKey_Holded
};

int Input_Init();
void Input_Frame();
void Input_SetKey(InputKey key, int status);
InputKeyStatus Input_GetKey(InputKey key);
int Input_AnyKey();
int Input_GetDir(float* dir);

// The direction rule on given mouse and key state; Input_GetDir feeds it the live state.
int Input_DirFrom(unsigned mouse_buttons, int mx, int my, float* dir);

#endif
