// MyLevels: the second page of the level list, the player's own levels: the level files in
// "levels/" beside game.save (what the editor saves there, and any shared file dropped in). Each is
// listed with its state: PROVEN when its proof plays to the exit, else unproven and why (no proof,
// a death, too heavy to check, not a level at all). Space or Return plays one alone, E edits it (or, on an
// empty list, makes a new one), N makes a new level, Delete removes one after a question. Main thread only.
#ifndef MYLEVELS_H
#define MYLEVELS_H

#include <string>

static constexpr int MYLEVELS_MAX = 500;  // files listed at most

// Reads the folder. A file's proof is checked once in a run (its verdict is remembered by its bytes),
// a slice a step by MyLevels_Proc while the page is up, with a line that says how far it is.
void MyLevels_Scan();
// The files whose proofs are still to be checked.
int MyLevels_Checking();
// Stops the checks under way (the page is left) and builds the game's own level again if a check
// played another; a file not yet checked is checked on the next visit.
void MyLevels_StopChecks();
int MyLevels_Count();
// The file's name in the folder and its state ("PROVEN", or "unproven: why").
std::string MyLevels_Name(int i);
std::string MyLevels_State(int i);
int MyLevels_Proven(int i);

// The page's hooks inside the level list's frame loop: Proc returns 0 when an action (play, edit,
// new, delete) waits; Act runs it outside the loop and returns 1 when it ran one.
int MyLevels_Proc();
void MyLevels_Draw();
int MyLevels_Act();
// A new level in the folder, in the editor: "levels/level_NN.txt", the first name free.
void MyLevels_New();

#endif
