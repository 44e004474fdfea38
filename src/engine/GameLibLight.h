// GameLibLight: the entities' colours from the lights of the registry (Entity_Iluminate against the
// lights that can reach each one). The world loop's draw step relights the marked entities in view;
// GameLib_Iluminate and GameLib_UpdateIlumination serve callers that need every colour current at
// once. During a frame's drawing the lights are bucketed once, since nothing moves. Main thread only.
#ifndef GAMELIBLIGHT_H
#define GAMELIBLIGHT_H

#include "Entity.h"

void GameLib_Iluminate();
void GameLib_UpdateIlumination();

// ---- for the world runtime's other files ----
// Recomputes e's colour.
void GameLibLight_Relight(Entity* e);
// Slot i's colour is up to date: its mark goes.
void GameLibLight_Unmark(int i);
// The lights may have moved: bucket them again before the next relighting.
void GameLibLight_Forget();
// As GameLibLight_Forget, and until the next only the lights that can reach the box are bucketed:
// entities outside it may be relit wrongly until then. `indexed`: the copies are kept, so the view's
// index finds those lights.
void GameLibLight_Within(float x0, float y0, float x1, float y1, int indexed);

#endif
