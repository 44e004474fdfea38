// main: the program entry, the title and end screens, the game screen's hooks, the player's progress
// and the save file. The behaviours report the outcome of play through the progress globals.
#ifndef MAIN_H
#define MAIN_H

#include "Draw.h"

// Which screen follows the title: 0 none (quit), 1 the game, 2 the end screen.
extern int play;
extern DrawImg img_logo, img_end;
extern DrawFnt font;

extern int game_started;
extern int game_level;
extern int game_level_point;
// 0 playing, 1 dead, 2 level complete, 3 game finished.
extern int game_level_reset;

int ProcTitle();
void DrawTitle();
int ProcEnd();
void DrawEnd();

void ProcGame();
void PostProcGame();
void DrawGame();
int GameScreen_Step();
void GameScreen_Loop();

void LoadGame(const char* fname);
void SaveGame(const char* fname);

// The one place progress reaches the disk while the game runs: writes game.save when the level or
// the save point differs from what was last written (a save point touched, an exit reached).
// A new game forgets what was written, so it is always saved. The write on the way out stays.
void SaveGameOnChange();
void ForgetSavedProgress();

#endif
