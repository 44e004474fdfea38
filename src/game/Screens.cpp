#include "Screens.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "DrawLoop.h"
#include "Editor.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Hud.h"
#include "Input.h"
#include "LevelList.h"
#include "LevelNames.h"
#include "Log.h"
#include "Music.h"
#include "Pause.h"
#include "Platform.h"
#include "Records.h"
#include "Rewind.h"
#include "Settings.h"
#include "SettingsScreen.h"
#include "Solo.h"
#include "Solution.h"
#include "StepKeys.h"

int play = GamePlay_Quit;
DrawImg img_logo = nullptr;
DrawImg img_end = nullptr;
DrawFnt font = nullptr;

static int _rewinding = 0;               // the rewind key held in the game screen: the world runs backwards
static int _unrecorded = 0;              // steps played since the last Rewind_Record (while lying dead)
static const GameSolo* _solo = nullptr;  // one level played alone: told of every step, ends after it

// ---- title and end screens ----

static int Pressed(InputKey key) { return Input_GetKey(key) == InputKey_Pressed; }

int ProcTitle() {
    Music_Play(MusicTune_Title);
    Music_Step();
    if (Pressed(InputKey_Jump) || Pressed(InputKey_Continue)) {
        play = GamePlay_Game;
        return 0;
    }
    if ((Pressed(InputKey_Action1) || Pressed(InputKey_Action2)) && game_started) {
        play = GamePlay_Game;
        game_started = 0;
        return 0;
    }
    // Beside the title's own keys: the level list and the settings.
    if (Input_SymPressed(SDLK_l) || Input_SymPressed(SDLK_o)) {
        play = Input_SymPressed(SDLK_l) ? GamePlay_Levels : GamePlay_Settings;
        return 0;
    }
    return 1;
}

void DrawTitle() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawImg(img_logo, 170, 100);
    if (!game_started) {
        Draw_DrawText(font, "Press [Space] to Start.", 300, 300);
    } else {
        Draw_DrawText(font, "Press [Space] to Continue.", 300, 300);
        Draw_DrawText(font, "Press [X] to Start.", 300, 316);
    }
    Draw_DrawText(font, "By Tromvelt (JTN)", 200, 440);
    Draw_SetColor(0.7f, 0.7f, 0.7f, 1.0f);
    Draw_DrawText(font, "[L] Levels   [O] Settings", 220, 364);
}

int ProcEnd() {
    Music_Play(MusicTune_Title);
    Music_Step();
    return !(Pressed(InputKey_Jump) || Pressed(InputKey_Continue));
}

void DrawEnd() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawImg(img_end, 170, 100);
    Draw_DrawText(font, "Congratulations you saved the kittie!", 250, 320);
    Draw_DrawText(font, "Thanks for playing!", 250, 350);
    Draw_DrawText(font, "Press [Space] to Title.", 300, 400);
    char time[32], line[96];
    long steps, deaths;
    Records_Totals(&steps, &deaths);
    Records_FormatTime(steps, time, sizeof(time));
    snprintf(line, sizeof(line), "Total time %s   Deaths %ld", time, deaths);
    Draw_SetColor(0.7f, 0.7f, 0.7f, 1.0f);
    Draw_DrawText(font, line, 250, 440);
}

// ---- game screen ----

void ProcGame() {}

void GameScreen_SetSolo(const GameSolo* solo) { _solo = solo; }

int GameScreen_Solo() { return _solo != nullptr; }

// The level built again at a save point, after a death or for R; a level played alone hears of it.
static int RebuildLevel(int point) {
    if (_solo) _solo->rebuilt(point);
    return GameMap_CreateLevel(game_level, point);
}

// R rebuilds the level at the save point it restarts from, as a death does, without dying. Not
// once the level is left: the progress already names the next one.
static void RestartLevel() {
    if (game_level_reset == GameReset_LevelDone || game_level_reset == GameReset_GameDone) return;
    if (RebuildLevel(game_level_point)) game_level_reset = GameReset_Playing;
}

// What a step did to the level, for the records: a death, the exit (the next level entered).
static void GameScreen_Report(int before) {
    if (before == GameReset_Playing) Records_Step();
    if (before == GameReset_Playing && game_level_reset == GameReset_Dead) Records_Died();
    int left = game_level_reset == GameReset_LevelDone || game_level_reset == GameReset_GameDone;
    if (left && before != game_level_reset && Records_Completed() && game_level_reset == GameReset_LevelDone)
        Records_EnterLevel(game_level);
}

// One logic step of the game screen: the world steps and the step is recorded, or, while the rewind
// key is held, two recorded steps are undone, so the past plays backwards at twice the speed.
// Steps while the figure lies dead are not recorded: the rewind's copy of the world stays at the
// death, and the first step back leaves from there however long the player waited. Paused, nothing
// steps; H plays the level's solution.
int GameScreen_Step() {
    Music_Play(Music_TuneOfLevel(game_level));
    Music_Step();
    if (Solution_Active()) return Solution_Step();
    if (Pause_Step()) return GameLib_Running();
    if (!_solo && Input_SymPressed(SDLK_h) && game_level_reset == GameReset_Playing) {
        if (_unrecorded) Rewind_Record();
        _unrecorded = 0;
        if (Solution_Start(Hud_Draw)) return GameLib_Running();
    }
    _rewinding = Input_GetKey(InputKey_Rewind) != InputKey_Released;
    if (_rewinding) {
        int undone = Rewind_Back(2);
        if (_solo && undone) _solo->undone(undone);
        _unrecorded = 0;
        return GameLib_Running();
    }
    int before = game_level_reset;
    int running = GameLib_ProcLoop();
    if (!_solo) GameScreen_Report(before);  // a level played alone is no part of the records
    if (before == GameReset_Dead && game_level_reset == GameReset_Dead) {
        _unrecorded = 1;
    } else {
        Rewind_Record();
        _unrecorded = 0;
        if (_solo) _solo->stepped();
    }
    return running;
}

// The world loop with the game screen's hooks and its step, which may run the world backwards.
void GameScreen_Loop() {
    Rewind_Clear();
    _rewinding = 0;
    _unrecorded = 0;
    Pause_Clear();
    if (!_solo) Records_ContinueLevel(game_level);
    GameLib_Begin(ProcGame, PostProcGame, Hud_Draw);
    Draw_Loop(GameScreen_Step, GameLib_DrawLoop);
    Solution_End();
    Records_Save();
    if (gamelib_debug) GameLib_PrintProfile();
}

void PostProcGame() {
    if (!_solo) SaveGameOnChange();  // a level played alone is no part of the player's progress
    if (Input_GetKey(InputKey_Restart) == InputKey_Pressed) {
        RestartLevel();
        return;
    }
    if (game_level_reset == GameReset_Playing || !Input_AnyKey()) return;
    if (_solo && game_level_reset != GameReset_Dead) {
        GameLib_BreakLoop();
        return;
    }
    if (RebuildLevel(game_level_point)) {
        if (game_level_reset == GameReset_LevelDone) {
            int pos[2] = {0, 0};
            GameLib_SetPos(pos);
        }
        game_level_reset = GameReset_Playing;
    } else {
        play = GamePlay_End;
        GameLib_BreakLoop();
    }
}

// A line with its half-transparent shadow one pixel right and down.
static void DrawGame_Text(const char* text, int x, int y, float r, float g, float b) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    Draw_DrawText(font, text, x + 1, y + 1);
    Draw_SetColor(r, g, b, 1.0f);
    Draw_DrawText(font, text, x, y);
}

// While the world runs backwards: washed in faded brown, with a double triangle top right.
static void DrawGame_Rewinding() {
    int size[2];
    GameLib_GetSize(size);
    Draw_SetColor(0.45f, 0.38f, 0.25f, 0.28f);
    Draw_FillRect(0, 0, size[0], size[1]);
    DrawGame_Text("\x1b\x1b", size[0] - 32, 16, 1.0f, 1.0f, 1.0f);
}

void DrawGame() {
    if (_rewinding) DrawGame_Rewinding();
    char line[64];
    // Saved values are not validated: the sum is taken wide so any of them shows.
    snprintf(line, sizeof(line), "Level: %lld.%d", static_cast<long long>(game_level) + 1, game_level_point);
    DrawGame_Text(line, 16, 16, 1.0f, 1.0f, 1.0f);
    if (game_level_reset == GameReset_LevelDone) {
        DrawGame_Text("Level Complete.", 300, 300, 1.0f, 1.0f, 0.0f);
    } else if (game_level_reset == GameReset_Dead) {
        DrawGame_Text("You are dead.", 300, 300, 1.0f, 0.0f, 0.0f);
    } else if (game_level_reset == GameReset_GameDone && _solo) {
        DrawGame_Text("Level Complete.", 300, 300, 1.0f, 1.0f, 0.0f);  // the end point of a level alone
    } else if (game_level_reset == GameReset_GameDone) {
        play = GamePlay_End;
        GameLib_BreakLoop();
    }
}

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

static void RunScreens() {
    do {
        play = GamePlay_Quit;
        Draw_Loop(ProcTitle, DrawTitle);
        if (play == GamePlay_Game) {
            if (!game_started) StartLevel(0);
            GameScreen_Loop();
        }
        if (play == GamePlay_Levels) {
            int level = LevelList_Run();
            if (level >= 0) {
                StartLevel(level);
                GameScreen_Loop();
            }
        }
        if (play == GamePlay_Settings) SettingsScreen_Run();
        if (play == GamePlay_End) Draw_Loop(ProcEnd, DrawEnd);
    } while (play != GamePlay_Quit || !Platform_CanQuit());
}

int Game_Main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // diagnostics as they happen, even through a pipe
    srand(static_cast<unsigned>(time(nullptr)));
    if (!StepKeys_Options(&argc, argv)) return 1;  // --keys, --sound: a run driven by logic steps
    if (argc > 1 && strcmp(argv[1], "debug") == 0) {
        gamelib_debug = 1;
        Log_Printf("Debug Mode Activated!\n");
    }
    // One level file instead of the campaign: checked headless, played alone, or edited.
    const char* level_mode = argc > 2 && argv[1][0] == '-' ? argv[1] : "";
    int one_level =
        !strcmp(level_mode, "--verify") || !strcmp(level_mode, "--play") || !strcmp(level_mode, "--edit");
    if (!strcmp(level_mode, "--verify")) return Solo_VerifyMain(argv[2]);
    Platform_CatchQuitSignals();
    Settings_Load("settings.ini");
    Settings_ApplyBeforeWindow();
    if (!GameLib_Init(640, 480, "Game", 60)) {
        Log_Printf("main: No window could be opened; the game cannot run.\n");
        return 1;
    }
    GameLib_KeepCopies(1);  // the game changes its entities between steps only by building levels
    Draw_SetPages(1);       // its sprites of many pictures in one run a frame
    Progress_RegisterRewind();
    img_logo = Draw_LoadImage("data/logo.bmp");
    img_end = Draw_LoadImage("data/end.bmp");
    font = Draw_DefaultFont(255, 255, 255, 255);
    GameEnts_Init();
    Settings_Apply();
    LevelNames_Load("data/levels.txt");
    if (one_level) return !strcmp(level_mode, "--play") ? Solo_PlayMain(argv[2]) : Editor_Main(argv[2]);
    if (!strcmp(level_mode, "--link")) Solo_LinkMain(argv[2]);  // then on to the title
    LoadGame("game.save");
    Records_Load("progress.txt", game_started ? game_level : -1);
    RunScreens();
    SaveGameOnChange();  // only this copy's own progress, and never over another copy's further one
    Records_Save();
    return 0;
}
