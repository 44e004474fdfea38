// InputKey: the logical keys and their three states, the words Input and Gamepad share (the pad
// maps its buttons onto the same keys that Input merges). Everything else includes Input.h.
#ifndef INPUTKEY_H
#define INPUTKEY_H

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
    InputKey_Pause,    // P
    InputKey_Max
};

enum InputKeyStatus {
    InputKey_Released,
    InputKey_Pressed,  // only in the first step in which the key is seen down
    InputKey_Holded
};

#endif
