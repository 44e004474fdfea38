// MyLevels: the second page of the level list, the player's own levels: the level files in
// "levels/" beside game.save (what the editor saves there, and any shared file dropped in). Each is
// listed with its state: PROVEN when its proof plays to the exit, else unproven and why (no proof,
// a death, not a level at all). Space or Return plays one alone, E edits it (or, on an empty list,
// makes a new one), N makes a new level, Delete removes one after a question. Main thread only.
#ifndef MYLEVELS_H
#define MYLEVELS_H

#include <string>

static constexpr int MYLEVELS_MAX = 500;  // files listed at most

// Reads the folder and checks every file's proof (the world is rebuilt for each: the caller puts
// the game's own level back).
void MyLevels_Scan();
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
