/*
 * Runs the title and the end screen as pairs of a step and a draw function. A step returns 0 to
 * end its loop; the title's first stores its choice in _next, and in `play` too when a game is to
 * follow. TitleScreen_Run resets _next, runs the loop and hands the choice back. Both screens draw
 * at fixed positions at text scale 1 and centre their lines at a larger one.
 */
#include "TitleScreen.h"

#include <cstdio>

#include "DrawLoop.h"
#include "Hint.h"
#include "Input.h"
#include "Lang.h"
#include "Music.h"
#include "ProgressState.h"
#include "Records.h"
#include "Text.h"

int play = GamePlay_Quit;
DrawImg img_logo = nullptr;
DrawImg img_end = nullptr;

static Screen _next = Screen_Quit;  // what the title's keys chose in this run of the title

static int Pressed(InputKey key) { return Input_GetMenuKey(key) == InputKey_Pressed; }

int ProcTitle() {
    // The music is stepped ahead of the key tests, which return early, so it also advances on the
    // step that leaves the title.
    Music_Play(MusicTune_Title);
    Music_Step();
    // Leaves game_started as it is, so a game under way is continued. Tested before the new-game
    // keys, it wins when both are pressed in one step.
    if (Pressed(InputKey_Jump) || Pressed(InputKey_Continue)) {
        play = GamePlay_Game;
        _next = Screen_Game;
        return 0;
    }
    // Counts only while there is a game to abandon. Clearing game_started drops that game, and the
    // title then shows its start line again.
    if ((Pressed(InputKey_Action1) || Pressed(InputKey_Action2)) && game_started) {
        play = GamePlay_Game;
        game_started = 0;
        _next = Screen_Game;
        return 0;
    }
    // Beside the title's own keys: the level list and the settings.
    if (Input_SymPressed(SDLK_l) || Input_SymPressed(SDLK_o)) {
        // L wins when both are pressed. `play` keeps its old value here, so only _next carries
        // this choice.
        _next = Input_SymPressed(SDLK_l) ? Screen_Levels : Screen_Settings;
        return 0;
    }
    return 1;
}

// At a larger text scale the lines are centred under the picture, each a line height and a gap
// below the last, so that none reaches past the screen's edges.
static void DrawTitle_Large() {
    // At scale 2 a step is 16 + 8 = 24, which puts the rows at 290 and 314 and the menus line at
    // 290 + 72 = 362, with one row left blank between them.
    int step = Text_Height() + 8;
    if (!game_started) {
        Text_Centred(Hint_Line(HintLine_TitleStart), _width, 290);
    } else {
        Text_Centred(Hint_Line(HintLine_TitleContinue), _width, 290);
        Text_Centred(Hint_Line(HintLine_TitleNewGame), _width, 290 + step);
    }
    Text_Centred("By Tromvelt (JTN)", _width, 440);
    Draw_SetColor(0.7f, 0.7f, 0.7f, 1.0f);
    Text_Centred(Hint_Line(HintLine_TitleMenus), _width, 290 + 3 * step);
}

void DrawTitle() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawImg(img_logo, 170, 100);
    if (Text_Scale() > 1) {
        DrawTitle_Large();
        return;
    }
    if (!game_started) {
        Draw_DrawText(font, Hint_Line(HintLine_TitleStart), 300, 300);
    } else {
        Draw_DrawText(font, Hint_Line(HintLine_TitleContinue), 300, 300);
        Draw_DrawText(font, Hint_Line(HintLine_TitleNewGame), 300, 316);
    }
    Draw_DrawText(font, "By Tromvelt (JTN)", 200, 440);
    Draw_SetColor(0.7f, 0.7f, 0.7f, 1.0f);
    const char* menus = Hint_Line(HintLine_TitleMenus);
    Draw_DrawText(font, menus, Hint_FitX(menus, 220, 640), 364);
}

Screen TitleScreen_Run() {
    // Without this reset, a loop that ends with no key chosen would return the previous run's
    // choice.
    _next = Screen_Quit;
    Draw_Loop(ProcTitle, DrawTitle);
    return _next;
}

Screen TitleScreen_Next() { return _next; }

// Unlike the title's step, this one records no choice; it only reports whether the screen goes on.
int ProcEnd() {
    Music_Play(MusicTune_Title);
    Music_Step();
    return !(Pressed(InputKey_Jump) || Pressed(InputKey_Continue));
}

void DrawEnd() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawImg(img_end, 170, 100);
    int large = Text_Scale() > 1;  // centred below the picture, which ends at y = 290
    if (large) {
        Text_Centred(Lang_Text("Congratulations you saved the kittie!"), _width, 306);
        Text_Centred(Lang_Text("Thanks for playing!"), _width, 340);
        Text_Centred(Hint_Line(HintLine_EndTitle), _width, 390);
    } else {
        Draw_DrawText(font, Lang_Text("Congratulations you saved the kittie!"), 250, 320);
        Draw_DrawText(font, Lang_Text("Thanks for playing!"), 250, 350);
        Draw_DrawText(font, Hint_Line(HintLine_EndTitle), 300, 400);
    }
    char time[32], line[96];
    long steps, deaths;
    Records_Totals(&steps, &deaths);
    Records_FormatTime(steps, time, sizeof(time));
    // A translation has to keep %s before %ld, as the time and the deaths are passed in that
    // order. A line longer than 95 bytes is cut.
    snprintf(line, sizeof(line),
             large ? Lang_Text("Time %s  Deaths %ld") : Lang_Text("Total time %s   Deaths %ld"), time,
             deaths);
    Draw_SetColor(0.7f, 0.7f, 0.7f, 1.0f);
    if (large) {
        Text_Centred(line, _width, 440);
    } else {
        Draw_DrawText(font, line, 250, 440);
    }
}
