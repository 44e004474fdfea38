// Pause: P (the pause key) or the gamepad's Start while a level is being played freezes the world;
// either again goes on. Nothing steps while paused. Main thread only.
#ifndef PAUSE_H
#define PAUSE_H

// Called at the top of every game-screen step: toggles on the keys, and returns 1 while paused
// (the step then runs nothing).
int Pause_Step();
int Pause_Active();
void Pause_Clear();

#endif
