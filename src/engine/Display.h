// Display: how big the 640 x 480 picture is shown on a given desktop. Pure arithmetic, so the
// choices are tested without a screen; the window and the platform layer act on them.
#ifndef DISPLAY_H
#define DISPLAY_H

// Room a window needs around it on a desktop: its frame, and the desktop's own panels.
static constexpr int DISPLAY_ROOM_W = 32;
static constexpr int DISPLAY_ROOM_H = 80;

// The largest whole factor k >= 1 whose k*w x k*h window fits the desktop with room to spare;
// 1 when the desktop size is unknown (0) or too small.
int Display_WindowFactor(int desk_w, int desk_h, int w, int h);

// The scaling a user asked for (SDL12COMPAT_WINDOW_SCALING) if its window fits on the desktop, else
// the factor Display_WindowFactor chooses. Kept as asked when the desktop size is unknown (0).
double Display_FitScaling(double asked, int desk_w, int desk_h, int w, int h);

// Fullscreen: the largest whole factor k whose k*w x k*h picture fits the desktop, and where it
// sits when centred. k is 0 when even k = 1 does not fit; the picture is then scaled to fit.
struct DisplayFit {
    int k, x, y;
};
DisplayFit Display_FullscreenFit(int desk_w, int desk_h, int w, int h);

#endif
