// LevelList: the screen that lists the campaign's levels (L on the title): number, name, best time
// and deaths from the records, the levels not yet reached shown locked. It opens on the furthest
// level reached; Up and Down move, Space or Return chooses, Escape goes back to the title.
//
// LevelList_Run runs the screen in its own frame loop and returns the screen that follows: the game
// screen, when *level names the level chosen, which the caller starts anew from save point 1 (Game's
// screen sequence), or the title. Another page of levels
// (the player's own, MyLevels) is beside the campaign page: Right and Left switch. E makes a new
// level of the player's own in the editor. Main thread only.
#ifndef LEVELLIST_H
#define LEVELLIST_H

#include "Screen.h"

Screen LevelList_Run(int* level);

// ---- the screen's hooks, for the tests ----
// Opens the list on the furthest level reached (of `count` levels).
void LevelList_Open(int count);
int LevelList_Proc();  // 0 when a level was chosen
void LevelList_Draw();
int LevelList_Selected();

#endif
