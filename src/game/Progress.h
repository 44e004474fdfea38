// Progress: the save file that keeps how far the player has come (ProgressState: the level, its
// save point, and what the last step of play did to them) from one run to the next, and what the
// rewind must put back of it. Main thread only.
#ifndef PROGRESS_H
#define PROGRESS_H

#include "ProgressState.h"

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
