#include "Game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Carry.h"
#include "DrawLoop.h"
#include "Editor.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "GameScreen.h"
#include "HintCounts.h"
#include "Lang.h"
#include "LevelList.h"
#include "LevelNames.h"
#include "Log.h"
#include "Platform.h"
#include "Progress.h"
#include "Records.h"
#include "Settings.h"
#include "SettingsScreen.h"
#include "Solo.h"
#include "StepKeys.h"
#include "Text.h"
#include "TitleScreen.h"

// ---- the sequence of screens ----

// A new start of a level from its first save point: a new game (level 0) or the level list's choice.
static void StartLevel(int level) {
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    game_level = level;
    game_level_point = 1;
    game_level_reset = GameReset_Playing;
    GameMap_CreateLevel(game_level, game_level_point);
    game_started = 1;
    ForgetSavedProgress();
    SaveGameOnChange();
    Records_EnterLevel(level);
}

// Title, game and end screen as `play` names them, with our own screens beside: each of those
// returns the screen that follows. Left from the title only, and never where the program may not
// end (a web page).
static void RunScreens() {
    for (;;) {
        play = GamePlay_Quit;
        Screen next = TitleScreen_Run();
        int level = 0;
        if (next == Screen_Levels) next = LevelList_Run(&level);
        if (next == Screen_Settings) next = SettingsScreen_Run();
        if (play == GamePlay_Game) {
            if (!game_started) StartLevel(0);
            GameScreen_Loop();
        } else if (next == Screen_Game) {
            StartLevel(level);
            GameScreen_Loop();
        }
        if (play == GamePlay_End) Draw_Loop(ProcEnd, DrawEnd);
        if (next == Screen_Quit && Platform_CanQuit()) return;
    }
}

// ---- the program ----

// The window, the pictures, the font, the catalogue and the settings, in the order each needs the
// one before. 0 with a line when there is no window.
static int Game_Open() {
    Platform_CatchQuitSignals();
    Settings_Load("settings.ini");
    Lang_Init(Settings_Text("language"), "data/lang");
    Settings_ApplyBeforeWindow();
    if (!GameLib_Init(640, 480, "Game", 60)) {
        Log_Printf("main: No window could be opened; the game cannot run.\n");
        return 0;
    }
    GameLib_KeepCopies(1);  // the game changes its entities between steps only by building levels
    Draw_SetPages(1);       // its sprites of many pictures in one run a frame
    Progress_RegisterRewind();
    img_logo = Draw_LoadImage("data/logo.bmp");
    img_end = Draw_LoadImage("data/end.bmp");
    Text_Init();
    GameEnts_Init();
    Settings_Apply();
    LevelNames_Load("data/levels.txt");
    return 1;
}

int Game_Main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // diagnostics as they happen, even through a pipe
    srand(static_cast<unsigned>(time(nullptr)));
    if (!StepKeys_Options(&argc, argv)) return 1;  // --keys, --sound: a run driven by logic steps
    if (argc > 1 && strcmp(argv[1], "debug") == 0) {
        gamelib_debug = 1;
        Log_Printf("Debug Mode Activated!\n");
    }
    // One level file instead of the campaign: "--verify FILE" needs no window of its own.
    const char* mode = argc > 2 && argv[1][0] == '-' ? argv[1] : "";
    const char* file = argc > 2 ? argv[2] : nullptr;
    if (!strcmp(mode, "--verify")) return Solo_VerifyMain(file);
    // The progress taken to or from another device, before anything here reads it.
    if (!strcmp(mode, "--export")) return Carry_ExportMain(file);
    if (!strcmp(mode, "--import")) return Carry_ImportMain(file);
    if (!Game_Open()) return 1;
    if (!strcmp(mode, "--play")) return Solo_PlayMain(file);
    if (!strcmp(mode, "--edit")) return Editor_Run(file);
    if (!strcmp(mode, "--link")) Solo_LinkMain(file);  // then on to the title
    LoadGame("game.save");
    Records_Load("progress.txt", game_started ? game_level : -1);
    HintCounts_Load("hints.txt");
    RunScreens();
    SaveGameOnChange();  // only this copy's own progress, and never over another copy's further one
    Records_Save();
    return 0;
}
