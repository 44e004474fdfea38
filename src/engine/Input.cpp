#include "Input.h"

#include <SDL.h>
#include <cmath>

#include "Draw.h"
#include "Gamepad.h"
#include "Platform.h"

static InputKeyStatus _keys[InputKey_Max];
static int _alt_return = 0;  // Return went down with Alt held: the fullscreen key until released

static const int _key_syms[InputKey_Max] = {SDLK_z,    SDLK_x,     SDLK_UP,       SDLK_DOWN,
                                            SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE,    SDLK_RETURN,
                                            SDLK_r,    SDLK_m,     SDLK_BACKSPACE};
// A second key for some: W A S D walk like the arrows; keypad Enter is Return.
static const int _key_syms2[InputKey_Max] = {0, 0, SDLK_w, SDLK_s, SDLK_a, SDLK_d, 0, SDLK_KP_ENTER, 0, 0, 0};

int Input_Init() {
    Gamepad_Init();
    for (int i = 0; i < InputKey_Max; i++) _keys[i] = InputKey_Released;
    return 1;
}

void Input_Frame() {
    // Alt+Return is the fullscreen key: it must not also start or continue the game, even when
    // Alt is let go first.
    int enter = Platform_KeyDown(SDLK_RETURN) || Platform_KeyDown(SDLK_KP_ENTER);
    int alt = Platform_KeyDown(SDLK_LALT) || Platform_KeyDown(SDLK_RALT);
    if (!enter) _alt_return = 0;
    if (enter && alt && _keys[InputKey_Continue] == InputKey_Released) _alt_return = 1;
    for (int i = 0; i < InputKey_Max; i++) {
        int down = Platform_KeyDown(_key_syms[i]) || (_key_syms2[i] && Platform_KeyDown(_key_syms2[i]));
        if (i == InputKey_Continue && _alt_return) down = 0;
        down = down || Gamepad_KeyDown(static_cast<InputKey>(i));
        Input_SetKey(static_cast<InputKey>(i), down);
    }
}

void Input_SetKey(InputKey key, int status) {
    if (!status) {
        _keys[key] = InputKey_Released;
    } else {
        _keys[key] = _keys[key] == InputKey_Released ? InputKey_Pressed : InputKey_Holded;
    }
}

InputKeyStatus Input_GetKey(InputKey key) { return _keys[key]; }

int Input_AnyKey() {
    for (int i = 0; i <= InputKey_Continue; i++) {
        if (_keys[i] == InputKey_Pressed) return 1;
    }
    return 0;
}

static int Input_Normalize(float* dir) {
    float q = dir[0] * dir[0] + dir[1] * dir[1];
    if (!(q > 0.0f)) {
        dir[0] = dir[1] = 0.0f;
        return 0;
    }
    float inv = 1.0f / std::sqrt(q);
    dir[0] *= inv;
    dir[1] *= inv;
    return 1;
}

int Input_DirFrom(unsigned mouse_buttons, int mx, int my, float* dir) {
    if (mouse_buttons & 0xFF) {
        dir[0] = static_cast<float>(mx - _width / 2);
        dir[1] = static_cast<float>(my - _height / 2.0);
        return Input_Normalize(dir);
    }
    dir[0] = dir[1] = 0.0f;
    if (_keys[InputKey_Up] != InputKey_Released) dir[1] -= 1.0f;
    if (_keys[InputKey_Down] != InputKey_Released) dir[1] += 1.0f;
    if (_keys[InputKey_Left] != InputKey_Released) dir[0] -= 1.0f;
    if (_keys[InputKey_Right] != InputKey_Released) dir[0] += 1.0f;
    return Input_Normalize(dir);
}

int Input_GetDir(float* dir) {
    int mx = 0, my = 0;
    Uint8 buttons = SDL_GetMouseState(&mx, &my);
    Draw_WindowToScreen(&mx, &my);
    return Input_DirFrom(buttons, mx, my, dir);
}
