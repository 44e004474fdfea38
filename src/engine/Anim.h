// Anim: animations stored as horizontal strips of frames, and AnimPlay, the small value inside every
// entity that shows either a still image or an animation with its own play time. Time here is game
// time in whole milliseconds, advanced by the owner. Main thread only.
#ifndef ANIM_H
#define ANIM_H

#include "Draw.h"

// An animation: a handle to a record private to this module.
typedef struct Animation* Anim;

struct AnimPlay {
    Anim anim;  // wins over img when both are set
    DrawImg img;
    int time_ms;
};

Anim Anim_LoadAnim(const char* fichero, int frames, float fps);
// For tools and the fuzzer, which load many: frees the animation and its strip.
void Anim_FreeAnim(Anim a);
int Anim_GetTime(Anim a);
void Anim_GetSize(Anim a, int* w, int* h);
void Anim_SetOffset(Anim a, int x, int y);
void Anim_GetOffset(Anim a, int* x, int* y);
void Anim_Draw(Anim a, int time_ms, int x, int y);
// The frame shown at time_ms.
int Anim_Frame(Anim a, int time_ms);
// The alpha (0 to 255) of pixel (x, y) of frame `frame`; 0 outside it. For the level tools.
int Anim_GetAlpha(Anim a, int frame, int x, int y);
int Anim_Frames(Anim a);

void AnimPlay_Copy(AnimPlay* ad, const AnimPlay* ao);
void AnimPlay_SetImg(AnimPlay* ap, DrawImg img);
void AnimPlay_SetAnim(AnimPlay* ap, Anim ani);
void AnimPlay_Draw(AnimPlay* ani, int x, int y);
void AnimPlay_GetOffset(AnimPlay* ani, int* x, int* y);
void AnimPlay_GetSize(AnimPlay* ani, int* w, int* h);
void AnimPlay_IncTime(AnimPlay* ani, int t);

#endif
