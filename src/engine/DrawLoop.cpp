#include "DrawLoop.h"

#include <SDL.h>

#include "Audio.h"
#include "Draw.h"
#include "Gamepad.h"
#include "Input.h"
#include "Platform.h"
#include "StepKeys.h"
#include "Time.h"

// After a stall the game slows down instead of racing: the real time owed is capped.
static constexpr int64_t DRAWLOOP_ACC_CAP = 50000;

static void (*_event_hook)(const SDL_Event* event) = nullptr;
static int _speed = 100;  // percent of the rate Draw_Init was given

void Draw_SetEventHook(void (*hook)(const SDL_Event* event)) { _event_hook = hook; }

// A key-down event, from the keyboard or a key file: 1 for Escape. F11 and Alt+Return switch between
// the window and fullscreen.
static int DrawLoop_Key(const SDL_Event& event) {
    SDLKey sym = event.key.keysym.sym;
    Input_KeyEvent(sym);
    int alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) Draw_ToggleFullscreen();
    return sym == SDLK_ESCAPE;
}

// Drains the event queue; returns 1 when the window asked to close or Escape went down. While a key
// file plays, only a close request counts: the file's keys come instead (`scripted`, its key-downs).
static int DrawLoop_PollQuit(const SDL_Event* scripted, int n_scripted) {
    int quit = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) quit = 1;
        if (n_scripted >= 0) continue;
        if (_event_hook) _event_hook(&event);
        if (event.type == SDL_KEYDOWN && DrawLoop_Key(event)) quit = 1;
    }
    for (int i = 0; i < n_scripted; i++) {
        if (_event_hook) _event_hook(&scripted[i]);
        if (DrawLoop_Key(scripted[i])) quit = 1;
    }
    return quit;
}

void Draw_SetSpeed(int percent) { _speed = percent < 1 ? 1 : percent > 100 ? 100 : percent; }

int Draw_Speed() { return _speed; }

void Draw_LoopSteps(int64_t* acc, int* done, int64_t elapsed, int (*proc)()) {
    int64_t period = _t_frame * 100 / _speed;
    int64_t cap = DRAWLOOP_ACC_CAP * 100 / _speed;  // as many steps owed at most as at full speed
    *acc += elapsed;
    if (*acc > cap) *acc = cap;
    if (!proc) return;
    while (*acc > period && !*done) {
        Input_Frame();
        // M works on every screen: the mixer goes on, only the output falls silent.
        if (Input_GetKey(InputKey_Mute) == InputKey_Pressed) Audio_SetMute(!Audio_Muted());
        if (!proc()) *done = 1;
        *acc -= period;
    }
}

void Draw_MutedSign() {
    int x = _width - 34, y = _height - 26;
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.55f);
    Draw_FillRect(x - 4, y - 4, 30, 22);
    Draw_SetColor(0.85f, 0.85f, 0.85f, 1.0f);
    Draw_FillRect(x, y + 4, 4, 6);                                                  // the magnet
    for (int k = 0; k < 5; k++) Draw_FillRect(x + 4 + k, y + 4 - k, 1, 6 + 2 * k);  // the cone
    Draw_SetColor(1.0f, 0.3f, 0.25f, 1.0f);
    for (int k = 0; k < 8; k++) {
        Draw_FillRect(x + 12 + k, y + 3 + k, 2, 2);
        Draw_FillRect(x + 19 - k, y + 3 + k, 2, 2);
    }
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void Draw_Loop(int (*proc)(), void (*draw)()) {
    int done = 0;
    int64_t acc = 0;
    while (!done) {
        int64_t time = Time_GetTime();
        SDL_GL_SwapBuffers();
        SDL_Event presses[STEPKEYS_MAX_PRESSES];
        int scripted = StepKeys_BeginFrame(presses);
        if (DrawLoop_PollQuit(presses, scripted)) done = 1;
        if (Gamepad_Frame() && scripted < 0) done = 1;  // its east button acts as Escape
        if (Platform_QuitRequested()) done = 1;
        if (Input_KeyHeld(SDLK_F12)) Draw_SaveScreenshoot("shot.bmp");
        Audio_Frame();
        int64_t time2 = Time_GetTime();
        if (scripted >= 0) acc = 0;  // a key file's frame plays one step, whatever the clock says
        Draw_LoopSteps(&acc, &done, scripted >= 0 ? _t_frame * 100 / _speed + 1 : time2 - time, proc);
        time = time2;
        draw();
        if (Audio_Muted()) Draw_MutedSign();
        Draw_Flush();  // the browser shows the canvas once we yield, before the next swap
        StepKeys_EndFrame();
        Time_Pause(0);
        acc += Time_GetTime() - time;
    }
}
