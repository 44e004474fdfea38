#include "LevelList.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Draw.h"
#include "DrawLoop.h"
#include "Hint.h"
#include "HintCounts.h"
#include "Input.h"
#include "Lang.h"
#include "LevelNames.h"
#include "Medal.h"
#include "Music.h"
#include "MyLevels.h"
#include "Records.h"
#include "SharedPage.h"
#include "Text.h"

static constexpr int LEVELLIST_ROWS = 22;  // rows on the screen; the list scrolls past them
static constexpr int LEVELLIST_TOP = 64;
static constexpr int LEVELLIST_LARGE_TOP = 56;  // the first row at a larger text scale

static int _count = 0;     // levels in the list
static int _selected = 0;  // the level the marker is on
static int _first = 0;     // the level in the top row
static int _chosen = -1;
static int _page = 0;        // 0 the campaign, 1 the player's own levels (MyLevels), 2 shared (SharedPage)
static int _make = 0;        // E: a new level of the player's own
static int _slow_shown = 0;  // a row of the frame drawn shows a time made at a slower game speed
static const char LEVELLIST_SLOW[] = LANG_N("* made at a slower game speed: not a best time");

static int LevelList_Pressed(InputKey key) { return Input_GetMenuKey(key) == InputKey_Pressed; }

// The rows on the screen: fewer at a larger text scale, down to the keys along the bottom.
static int LevelList_Rows() {
    if (Text_Scale() == 1) return LEVELLIST_ROWS;
    // A row's height is kept above the keys for the note on a slower time.
    int rows =
        (Hint_Footer(HintLine_ListPartChoose, 5, nullptr, 0, 0) - 4 - Text_Step() - LEVELLIST_LARGE_TOP) /
        Text_Step();
    return rows < 1 ? 1 : rows;
}

static void LevelList_Scroll() {
    int rows = LevelList_Rows();
    if (_selected < _first) _first = _selected;
    if (_selected >= _first + rows) _first = _selected - rows + 1;
}

void LevelList_Open(int count) {
    _count = count;
    _selected = Records_Furthest();
    // The upper clamp comes first: an empty list gives -1, which the next line lifts to 0.
    if (_selected >= _count) _selected = _count - 1;
    if (_selected < 0) _selected = 0;
    _first = 0;
    _chosen = -1;
    _page = _make = 0;
    LevelList_Scroll();
}

int LevelList_Proc() {
    Music_Step();
    if (LevelList_Pressed(InputKey_Right) || LevelList_Pressed(InputKey_Left)) {
        int to = LevelList_Pressed(InputKey_Right) ? _page + 1 : _page - 1;
        if (to > 2) to = 2;
        if (to == 2 && !SharedPage_Available()) to = 1;  // no server: no Shared page
        if (to < 0) to = 0;
        if (to == 2 && _page != 2) SharedPage_Open();
        _page = to;
        if (_page == 1) MyLevels_Scan();
        return 1;
    }
    if (_page == 2) return SharedPage_Proc();
    if (_page) return MyLevels_Proc();
    _make = Input_SymPressed(SDLK_e);
    if (_make) return 0;
    if (LevelList_Pressed(InputKey_Up) && _selected > 0) _selected--;
    if (LevelList_Pressed(InputKey_Down) && _selected < _count - 1) _selected++;
    LevelList_Scroll();
    int chosen = LevelList_Pressed(InputKey_Jump) || LevelList_Pressed(InputKey_Continue);
    if (chosen && _count > 0 && Records_Reached(_selected)) {
        _chosen = _selected;
        return 0;
    }
    return 1;
}

// The medal's column: 6 characters, or its heading's where a language's is longer.
static int LevelList_MedalWidth() {
    int n = Draw_TextLength(Lang_Text("Medal"));
    return n > 6 ? n : 6;
}

// One level's row: its number, name, best time and deaths, narrower at a larger text scale.
static void LevelList_Row(int level, int large, char* line, int size) {
    char best[32] = "-", deaths[16] = "", hints[16] = "";
    int reached = Records_Reached(level);
    if (!reached) snprintf(best, sizeof(best), "%s", Lang_Text("locked"));
    if (Records_Done(level)) Records_FormatTime(Records_Best(level), best, sizeof(best));
    if (Records_Done(level) && !Records_Best(level) && Records_SlowBest(level, nullptr)) {
        Records_FormatTime(Records_SlowBest(level, nullptr), best, sizeof(best) - 1);
        strcat(best, "*");  // made at a slower game speed: shown, but never a best time
        _slow_shown = 1;
    }
    if (reached) snprintf(deaths, sizeof(deaths), "%d", Records_Deaths(level));
    if (reached) snprintf(hints, sizeof(hints), "%d", HintCounts_Of(level));
    const char* mark = level == _selected ? ">" : " ";
    const char* medal = Lang_Text(Medal_Name(Medal_For(level, Records_Best(level))));
    if (large) {  // the medal by its initial: the row has room for one more character
        char initial[2] = {static_cast<char>(toupper(*medal)), '\0'};
        snprintf(line, size, "%s%2d %s %s %4s %s", mark, level + 1,
                 Text_Fit(LevelNames_Get(level), 20).c_str(), Text_Fit(best, 8).c_str(), deaths, initial);
    } else {
        // The hints after the medal, which keeps its place.
        snprintf(line, size, "%s %2d  %s %s %6s  %s %5s", mark, level + 1,
                 Text_Fit(LevelNames_Get(level), 30).c_str(), Text_Fit(best, 9).c_str(), deaths,
                 Text_Fit(medal, LevelList_MedalWidth()).c_str(), hints);
    }
    if (level == _selected) {
        Draw_SetColor(1.0f, 1.0f, 0.0f, 1.0f);
    } else if (reached) {
        Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        Draw_SetColor(0.45f, 0.45f, 0.45f, 1.0f);
    }
}

void LevelList_Draw() {
    if (_page == 2) {
        SharedPage_Draw();
        return;
    }
    if (_page) {
        MyLevels_Draw();
        return;
    }
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    int large = Text_Scale() > 1;
    _slow_shown = 0;
    char head[128], line[128];
    if (large) {
        Text_Centred(Lang_Text("Levels"), _width, 8);
        Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
        snprintf(head, sizeof(head), "%3s %s %s %4s", "", Text_Fit(Lang_Text("Level"), 20).c_str(),
                 Text_Fit(Lang_Text("Best"), 8).c_str(), Lang_Text("Dead"));
        Text_Draw(head, 16, 32);
        for (int row = 0; row < LevelList_Rows() && _first + row < _count; row++) {
            LevelList_Row(_first + row, 1, line, sizeof(line));
            Text_Draw(Text_Cut(line, _width - 16).c_str(), 16, LEVELLIST_LARGE_TOP + Text_Step() * row);
        }
        Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
        Hint_Footer(HintLine_ListPartChoose, 5, nullptr, 0, 1);
        if (_slow_shown)
            Text_Centred(Lang_Text("* at a slower speed"), _width,
                         Hint_Footer(HintLine_ListPartChoose, 5, nullptr, 0, 0) - Text_Step());
        return;
    }
    const char* title = Lang_Text("Levels");
    Draw_DrawText(font, title, (_width - Text_Width(title)) / 2, 24);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    snprintf(head, sizeof(head), "  %2s  %s %s %6s  %s %5s", "", Text_Fit(Lang_Text("Level"), 30).c_str(),
             Text_Fit(Lang_Text("Best"), 9).c_str(), Lang_Text("Deaths"),
             Text_Fit(Lang_Text("Medal"), LevelList_MedalWidth()).c_str(), Lang_Text("Hints"));
    Draw_DrawText(font, head, 40, 44);
    for (int row = 0; row < LEVELLIST_ROWS && _first + row < _count; row++) {
        LevelList_Row(_first + row, 0, line, sizeof(line));
        Draw_DrawText(font, line, 40, LEVELLIST_TOP + 16 * row);
    }
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    if (_slow_shown)
        Draw_DrawText(font, Lang_Text(LEVELLIST_SLOW), (_width - Text_Width(Lang_Text(LEVELLIST_SLOW))) / 2,
                      428);
    // Centred, as they were laid out for the default keys.
    const char* keys = Hint_Line(HintLine_ListKeys);
    Draw_DrawText(font, keys, Hint_FitX(keys, (640 - Text_Width(keys)) / 2, 640), 448);
    const char* more = Hint_Line(HintLine_ListMore);
    Draw_DrawText(font, more, Hint_FitX(more, (640 - Text_Width(more)) / 2, 640), 462);
}

int LevelList_Selected() { return _selected; }

Screen LevelList_Run(int* level) {
    LevelList_Open(LevelNames_CountLevels());
    for (;;) {
        Draw_Loop(LevelList_Proc, LevelList_Draw);
        MyLevels_StopChecks();
        // The player's own levels are played and edited from here; then the list again.
        if (_page == 2 && SharedPage_Act()) continue;
        if (_page == 1 && MyLevels_Act()) continue;
        if (!_page && _make) {
            _make = 0;
            MyLevels_New();
            continue;
        }
        *level = _chosen;
        return _chosen >= 0 ? Screen_Game : Screen_Title;
    }
}
