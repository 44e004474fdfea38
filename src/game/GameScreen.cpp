#include "GameScreen.h"

#include <cstdio>

#include "Draw.h"
#include "DrawLoop.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Guide.h"
#include "HintCounts.h"
#include "Hud.h"
#include "Input.h"
#include "Lang.h"
#include "Medal.h"
#include "Music.h"
#include "Pause.h"
#include "Progress.h"
#include "Records.h"
#include "Rewind.h"
#include "Settings.h"
#include "Solution.h"
#include "Text.h"
#include "TitleScreen.h"

static int _rewinding = 0;               // the rewind key held in the game screen: the world runs backwards
static int _unrecorded = 0;              // steps played since the last Rewind_Record (while lying dead)
static char _medal_line[64];             // the medal of the level just completed, under "Level Complete."
static const GameSolo* _solo = nullptr;  // one level played alone: told of every step, ends after it
static int _solo_steps = 0;              // the steps it played forward, for its name band

void ProcGame() {}

void GameScreen_SetSolo(const GameSolo* solo) {
    _solo = solo;
    _solo_steps = 0;
}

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
    if (left && before != game_level_reset) {  // the medal of this finish, before the timer starts anew
        int level = game_level_reset == GameReset_LevelDone ? game_level - 1 : game_level;
        _medal_line[0] = '\0';
        if (Records_LevelSpeed() >= 100)
            Medal_Line(static_cast<int>(level), Records_LevelSteps(), _medal_line, sizeof(_medal_line));
    }
    if (left && before != game_level_reset && Records_Completed() && game_level_reset == GameReset_LevelDone)
        Records_EnterLevel(game_level);
}

// H pressed for the `press`-th time in a run: the next goal, then the rewind to the proof's way,
// then the whole solution. 1 when it took the step.
static int GameScreen_Hint(int press) {
    int took = 0;
    if (press == 1) {
        took = Guide_ShowNext(ProcGame, PostProcGame, GameScreen_Draw);
    } else if (press == 2) {
        took = Guide_RewindToWay(ProcGame, PostProcGame, GameScreen_Draw) >= 0;
    } else {
        took = Solution_Start(ProcGame, PostProcGame, GameScreen_Draw);
    }
    if (took) HintCounts_Used(game_level);
    return took;
}

// One logic step of the game screen: the world steps and the step is recorded, or, while the rewind
// key is held, two recorded steps are undone, so the past plays backwards at twice the speed.
// Steps while the figure lies dead are not recorded: the rewind's copy of the world stays at the
// death, and the first step back leaves from there however long the player waited. Paused, nothing
// steps; H gives a hint, pressed again soon the rewind to the proof's way, then the solution.
int GameScreen_Step() {
    Music_Play(Music_TuneOfLevel(game_level));
    Music_Step();
    Guide_Step();
    if (Solution_Active()) return Solution_Step();
    if (Pause_Step()) return GameLib_Running();
    if (!_solo && Input_SymPressed(SDLK_h) && game_level_reset == GameReset_Playing) {
        if (_unrecorded) Rewind_Record();
        _unrecorded = 0;
        if (GameScreen_Hint(Guide_Press())) return GameLib_Running();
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
        if (_solo && _solo_steps < HUD_NAME_STEPS) _solo_steps++;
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
    Guide_Clear();
    if (!_solo) Records_ContinueLevel(game_level);
    Records_PlayedAt(Settings_Int("game_speed"));
    GameLib_Begin(ProcGame, PostProcGame, GameScreen_Draw);
    Draw_SetSpeed(Settings_Int("game_speed"));  // the world alone runs slower; the menus keep their pace
    Draw_Loop(GameScreen_Step, GameLib_DrawLoop);
    Draw_SetSpeed(100);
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
        if (!_solo) play = GamePlay_End;  // a level played alone goes back to where it was started
        GameLib_BreakLoop();
    }
}

// While the world runs backwards: washed in faded brown, with a double triangle top right.
static void DrawGame_Rewinding() {
    int size[2];
    GameLib_GetSize(size);
    Draw_SetColor(0.45f, 0.38f, 0.25f, 0.28f);
    Draw_FillRect(0, 0, size[0], size[1]);
    Text_Shadowed("\x1b\x1b", size[0] - 16 - Text_Width("\x1b\x1b"), 16, 1.0f, 1.0f, 1.0f);
}

// The level line: a level alone may have its own, as one from a link does, else it goes by its
// own name (a campaign's number means nothing for a single file), with its save point past the first.
static const char* GameScreen_LevelLine() {
    static char line[96];
    if (_solo && _solo->line) return _solo->line;
    if (_solo && game_level_point > 1) {
        snprintf(line, sizeof(line), Lang_Text("%.50s, save point %d"), _solo->name, game_level_point);
    } else if (_solo) {
        snprintf(line, sizeof(line), "%.60s", _solo->name);
    } else {
        // Saved values are not validated: the sum is taken wide so any of them shows.
        snprintf(line, sizeof(line), Lang_Text("Level: %lld.%d"), static_cast<long long>(game_level) + 1,
                 game_level_point);
    }
    return line;
}

void DrawGame() {
    if (_rewinding) DrawGame_Rewinding();
    Text_Shadowed(GameScreen_LevelLine(), 16, 16, 1.0f, 1.0f, 1.0f);
    const char* done = Lang_Text("Level Complete.");
    const char* dead = Lang_Text("You are dead.");
    if (game_level_reset == GameReset_LevelDone) {
        Text_Shadowed(done, Text_X(done, 300), 300, 1.0f, 1.0f, 0.0f);
    } else if (game_level_reset == GameReset_Dead) {
        Text_Shadowed(dead, Text_X(dead, 300), 300, 1.0f, 0.0f, 0.0f);
    } else if (game_level_reset == GameReset_GameDone && _solo) {
        Text_Shadowed(done, Text_X(done, 300), 300, 1.0f, 1.0f, 0.0f);  // the end point of a level alone
    } else if (game_level_reset == GameReset_GameDone) {
        play = GamePlay_End;
        GameLib_BreakLoop();
    }
}

// A push that glanced off a barrel: a mark over it for a moment, so the player sees why it slid.
static void GameScreen_DrawGlance() {
    static constexpr int GAMESCREEN_GLANCE_STEPS = 30;
    float at[2];
    int64_t when = GameEnts_LastGlance(at), now = GameLib_WorldSteps();
    if (when < 0 || now < when || now - when >= GAMESCREEN_GLANCE_STEPS) return;
    if (game_level_reset != GameReset_Playing || Solution_Active()) return;
    int view[2];
    GameLib_GetPos(view);
    Text_Shadowed("!", static_cast<int>(at[0]) - view[0] - 4, static_cast<int>(at[1]) - view[1] - 30, 1.0f,
                  0.55f, 0.1f);
}

void GameScreen_Draw() {
    // The end point reached in a demonstration must not end the game screen as DrawGame would.
    if (!Solution_Active() || game_level_reset != GameReset_GameDone) {
        Hud_Under(GameScreen_LevelLine());
        DrawGame();
    }
    if (!_solo && game_level_reset == GameReset_LevelDone && *_medal_line && !Solution_Active())
        Hud_Medal(_medal_line);
    if (!Solution_Active()) Guide_Draw();
    GameScreen_DrawGlance();
    Hud_Over(!_solo ? nullptr : _solo_steps < HUD_NAME_STEPS ? _solo->name : "");
}
