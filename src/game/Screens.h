// Screens: the title, the game screen and the end screen, each a pair of hooks for the frame loop,
// and the sequence that runs them until the player leaves. The game screen steps the world (or runs
// it backwards while the rewind key is held) and shows the level line and the outcome of play.
#ifndef SCREENS_H
#define SCREENS_H

#include "Draw.h"
#include "Progress.h"

// Which screen follows the title: play holds one of these (the level list and the settings beside).
enum GamePlay {
    GamePlay_Quit = 0,
    GamePlay_Game = 1,
    GamePlay_End = 2,
    GamePlay_Levels = 3,
    GamePlay_Settings = 4
};

extern int play;
extern DrawImg img_logo, img_end;
extern DrawFnt font;

int ProcTitle();
void DrawTitle();
int ProcEnd();
void DrawEnd();

void ProcGame();
void PostProcGame();
void DrawGame();
int GameScreen_Step();
void GameScreen_Loop();

// One level played alone (--play, the editor's test-play): while set, the game screen tells these of
// every step, writes no progress, and ends on a key once the level is done, the end point included.
struct GameSolo {
    void (*stepped)();           // a step played forward; its keys are in Input
    void (*undone)(int steps);   // steps rewound
    void (*rebuilt)(int point);  // the level is about to be built again at this save point
};
void GameScreen_SetSolo(const GameSolo* solo);
int GameScreen_Solo();

// The program after its platform set-up: opens the window, loads the pictures, the catalogue and
// the save, runs the screens and writes the save on the way out. Returns the exit status.
int Game_Main(int argc, char** argv);

#endif
