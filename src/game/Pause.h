// Pause: P (the pause key) or the gamepad's Start while a level is being played freezes the world;
// either again goes on. Nothing steps while paused. Main thread only.
#ifndef PAUSE_H
#define PAUSE_H

// Called at the top of every game-screen step: toggles on the keys, and returns 1 while paused
// (the step then runs nothing).
int Pause_Step();
// The rule on its own: the pause key pressed in this step, and whether the pad's Start is down.
int Pause_Update(int key_pressed, int pad_start_down);
int Pause_Active();
void Pause_Clear();

#endif
