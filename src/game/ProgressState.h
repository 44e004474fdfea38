// ProgressState: where play stands: the level, the save point it restarts from, what the last step
// of play did to them, and whether the world holds a game to continue. The behaviours write it, the
// screens read it; the save file that keeps it between runs is Progress. Main thread only.
#ifndef PROGRESSSTATE_H
#define PROGRESSSTATE_H

// What the last step of play did: game_level_reset holds one of these.
enum GameReset { GameReset_Playing = 0, GameReset_Dead = 1, GameReset_LevelDone = 2, GameReset_GameDone = 3 };

extern int game_started;
extern int game_level;
extern int game_level_point;
extern int game_level_reset;

#endif
