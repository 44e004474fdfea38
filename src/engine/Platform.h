// Platform: the few things that differ between the systems the game runs on, one source file per
// platform beside this header (Platform_linux.cpp for the desktop, Platform_web.cpp for a browser).
// The clock, the frame loop, the input and the window call in here; no other module includes a
// system header for these.
#ifndef PLATFORM_H
#define PLATFORM_H

#include <cstddef>
#include <cstdint>

// Ticks of the monotonic counter, and how many make a second.
int64_t Platform_Counter();
int64_t Platform_CounterFreq();

// Gives the processor away for a moment, in the pause and the frame loop.
void Platform_Yield();

// 1 where the system can be asked to back memory with large (2 MB) pages; then
// Platform_LargePages asks it for the whole such pages within [p, p + bytes). Only a hint.
int Platform_HasLargePages();
void Platform_LargePages(void* p, size_t bytes);

// Called once before SDL starts video: the platform's settings for the window.
void Platform_BeforeVideo();
// The threads Mesa's software renderer is asked to draw with when the player set none.
int Platform_RasterThreads();

// Asks that buffer swaps not wait for the display's retrace; called before the video mode is set.
void Platform_NoSwapWait();

// 1 while the key with this SDL key code (SDLK_...) is down, as of the last event poll.
int Platform_KeyDown(int sym);

// 1 while a touch control of the page holds the key with this code (so it is no keyboard's).
int Platform_TouchDown(int sym);

// 0 where a program is never quit (a web page): leaving the title screen then starts it again.
int Platform_CanQuit();

// The GamepadLayout in which this platform always numbers a pad's buttons, or -1 where SDL decides.
int Platform_GamepadLayout();

// Called after the save file `fname` was written or moved away, so the platform can keep it (or its
// absence) where it lasts.
void Platform_Saved(const char* fname);

// A proven level to share: `fragment` is "#play=" and the level file in URL-safe base64. In a
// browser the page's address with it is copied to the clipboard (1); elsewhere it is printed (0).
int Platform_ShareLink(const char* fragment);
// Called once SDL knows the desktop's size and before the window opens: asks the SDL layer to show
// the w x h picture in a window scaled to fit the desktop, unless the user chose a scaling.
void Platform_BeforeVideoMode(int desk_w, int desk_h, int w, int h);

// SIGTERM, SIGINT and SIGHUP end the program through its normal way out: every frame loop sees
// Platform_QuitRequested() and ends, and the program saves and exits as from the title screen.
// Installed before SDL starts, so SDL keeps out of these signals.
void Platform_CatchQuitSignals();
int Platform_QuitRequested();

#endif
