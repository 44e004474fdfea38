// GameLib: the world runtime. This file's part starts the platform, holds the view onto the world,
// and places sounds relative to the view. The registry of live entities is in GameLibRegistry, the
// world loop and its clock in GameLibLoop, a step in GameLibStep, its kept copies in GameLibCopies,
// the drawing order in GameLibDepth, light marking in GameLibMarks and the colours in GameLibLight;
// this header brings in the public parts of all of them. The game's screens and behaviours call it;
// main thread only.
#ifndef GAMELIB_H
#define GAMELIB_H

#include <cstdint>

#include "Audio.h"
#include "Entity.h"
#include "GameLibCopies.h"
#include "GameLibLight.h"
#include "GameLibLoop.h"
#include "GameLibMarks.h"
#include "GameLibRegistry.h"
#include "GameLibStep.h"

int GameLib_Init(int w, int h, const char* title, int fps);

// ---- view ----
void GameLib_GetPos(int* pos);
void GameLib_SetPos(int* pos);
void GameLib_GetSize(int* size);

// ---- sound ----
void GameLib_PlaySound(AudioSnd snd, int x, int y);
// While on, the world's sounds are not played: steps of a world no one sees (a proof checked while a
// screen is drawn) make no noise over it.
void GameLib_Silence(int on);
// The two ears' volumes for a sound at world (x, y); 0 when neither ear hears it.
int GameLib_SoundVolumes(int x, int y, float* vleft, float* vright);

// ---- queries, for tests, tools and the soak ----
int GameLib_StepLength();
// Bytes the world loop holds beside the registry for its stages.
long GameLib_ScratchBytes();
// Sets the view size without a window, for headless tools and tests.
void GameLib_SetSize(int w, int h, int fps);

#endif
