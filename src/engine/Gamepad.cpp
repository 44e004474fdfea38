/*
 * Turns one SDL joystick into logical key states. Gamepad_Frame samples the hat, the first two
 * axes and up to 32 buttons, has Gamepad_Map translate them by the current layout, and compares
 * the outcome with the previous read to find new presses. The results stay in statics, so
 * Gamepad_KeyDown and Gamepad_TakePress answer from the last read without touching SDL.
 */
#include "Gamepad.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "Platform.h"
#include "Time.h"

// A look for a new pad every few seconds: restarting SDL's joystick part costs 2 to 5 ms.
static constexpr int64_t GAMEPAD_RESCAN_US = 3000000;

// Button numbers of one layout. The rows of _layouts are indexed by GamepadLayout's values, so
// both must keep the same order.
struct GamepadButtons {
    int south, east, west, start, shoulder;
    int dpad_up;  // first of four d-pad buttons (up, down, left, right), -1 when the hat has them
};

// SDL_GameControllerButton order, the order Linux gives an Xbox-style pad, and the browser's.
static const GamepadButtons _layouts[3] = {{0, 1, 2, 6, 9, 11}, {0, 1, 2, 7, 4, -1}, {0, 1, 2, 9, 4, 12}};

static SDL_Joystick* _pad = nullptr;
static GamepadLayout _layout = GamepadLayout_Raw;
static int _pad_keys[InputKey_Max];
static int _escape_down = 0;
static int _went_down = 0;  // something went down since Gamepad_TakePress last looked
static int64_t _next_scan = 0;

// The range check comes before the shift: -1 reads as up, and a shift by 32 or more would be
// undefined.
static int Gamepad_Bit(unsigned buttons, int i) { return i >= 0 && i < 32 && ((buttons >> i) & 1); }

// Depends on its arguments alone. With the raw layout, buttons 0x80 has bit 7 set, which is Start,
// so InputKey_Continue is down. An axis at exactly 10000 still counts as resting.
int Gamepad_Map(const GamepadState* s, GamepadLayout layout, int* down) {
    const GamepadButtons& b = _layouts[layout];
    for (int i = 0; i < InputKey_Max; i++) down[i] = 0;
    down[InputKey_Up] = (s->hat & SDL_HAT_UP) || s->axis_y < -GAMEPAD_DEAD_ZONE;
    down[InputKey_Down] = (s->hat & SDL_HAT_DOWN) || s->axis_y > GAMEPAD_DEAD_ZONE;
    down[InputKey_Left] = (s->hat & SDL_HAT_LEFT) || s->axis_x < -GAMEPAD_DEAD_ZONE;
    down[InputKey_Right] = (s->hat & SDL_HAT_RIGHT) || s->axis_x > GAMEPAD_DEAD_ZONE;
    // Adds to what the hat and stick gave. The test matters: from -1, the second lookup would read
    // button 0, and the south button would walk down.
    if (b.dpad_up >= 0) {
        down[InputKey_Up] |= Gamepad_Bit(s->buttons, b.dpad_up);
        down[InputKey_Down] |= Gamepad_Bit(s->buttons, b.dpad_up + 1);
        down[InputKey_Left] |= Gamepad_Bit(s->buttons, b.dpad_up + 2);
        down[InputKey_Right] |= Gamepad_Bit(s->buttons, b.dpad_up + 3);
    }
    down[InputKey_Jump] = Gamepad_Bit(s->buttons, b.south);
    down[InputKey_Continue] = Gamepad_Bit(s->buttons, b.start);
    down[InputKey_Restart] = Gamepad_Bit(s->buttons, b.west);
    down[InputKey_Rewind] = Gamepad_Bit(s->buttons, b.shoulder);
    return Gamepad_Bit(s->buttons, b.east);
}

static void Gamepad_Open() {
    // The SDL 1.2 API knows the pads present when its joystick part starts: restart it to see new ones.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // Every early return leaves _pad null, which is what makes Gamepad_Frame try again later.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0 || SDL_NumJoysticks() < 1) return;
    _pad = SDL_JoystickOpen(0);
    if (!_pad) return;
    const char* env = getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
    _layout = env && strcmp(env, "1") == 0 ? GamepadLayout_Controller : GamepadLayout_Raw;
    int known = Platform_GamepadLayout();
    // An answer from the platform, when it has one, overrides the guess from the environment.
    if (known >= 0) _layout = static_cast<GamepadLayout>(known);
    Log_Printf("Gamepad_Init: Using %s.\n", SDL_JoystickName(0) ? SDL_JoystickName(0) : "a gamepad");
}

void Gamepad_Init() {
    memset(_pad_keys, 0, sizeof(_pad_keys));
    _escape_down = _went_down = 0;
    _next_scan = Time_GetTime() + GAMEPAD_RESCAN_US;
    Gamepad_Open();
}

int Gamepad_Frame() {
    if (!_pad) {
        int64_t now = Time_GetTime();
        if (now < _next_scan) return 0;
        // Moved on before the attempt, so a failed one also waits the full interval.
        _next_scan = now + GAMEPAD_RESCAN_US;
        Gamepad_Open();
        if (!_pad) return 0;
    }
    // The getters below return what the last update stored.
    SDL_JoystickUpdate();
    GamepadState s = {0, 0, 0, 0};
    if (SDL_JoystickNumHats(_pad) > 0) s.hat = SDL_JoystickGetHat(_pad, 0);
    if (SDL_JoystickNumAxes(_pad) > 1) {
        s.axis_x = SDL_JoystickGetAxis(_pad, 0);
        s.axis_y = SDL_JoystickGetAxis(_pad, 1);
    }
    int n = SDL_JoystickNumButtons(_pad);
    for (int i = 0; i < n && i < 32; i++) s.buttons |= (SDL_JoystickGetButton(_pad, i) ? 1u : 0u) << i;
    // Copied before Gamepad_Map overwrites the array, or no change could be seen.
    int was[InputKey_Max];
    memcpy(was, _pad_keys, sizeof(was));
    int escape = Gamepad_Map(&s, _layout, _pad_keys);
    // Latches until Gamepad_TakePress clears it; a key merely held adds nothing.
    for (int i = 0; i < InputKey_Max; i++) _went_down = _went_down || (_pad_keys[i] && !was[i]);
    int pressed = escape && !_escape_down;
    // Escape has no entry in _pad_keys, so its press is added here.
    _went_down = _went_down || pressed;
    _escape_down = escape;
    return pressed;
}

int Gamepad_KeyDown(InputKey key) { return _pad_keys[key]; }

int Gamepad_TakePress() {
    int went = _went_down;
    _went_down = 0;
    return went;
}
