// TitleScreen: the title and the end screen that frame a game, each a pair of hooks for the frame
// loop, and `play`, in which the title and the game screen name the screen that follows them for the
// screen sequence (Game), the only reader. Beside the title's own keys, L and O choose the level
// list and the settings; TitleScreen_Run returns that choice. Main thread only.
#ifndef TITLESCREEN_H
#define TITLESCREEN_H

#include "Draw.h"
#include "Screen.h"

// Which screen follows the title, and the game screen: play holds one of these.
enum GamePlay { GamePlay_Quit = 0, GamePlay_Game = 1, GamePlay_End = 2 };

extern int play;
extern DrawImg img_logo, img_end;

int ProcTitle();
void DrawTitle();
int ProcEnd();
void DrawEnd();

// The title in its frame loop. Returns the screen chosen: Screen_Game (play says so too),
// Screen_Levels or Screen_Settings, or Screen_Quit when the title was left.
Screen TitleScreen_Run();
// What the title's steps chose so far in this run, for the tests.
Screen TitleScreen_Next();

#endif
