// Hud: what the game screen draws over the world beside its own lines. Under the level line and the
// outcome's message (before DrawGame) it lays the light at the remains of a death and a dark band
// under each line so they read on any floor; over them it shows "Solution", "Paused", or the
// level's name along the bottom edge for the first seconds of a level. Main thread only.
#ifndef HUD_H
#define HUD_H

static constexpr int HUD_NAME_STEPS = 4 * 60;  // how long the level's name stays

// `level_line`: the line that DrawGame writes at the top left.
void Hud_Under(const char* level_line);
// `solo`: null in the campaign; for a level played alone, which leaves for the editor or the shell,
// its own name while it shows ("" after).
void Hud_Over(const char* solo);
// The medal just earned, under "Level Complete.".
void Hud_Medal(const char* line);

#endif
