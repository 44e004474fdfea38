/*
 * Starts drawing, input and audio, keeps the view rectangle and the step length, and turns a
 * sound's place in the world into left and right volumes. GameLib_SetSize must have run before a
 * sound is placed, because the volumes are scaled by the view's size; GameLib_Init calls it last.
 */
#include "GameLib.h"

#include <cmath>
#include <cstdio>

#include "BroadPhase.h"
#include "Draw.h"
#include "GameLibDepth.h"
#include "GameLibInternal.h"
#include "GameLibView.h"
#include "Input.h"
#include "Log.h"

// The view and the step length.
int _game_pos[2] = {0, 0};
int _game_size[2] = {0, 0};
int _ft = 0;
static int _silent = 0;  // a world stepped out of sight (a proof checked behind a screen) is not heard

int GameLib_Init(int w, int h, const char* title, int fps) {
    if (!Draw_Init(w, h, title, fps)) return 0;
    if (!Input_Init()) return 0;
    Audio_Init();
    GameLib_SetSize(w, h, fps);
    return 1;
}

void GameLib_SetSize(int w, int h, int fps) {
    _game_size[0] = w;
    _game_size[1] = h;
    _game_pos[0] = _game_pos[1] = 0;
    // Whole milliseconds, rounded down: 60 steps a second give 16. fps must not be 0.
    _ft = 1000 / fps;
}

int GameLib_StepLength() { return _ft; }
long GameLib_ScratchBytes() {
    return BroadPhase_Bytes() + GameLibDepth_Bytes() + GameLibCopies_Bytes() + GameLibMarks_Bytes() +
           GameLibView_Bytes();
}

// ---- view ----

void GameLib_GetPos(int* pos) {
    pos[0] = _game_pos[0];
    pos[1] = _game_pos[1];
}

void GameLib_SetPos(int* pos) {
    _game_pos[0] = pos[0];
    _game_pos[1] = pos[1];
}

void GameLib_GetSize(int* size) {
    size[0] = _game_size[0];
    size[1] = _game_size[1];
}

// ---- sound ----

int GameLib_SoundVolumes(int x, int y, float* vleft, float* vright) {
    // Two ears sit either side of the view's centre, and each volume falls evenly to 0 at distance
    // r. A 640 x 480 view at the origin gives r = 384 and ears at x = 282 and 358; a sound at
    // (358, 240) plays at 1.0 right and about 0.8 left.
    int cx = _game_pos[0] + _game_size[0] / 2;
    int cy = _game_pos[1] + _game_size[1] / 2;
    int r = _game_size[0] > _game_size[1] ? _game_size[0] / 2 : _game_size[1] / 2;
    r = static_cast<int>(r * 1.2f);
    int off = static_cast<int>(r / 10.0);
    float dxr = static_cast<float>(x - (cx + off)), dxl = static_cast<float>(x - (cx - off));
    float dy = static_cast<float>(y - cy);
    float vr = 1.0f - std::sqrt(dxr * dxr + dy * dy) / r;
    float vl = 1.0f - std::sqrt(dxl * dxl + dy * dy) / r;
    if (vr < 0.0f) vr = 0.0f;
    if (vl < 0.0f) vl = 0.0f;
    *vleft = vl;
    *vright = vr;
    // 0 tells the caller that neither ear hears it, so the sound need not be started.
    return vl > 0.0f || vr > 0.0f;
}

void GameLib_Silence(int on) { _silent = on; }

void GameLib_PlaySound(AudioSnd snd, int x, int y) {
    if (_silent) return;
    float vleft, vright;
    if (GameLib_SoundVolumes(x, y, &vleft, &vright)) Audio_PlaySound(snd, vleft, vright);
}
