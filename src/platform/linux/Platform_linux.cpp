#include <SDL.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Display.h"
#include "Log.h"
#include "Platform.h"

static constexpr int64_t PLATFORM_COUNTER_FREQ = 1000000000;  // nanoseconds

static volatile sig_atomic_t _quit_signal = 0;

int64_t Platform_Counter() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * PLATFORM_COUNTER_FREQ + ts.tv_nsec;
}

int64_t Platform_CounterFreq() { return PLATFORM_COUNTER_FREQ; }

void Platform_Yield() { sched_yield(); }

int Platform_HasLargePages() { return 1; }

void Platform_LargePages(void* p, size_t bytes) {
    const uintptr_t page = uintptr_t{2} << 20;
    uintptr_t lo = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);  // refused: small pages
}

void Platform_NoSwapWait() { SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 0); }

int Platform_KeyDown(int sym) { return SDL_GetKeyState(nullptr)[sym] != 0; }

int Platform_TouchDown(int) { return 0; }  // a desktop has no touch controls of ours

int Platform_CanQuit() { return 1; }

int Platform_GamepadLayout() { return -1; }  // sdl12-compat's settings choose, see Gamepad_Init

void Platform_Saved(const char*) {}

// No page to add it to: the fragment is printed, for the browser build's address.
int Platform_ShareLink(const char* fragment) {
    Log_Printf("Platform_ShareLink: %s\n", fragment);
    return 0;
}

// A variable the user set always wins.
static void Platform_SetDefault(const char* name, const char* value) { setenv(name, value, 0); }

void Platform_BeforeVideo() {
    // Pads through SDL's controller layer, so every known pad has the same button layout.
    Platform_SetDefault("SDL12COMPAT_USE_GAME_CONTROLLERS", "1");
    // Mesa's software renderer (llvmpipe, the only driver that reads it) rasterizes with at most 4
    // threads instead of one a core: a frame here is little work, and on a busy machine waking 15
    // threads a frame cost more than they drew. A quiet machine draws about as fast with 4.
    char threads[16];
    snprintf(threads, sizeof(threads), "%d", Platform_RasterThreads());
    Platform_SetDefault("LP_NUM_THREADS", threads);
}

int Platform_RasterThreads() {
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores >= 4 ? 4 : cores > 1 ? static_cast<int>(cores) : 1;
}

void Platform_BeforeVideoMode(int desk_w, int desk_h, int w, int h) {
    // Crisp whole pixels whenever sdl12-compat scales, in a window or in fullscreen.
    Platform_SetDefault("SDL12COMPAT_SCALE_METHOD", "nearest");
    // A scaling larger than the screen would stop the game ("Window is too large") or take gigabytes.
    const char* asked = getenv("SDL12COMPAT_WINDOW_SCALING");
    if (asked) {
        char* end = nullptr;
        double a = strtod(asked, &end);
        double fit = end != asked ? Display_FitScaling(a, desk_w, desk_h, w, h) : a;
        if (fit != a) {
            char factor[16];
            snprintf(factor, sizeof(factor), "%d", static_cast<int>(fit));
            Log_Printf(
                "Platform_BeforeVideoMode: SDL12COMPAT_WINDOW_SCALING=%s does not fit the %d x %d screen; "
                "scaling %s instead.\n",
                asked, desk_w, desk_h, factor);
            setenv("SDL12COMPAT_WINDOW_SCALING", factor, 1);
        }
        return;
    }
    int k = Display_WindowFactor(desk_w, desk_h, w, h);
    if (k < 2) return;
    char factor[16];
    snprintf(factor, sizeof(factor), "%d", k);
    Platform_SetDefault("SDL12COMPAT_WINDOW_SCALING", factor);
}

static void Platform_OnQuitSignal(int sig) {
    (void)sig;
    _quit_signal = 1;
}

void Platform_CatchQuitSignals() {
    struct sigaction sa = {};
    sa.sa_handler = Platform_OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    // A second signal while the first is handled kills the program as usual.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

int Platform_QuitRequested() { return _quit_signal; }
