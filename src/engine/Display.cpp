/*
 * Divides the desktop's size by the picture's in whole numbers and lets the tighter side decide
 * the factor.
 */
#include "Display.h"

int Display_WindowFactor(int desk_w, int desk_h, int w, int h) {
    if (w <= 0 || h <= 0) return 1;
    int kw = (desk_w - DISPLAY_ROOM_W) / w;
    int kh = (desk_h - DISPLAY_ROOM_H) / h;
    int k = kw < kh ? kw : kh;
    // A desktop smaller than the room gives zero or negative quotients, which become 1.
    return k > 1 ? k : 1;
}

double Display_FitScaling(double asked, int desk_w, int desk_h, int w, int h) {
    // Without the size test, an unknown desktop would turn a positive asked scaling into 1.
    if (desk_w <= 0 || desk_h <= 0 || (asked * w <= desk_w && asked * h <= desk_h)) return asked;
    return Display_WindowFactor(desk_w, desk_h, w, h);
}

DisplayFit Display_FullscreenFit(int desk_w, int desk_h, int w, int h) {
    DisplayFit fit = {0, 0, 0};
    if (w <= 0 || h <= 0) return fit;
    int kw = desk_w / w, kh = desk_h / h;
    fit.k = kw < kh ? kw : kh;
    if (fit.k < 1) {
        fit.k = 0;
        return fit;
    }
    // For 640 x 480 on 1920 x 1080, k = min(3, 2) = 2, x = 320 and y = 60.
    fit.x = (desk_w - fit.k * w) / 2;
    fit.y = (desk_h - fit.k * h) / 2;
    return fit;
}
