// Hud: the game screen's draw hook. Under the level line and the outcome's message it lays a dark
// band so they read on any floor (their own pixels stay as DrawGame draws them); beside them it
// shows the level's name along the bottom edge for the first seconds of a level, "Paused" and
// "Solution". Main thread only.
#ifndef HUD_H
#define HUD_H

static constexpr int HUD_NAME_STEPS = 4 * 60;  // how long the level's name stays

void Hud_Draw();

#endif
