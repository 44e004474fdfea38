/*
 * Cuts a strip image into timed frames and lets an AnimPlay show either such an animation or a
 * still image. Loading rejects bad frame counts and rates, so the later frame arithmetic divides
 * by the stored times unchecked. AnimPlay_IncTime advances an AnimPlay's time, and drawing passes
 * that time through Anim_Draw to Anim_Frame, which picks the frame. The record owns its strip; an
 * AnimPlay only points at it, so several can share one animation, each with its own time.
 */
#include "Anim.h"
#include "Log.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

struct Animation {
    DrawImg img;
    int w;
    float fps;
    int frames;
    int ftime;  // ms a frame
    int time;   // ms a cycle
};

Anim Anim_LoadAnim(const char* fichero, int frames, float fps) {
    // Frames narrower than a pixel, or shorter than a millisecond, would divide by zero later.
    if (frames < 1 || !(fps > 0.0f && fps <= 1000.0f)) {
        Log_Printf("Anim_LoadAnim: %d frames at %g a second cannot play: %s\n", frames, fps, fichero);
        return nullptr;
    }
    DrawImg img = Draw_LoadImage(fichero);
    if (!img) return nullptr;
    int w, h;
    Draw_GetSize(img, &w, &h);
    if (w < frames) {
        Log_Printf("Anim_LoadAnim: %s is %d pixels wide, too narrow for %d frames.\n", fichero, w, frames);
        Draw_FreeImage(img);
        return nullptr;
    }
    Animation* a = static_cast<Animation*>(malloc(sizeof(Animation)));
    if (!a) {
        Log_Printf("Anim_LoadAnim: Out of memory: %s\n", fichero);
        Draw_FreeImage(img);
        return nullptr;
    }
    a->img = img;
    // Rounds down: 100 pixels in 3 frames gives 33 each, and the last column belongs to no frame.
    a->w = w / frames;
    a->fps = fps;
    a->frames = frames;
    // Truncated to whole milliseconds, so 60 fps plays at 16 ms a frame; the fps limit of 1000
    // keeps this at least 1.
    a->ftime = static_cast<int>(1000.0f / fps);
    a->time = a->ftime * frames;
    return a;
}

void Anim_FreeAnim(Anim a) {
    Animation* an = a;
    if (!an) return;
    Draw_FreeImage(an->img);
    free(an);
}

int Anim_GetAlpha(Anim a, int frame, int x, int y) {
    if (!a || frame < 0 || frame >= a->frames || x < 0 || x >= a->w) return 0;
    return Draw_GetAlpha(a->img, frame * a->w + x, y);
}

int Anim_Frames(Anim a) { return a ? a->frames : 0; }

int Anim_GetTime(Anim a) { return a->time; }

void Anim_GetSize(Anim a, int* w, int* h) {
    Animation* an = a;
    int sw;
    Draw_GetSize(an->img, &sw, h);
    *w = an->w;
}

void Anim_SetOffset(Anim a, int x, int y) { Draw_SetOffset(a->img, x, y); }

void Anim_GetOffset(Anim a, int* x, int* y) { Draw_GetOffset(a->img, x, y); }

int Anim_Frame(Anim a, int time_ms) {
    Animation* an = a;
    // With 4 frames of 16 ms, time 100 wraps to 36 in the 64 ms cycle and gives frame 2.
    return (time_ms % an->time) / an->ftime;
}

void Anim_Draw(Anim a, int time_ms, int x, int y) {
    Animation* an = a;
    Draw_DrawImgPart(an->img, x, y, an->w, Anim_Frame(a, time_ms));
}

void AnimPlay_Copy(AnimPlay* ad, const AnimPlay* ao) { *ad = *ao; }

void AnimPlay_SetImg(AnimPlay* ap, DrawImg img) {
    // Must be cleared, since a set anim would hide the image.
    ap->anim = nullptr;
    ap->img = img;
    ap->time_ms = 0;
}

void AnimPlay_SetAnim(AnimPlay* ap, Anim ani) {
    ap->anim = ani;
    ap->img = nullptr;
    ap->time_ms = 0;
}

void AnimPlay_Draw(AnimPlay* ani, int x, int y) {
    if (ani->anim) {
        Anim_Draw(ani->anim, ani->time_ms, x, y);
    } else if (ani->img) {
        Draw_DrawImg(ani->img, x, y);
    }
}

void AnimPlay_GetOffset(AnimPlay* ani, int* x, int* y) {
    // With neither set, *x and *y stay as the caller left them.
    if (ani->anim) {
        Anim_GetOffset(ani->anim, x, y);
    } else if (ani->img) {
        Draw_GetOffset(ani->img, x, y);
    }
}

void AnimPlay_GetSize(AnimPlay* ani, int* w, int* h) {
    if (ani->anim) {
        Anim_GetSize(ani->anim, w, h);
    } else if (ani->img) {
        Draw_GetSize(ani->img, w, h);
    }
}

void AnimPlay_IncTime(AnimPlay* ani, int t) {
    if (!ani->anim) return;
    // After 24 days of one animation the sum would overflow; a whole number of cycles fewer shows
    // the same frame.
    long long sum = static_cast<long long>(ani->time_ms) + t;
    // With a 64 ms cycle, 2147483660 becomes 12.
    if (sum > INT_MAX) sum %= Anim_GetTime(ani->anim);
    ani->time_ms = static_cast<int>(sum);
}
