// GameScreen: the game screen, the world loop run with the three hooks of the game and a step of
// its own: the world steps forward and each step is recorded, or, while the rewind key is held, it
// runs backwards. Over the world it shows the level line and the outcome of play (with Hud's
// overlay), and when the game is finished it names the end screen in `play`. Main thread only.
#ifndef GAMESCREEN_H
#define GAMESCREEN_H

// The world loop's hooks: before the entities act, after they moved, after they were drawn.
void ProcGame();
void PostProcGame();
void DrawGame();
// The draw hook the screen runs with: DrawGame's lines over Hud's bands, then Hud's own lines.
void GameScreen_Draw();
// One logic step of the screen, forward or back; what the world loop's step returns.
int GameScreen_Step();
// Runs the screen on the world as the registry holds it until Escape, a close request or its end.
void GameScreen_Loop();

// One level played alone (--play, the editor's test-play): while set, the game screen tells these of
// every step, writes no progress, and ends on a key once the level is done, the end point included.
struct GameSolo {
    void (*stepped)();           // a step played forward; its keys are in Input
    void (*undone)(int steps);   // steps rewound
    void (*rebuilt)(int point);  // the level is about to be built again at this save point
    const char* name;            // what it is called: the name band shows it as it starts
    const char* line;            // the level line in place of "Level: N.P", or null
};
void GameScreen_SetSolo(const GameSolo* solo);
int GameScreen_Solo();

#endif
