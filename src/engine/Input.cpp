#include "Input.h"

#include <SDL.h>
#include <cmath>
#include <cstring>

#include "Draw.h"
#include "Gamepad.h"
#include "Platform.h"

static InputKeyStatus _keys[InputKey_Max];
static int _alt_return = 0;  // Return went down with Alt held: the fullscreen key until released
static int _bound[InputKey_Max][INPUT_MAX_BINDING];
static int _n_bound[InputKey_Max];
// Key-down events of the frame loop, taken by the next step (so a press between two steps counts once).
static constexpr int INPUT_MAX_EVENTS = 16;
static int _events[INPUT_MAX_EVENTS], _n_events = 0;
static int _step_syms[INPUT_MAX_EVENTS], _n_step_syms = 0;
static int _held_off[InputKey_Max];              // down when Input_HoldOff was called: up until let go
static InputKeyStatus _menu_keys[InputKey_Max];  // the keys as menus read them (Input_GetMenuKey)
static InputKind _last_kind = InputKind_Keyboard;
// A key file that holds the keys while it plays (Input_SetScript).
static int (*_script_running)() = nullptr;
static int (*_script_down)(int sym) = nullptr;

static const int _key_syms[InputKey_Max] = {SDLK_z,    SDLK_x,     SDLK_UP,        SDLK_DOWN,
                                            SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE,     SDLK_RETURN,
                                            SDLK_r,    SDLK_m,     SDLK_BACKSPACE, SDLK_p};
// A second key for some: W A S D walk like the arrows; keypad Enter is Return.
static const int _key_syms2[InputKey_Max] = {0, 0, SDLK_w, SDLK_s, SDLK_a, SDLK_d, 0, SDLK_KP_ENTER,
                                             0, 0, 0,      0};

// ---- bindings ----

static void Input_DefaultBinding(int key) {
    _n_bound[key] = 0;
    _bound[key][_n_bound[key]++] = _key_syms[key];
    if (_key_syms2[key]) _bound[key][_n_bound[key]++] = _key_syms2[key];
}

// Codes of 0 or less are skipped and do not use up a place. If none remain the defaults come back,
// so a logical key is never left without a keyboard key: {0, 0} acts like n = 0.
int Input_SetBinding(InputKey key, const int* syms, int n) {
    if (n <= 0) {
        Input_DefaultBinding(key);
        return _n_bound[key];
    }
    _n_bound[key] = 0;
    for (int i = 0; i < n && _n_bound[key] < INPUT_MAX_BINDING; i++) {
        if (syms[i] > 0) _bound[key][_n_bound[key]++] = syms[i];
    }
    if (!_n_bound[key]) Input_DefaultBinding(key);
    return _n_bound[key];
}

// Nothing limits the copy to the caller's array, so syms needs room for INPUT_MAX_BINDING codes.
int Input_GetBinding(InputKey key, int* syms) {
    for (int i = 0; i < _n_bound[key]; i++) syms[i] = _bound[key][i];
    return _n_bound[key];
}

const char* Input_KeyName(int sym) {
    const char* n = sym > 0 ? SDL_GetKeyName(static_cast<SDLKey>(sym)) : nullptr;
    return n && *n ? n : "unknown key";
}

static int Input_NameIs(int sym, const char* name) {
    const char* n = SDL_GetKeyName(static_cast<SDLKey>(sym));
    // SDL gives the name "unknown key" to codes it has no name for, so that name must match
    // nothing.
    return n && strcmp(n, name) == 0 && strcmp(n, "unknown key") != 0;
}

int Input_KeyByName(const char* name) {
    for (int sym = 1; sym < 512; sym++) {
        if (Input_NameIs(sym, name)) return sym;
    }
#ifdef SDLK_SCANCODE_MASK
    // A browser's SDL numbers the arrows, F keys and keypad after their scancodes.
    for (int code = 0; code < 512; code++) {
        if (Input_NameIs(code | SDLK_SCANCODE_MASK, name)) return code | SDLK_SCANCODE_MASK;
    }
#endif
    return 0;
}

// ---- raw keys ----

void Input_KeyEvent(int sym) {
    if (_n_events < INPUT_MAX_EVENTS) _events[_n_events++] = sym;
    // The touch controls send key events too; only a key of its own is the keyboard.
    if (!Platform_TouchDown(sym)) _last_kind = InputKind_Keyboard;
}

InputKind Input_LastKind() { return _last_kind; }

void Input_SetLastKind(InputKind kind) { _last_kind = kind; }

static int Input_LoopKey(int sym) { return sym == SDLK_ESCAPE || sym == SDLK_F11 || sym == SDLK_F12; }

// The key-down events since the last step become this step's new keys.
static void Input_TakeEvents() {
    // Replaces the list even when no event came, so a press is visible for one step only.
    _n_step_syms = _n_events;
    for (int i = 0; i < _n_events; i++) _step_syms[i] = _events[i];
    _n_events = 0;
}

int Input_SymPressed(int sym) {
    for (int i = 0; i < _n_step_syms; i++) {
        if (_step_syms[i] == sym) return 1;
    }
    return 0;
}

int Input_NewSym() {
    for (int i = 0; i < _n_step_syms; i++) {
        if (!Input_LoopKey(_step_syms[i])) return _step_syms[i];
    }
    return 0;
}

// ---- logical keys ----

void Input_SetScript(int (*running)(), int (*down)(int sym)) {
    _script_running = running;
    _script_down = down;
}

static int Input_Scripted() { return _script_running && _script_running(); }

int Input_KeyHeld(int sym) { return Input_Scripted() ? _script_down(sym) : Platform_KeyDown(sym); }

static InputKeyStatus Input_Next(InputKeyStatus was, int down) {
    if (!down) return InputKey_Released;
    return was == InputKey_Released ? InputKey_Pressed : InputKey_Holded;
}

// The arrows and Return, for the menus: held, and not bound to an action other than their own.
static int Input_FixedKeyHeld(int key) {
    if (key < InputKey_Up || (key > InputKey_Right && key != InputKey_Continue)) return 0;
    const int syms[2] = {_key_syms[key], _key_syms2[key]};
    for (int s = 0; s < (key == InputKey_Continue ? 2 : 1); s++) {
        int other = 0;
        for (int i = 0; i < InputKey_Max; i++) {
            for (int k = 0; k < _n_bound[i]; k++) other = other || (i != key && _bound[i][k] == syms[s]);
        }
        if (!other && Input_KeyHeld(syms[s])) return 1;
    }
    return 0;
}

int Input_Init() {
    Gamepad_Init();
    for (int i = 0; i < InputKey_Max; i++) {
        _keys[i] = _menu_keys[i] = InputKey_Released;
        if (!_n_bound[i]) Input_DefaultBinding(i);
    }
    return 1;
}

void Input_Frame() {
    // Alt+Return is the fullscreen key: it must not also start or continue the game, even when
    // Alt is let go first.
    int enter = Input_KeyHeld(SDLK_RETURN) || Input_KeyHeld(SDLK_KP_ENTER);
    int alt = Input_KeyHeld(SDLK_LALT) || Input_KeyHeld(SDLK_RALT);
    if (!enter) _alt_return = 0;
    if (enter && alt && _keys[InputKey_Continue] == InputKey_Released) _alt_return = 1;
    Input_TakeEvents();
    for (int i = 0; i < InputKey_Max; i++) {
        if (!_n_bound[i]) Input_DefaultBinding(i);
        int down = 0;
        for (int k = 0; k < _n_bound[i]; k++) down = down || Input_KeyHeld(_bound[i][k]);
        if (i == InputKey_Continue && _alt_return) down = 0;
        down = down || (!Input_Scripted() && Gamepad_KeyDown(static_cast<InputKey>(i)));
        int menu = down || (!(i == InputKey_Continue && _alt_return) && Input_FixedKeyHeld(i));
        if (!menu) _held_off[i] = 0;
        InputKeyStatus as_menu = Input_Next(_menu_keys[i], menu && !_held_off[i]);
        Input_SetKey(static_cast<InputKey>(i), down && !_held_off[i]);
        _menu_keys[i] = as_menu;
    }
    if (!Input_Scripted() && Gamepad_TakePress()) _last_kind = InputKind_Gamepad;
}

void Input_HoldOff() {
    for (int i = 0; i < InputKey_Max; i++) {
        _held_off[i] = 1;
        Input_SetKey(static_cast<InputKey>(i), 0);
    }
    _n_step_syms = 0;
}

// A key set from outside (a test, a replay) is the same key to the menus.
void Input_SetKey(InputKey key, int status) {
    _keys[key] = Input_Next(_keys[key], status);
    _menu_keys[key] = Input_Next(_menu_keys[key], status);
}

InputKeyStatus Input_GetKey(InputKey key) { return _keys[key]; }

InputKeyStatus Input_GetMenuKey(InputKey key) { return _menu_keys[key]; }

int Input_AnyKey() {
    // Relies on the enum's order: keys declared after InputKey_Continue do not count.
    for (int i = 0; i <= InputKey_Continue; i++) {
        if (_keys[i] == InputKey_Pressed) return 1;
    }
    return 0;
}

// Scales dir to length 1 and returns 1, or zeroes it and returns 0 when it has no length. (3, 4)
// has q = 25 and becomes (0.6, 0.8).
static int Input_Normalize(float* dir) {
    float q = dir[0] * dir[0] + dir[1] * dir[1];
    // Written as a negation so that NaN also ends up as no direction.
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
    // A held mouse button takes precedence over the keys, even when the pointer is at the centre
    // and gives no direction.
    if (mouse_buttons & 0xFF) {
        dir[0] = static_cast<float>(mx - _width / 2);
        dir[1] = static_cast<float>(my - _height / 2.0);
        return Input_Normalize(dir);
    }
    dir[0] = dir[1] = 0.0f;
    // Opposite keys cancel out. Right and Down give (1, 1), normalized to about (0.71, 0.71), so
    // diagonals are no longer than straight directions.
    if (_keys[InputKey_Up] != InputKey_Released) dir[1] -= 1.0f;
    if (_keys[InputKey_Down] != InputKey_Released) dir[1] += 1.0f;
    if (_keys[InputKey_Left] != InputKey_Released) dir[0] -= 1.0f;
    if (_keys[InputKey_Right] != InputKey_Released) dir[0] += 1.0f;
    return Input_Normalize(dir);
}

int Input_GetDir(float* dir) {
    int mx = 0, my = 0;
    Uint8 buttons = SDL_GetMouseState(&mx, &my);
    if (Input_Scripted()) buttons = 0;  // a key file walks alone
    Draw_WindowToScreen(&mx, &my);
    return Input_DirFrom(buttons, mx, my, dir);
}
