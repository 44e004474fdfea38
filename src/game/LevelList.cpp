#include "LevelList.h"

#include <cstdio>
#include <cstring>

#include "Draw.h"
#include "DrawLoop.h"
#include "Hint.h"
#include "Input.h"
#include "LevelNames.h"
#include "Music.h"
#include "MyLevels.h"
#include "Records.h"
#include "Text.h"

static constexpr int LEVELLIST_ROWS = 22;  // rows on the screen; the list scrolls past them
static constexpr int LEVELLIST_TOP = 64;

static int _count = 0;     // levels in the list
static int _selected = 0;  // the level the marker is on
static int _first = 0;     // the level in the top row
static int _chosen = -1;
static int _page = 0;  // 0 the campaign, 1 the player's own levels (MyLevels)
static int _make = 0;  // E: a new level of the player's own

static int LevelList_Pressed(InputKey key) { return Input_GetMenuKey(key) == InputKey_Pressed; }

static void LevelList_Scroll() {
    if (_selected < _first) _first = _selected;
    if (_selected >= _first + LEVELLIST_ROWS) _first = _selected - LEVELLIST_ROWS + 1;
}

void LevelList_Open(int count) {
    _count = count;
    _selected = Records_Furthest();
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
        _page = LevelList_Pressed(InputKey_Right);
        if (_page) MyLevels_Scan();
        return 1;
    }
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

void LevelList_Draw() {
    if (_page) {
        MyLevels_Draw();
        return;
    }
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawText(font, "Levels", 296, 24);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    char head[128];
    snprintf(head, sizeof(head), "  %2s  %-30s %-9s %6s", "", "Level", "Best", "Deaths");
    Draw_DrawText(font, head, 40, 44);
    for (int row = 0; row < LEVELLIST_ROWS && _first + row < _count; row++) {
        int level = _first + row;
        char line[128], best[32] = "-", deaths[16] = "";
        int reached = Records_Reached(level);
        if (!reached) snprintf(best, sizeof(best), "locked");
        if (Records_Done(level)) Records_FormatTime(Records_Best(level), best, sizeof(best));
        if (reached) snprintf(deaths, sizeof(deaths), "%d", Records_Deaths(level));
        snprintf(line, sizeof(line), "%s %2d  %-30.30s %-9s %6s", level == _selected ? ">" : " ", level + 1,
                 LevelNames_Get(level), best, deaths);
        if (level == _selected) {
            Draw_SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        } else if (reached) {
            Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        } else {
            Draw_SetColor(0.45f, 0.45f, 0.45f, 1.0f);
        }
        Draw_DrawText(font, line, 40, LEVELLIST_TOP + 16 * row);
    }
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    // Centred, as they were laid out for the default keys.
    const char* keys = Hint_Line(HintLine_ListKeys);
    Draw_DrawText(font, keys, Hint_FitX(keys, (640 - 8 * static_cast<int>(strlen(keys))) / 2, 640), 448);
    const char* more = Hint_Line(HintLine_ListMore);
    Draw_DrawText(font, more, Hint_FitX(more, (640 - 8 * static_cast<int>(strlen(more))) / 2, 640), 462);
}

int LevelList_Selected() { return _selected; }

Screen LevelList_Run(int* level) {
    LevelList_Open(LevelNames_CountLevels());
    for (;;) {
        Draw_Loop(LevelList_Proc, LevelList_Draw);
        // The player's own levels are played and edited from here; then the list again.
        if (_page && MyLevels_Act()) continue;
        if (!_page && _make) {
            _make = 0;
            MyLevels_New();
            continue;
        }
        *level = _chosen;
        return _chosen >= 0 ? Screen_Game : Screen_Title;
    }
}
