// The browser platform (Emscripten), the Platform interface over the page: the clock from the page's
// timer, the yield through ASYNCIFY at the browser's display frames, the key state of the browser's
// SDL joined by the page's touch controls, quitting (a page is closed, never quit), and the save file
// kept in IndexedDB.
// It replaces src/platform/linux/Platform_linux.cpp, whose clock, signals and blocking frame loop a
// page cannot have. The parts of SDL 1.2 the browser's SDL lacks are in WebSdl.cpp beside it.
#include <SDL.h>
#include <emscripten.h>

#include "Gamepad.h"
#include "Input.h"
#include "Platform.h"

static double _last_frame_ms = 0.0;

// What the page's touch controls hold (web/touch.js), in the order the page numbers them. Mostly
// actions, so a player who rebound their keys in the settings finds the buttons doing the same; the
// keys the game reads as such (Escape, and H, L, O of the game and title screens) are those keys.
struct PlatformTouch {
    InputKey action;  // InputKey_Max: the key `sym` itself
    int sym;
};
static const PlatformTouch _touch[] = {
    {InputKey_Up, 0},       {InputKey_Down, 0},    {InputKey_Left, 0},          {InputKey_Right, 0},
    {InputKey_Jump, 0},     {InputKey_Restart, 0}, {InputKey_Mute, 0},          {InputKey_Rewind, 0},
    {InputKey_Action2, 0},  {InputKey_Pause, 0},   {InputKey_Max, SDLK_ESCAPE}, {InputKey_Max, SDLK_h},
    {InputKey_Max, SDLK_l}, {InputKey_Max, SDLK_o}};
static constexpr int PLATFORM_TOUCH_KEYS = sizeof(_touch) / sizeof(_touch[0]);
static unsigned char _touch_down[PLATFORM_TOUCH_KEYS];

int64_t Platform_Counter() { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }

int64_t Platform_CounterFreq() { return 1000000; }

// The page's figures for the benchmark: when the first frame was shown (ms since the page was asked
// for), frames drawn, and frames slower than the frame loop's cap, in which logic steps are lost.
EM_JS(void, Platform_CountFrame, (double gap_ms), {
    if (gap_ms < 0) {
        Module.umbraFirstFrame = performance.now();
        return;
    }
    var s = Module.umbraFrames || (Module.umbraFrames = {frames : 0, slow : 0, worst : 0, lost : 0});
    s.frames++;
    if (gap_ms > 50) s.slow++, s.lost += gap_ms - 50;
    if (gap_ms > s.worst) s.worst = gap_ms;
});

// Waits for the browser's next display frame, which shows the canvas: frames drawn faster than the
// display only queue up in the browser's (here software) GL and come out as stalls.
EM_ASYNC_JS(void, Platform_WaitFrame, (), { await new Promise(function(r) { requestAnimationFrame(r); }); });

// Hands control back to the browser, which shows the canvas and runs its events meanwhile.
// A browser's memory is one array: there are no pages to ask for.
int Platform_HasLargePages() { return 0; }
void Platform_LargePages(void*, size_t) {}

void Platform_Yield() {
    double now = emscripten_get_now();
    Platform_CountFrame(_last_frame_ms > 0.0 ? now - _last_frame_ms : -1.0);
    _last_frame_ms = now;
    Platform_WaitFrame();
}

void Platform_BeforeVideo() {}
int Platform_RasterThreads() { return 0; }  // the browser draws with its own GPU process

void Platform_NoSwapWait() {}  // the browser shows the canvas at its display frames, see Platform_Yield

void Platform_BeforeVideoMode(int, int, int, int) {}  // the page sizes the canvas

// A page is closed, never signalled.
void Platform_CatchQuitSignals() {}
int Platform_QuitRequested() { return 0; }

// An action held on the touch controls holds the keys it is bound to now, so every screen reads
// touch as keys.
static int Platform_TouchHolds(int i, int sym) {
    if (_touch[i].action == InputKey_Max) return _touch[i].sym == sym;
    int syms[INPUT_MAX_BINDING];
    int n = Input_GetBinding(_touch[i].action, syms);
    for (int k = 0; k < n; k++) {
        if (syms[k] == sym) return 1;
    }
    return 0;
}

int Platform_TouchDown(int sym) {
    for (int i = 0; i < PLATFORM_TOUCH_KEYS; i++) {
        if (_touch_down[i] && Platform_TouchHolds(i, sym)) return 1;
    }
    return 0;
}

// The browser's SDL indexes its key state by the SDL 1.2 codes: SDL 2 codes that carry the scancode
// flag (arrows, F keys, keypad) sit at the scancode plus 1024 there.
int Platform_KeyDown(int sym) {
    if (Platform_TouchDown(sym)) return 1;
    int index = (sym & SDLK_SCANCODE_MASK) ? ((sym & ~SDLK_SCANCODE_MASK) | 1 << 10) : sym;
    if (index < 0 || index >= 0x10000) return 0;
    return SDL_GetKeyboardState(nullptr)[index] != 0;
}

// Called by the page's touch controls: control `key` of _touch went down (1) or up (0). Going down
// and up it also sends the key-down and key-up events a keyboard sends for its key (an action's
// first key now), so the screens that take any key, Escape, or a letter see the touch too.
extern "C" EMSCRIPTEN_KEEPALIVE void Platform_TouchKey(int key, int down) {
    if (key < 0 || key >= PLATFORM_TOUCH_KEYS || _touch_down[key] == (down != 0)) return;
    _touch_down[key] = down != 0;
    if (down) Input_SetLastKind(InputKind_Touch);
    int syms[INPUT_MAX_BINDING] = {_touch[key].sym};
    if (_touch[key].action != InputKey_Max && Input_GetBinding(_touch[key].action, syms) < 1) return;
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = syms[0];
    SDL_PushEvent(&event);
}

int Platform_CanQuit() { return 0; }

// The browser's SDL reads pads through the Gamepad API, whose known pads share one standard mapping.
int Platform_GamepadLayout() { return GamepadLayout_Browser; }

// Nothing leaves the browser: the address goes to the clipboard and to window.umbraLink.
EM_JS(void, Platform_CopyLink, (const char* fragment), {
    var url = location.origin + location.pathname + location.search + UTF8ToString(fragment);
    window.umbraLink = url;
    console.log('Link: ' + url);
    try {
        navigator.clipboard.writeText(url).catch(function(e) { console.log('Platform_ShareLink: ' + e); });
    } catch (e) {
        console.log('Platform_ShareLink: ' + e);
    }
});

int Platform_ShareLink(const char* fragment) {
    Platform_CopyLink(fragment);
    return 1;
}

// The game writes its files in memory; the save file is copied into the folder that lives in
// IndexedDB (web/pre.js mounts and reads it before the game starts) and written through at once.
// The player's own levels keep their folder there.
// The body is JavaScript, whose === the C++ formatter would split.
// clang-format off
EM_JS(void, Platform_KeepFile, (const char* fname), {
    var name = UTF8ToString(fname);
    var mine = name.startsWith('levels/') || name.startsWith('/levels/');
    var kept = (mine ? '/save/levels/' : '/save/') + PATH.basename(name);
    try {
        if (mine && !FS.analyzePath('/save/levels').exists) FS.mkdir('/save/levels');
        if (FS.analyzePath(name).exists) {
            FS.writeFile(kept, FS.readFile(name));
        } else if (FS.analyzePath(kept).exists) {
            FS.unlink(kept);
        }
    } catch (e) {
        console.log('Platform_Saved: Cannot keep ' + name + ': ' + e);
        return;
    }
    FS.syncfs(
        false, function(err) {
            if (err) console.log('Platform_Saved: Cannot store ' + name + ': ' + err);
        });
});
// clang-format on

void Platform_Saved(const char* fname) { Platform_KeepFile(fname); }
