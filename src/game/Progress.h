// Progress: how far the player has come (the level, its save point, and what the last step of play
// did to them) and the save file that keeps it. The behaviours report the outcome of play here; the
// screens read it. Main thread only.
#ifndef PROGRESS_H
#define PROGRESS_H

// What the last step of play did: game_level_reset holds one of these.
enum GameReset { GameReset_Playing = 0, GameReset_Dead = 1, GameReset_LevelDone = 2, GameReset_GameDone = 3 };

extern int game_started;
extern int game_level;
extern int game_level_point;
extern int game_level_reset;

void LoadGame(const char* fname);
void SaveGame(const char* fname);

// The one place progress reaches the disk while the game runs: writes game.save when the level or
// the save point differs from what was last written (a save point touched, an exit reached).
// A new game forgets what was written, so it is always saved. The write on the way out goes through
// here too. When another copy of the game on the same save wrote a further level since this copy
// last read or wrote the file, that progress stays and a line says so.
void SaveGameOnChange();
void ForgetSavedProgress();
// What the file holds now needs no second write (LoadGame marks a whole file it read).
void Progress_MarkSaved();

// Hands the rewind the progress it must put back with the world, and the moments it cannot undo past.
void Progress_RegisterRewind();

#endif
