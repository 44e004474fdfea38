#include "Hud.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeathLight.h"
#include "Draw.h"
#include "GameLib.h"
#include "Hint.h"
#include "Lang.h"
#include "LevelNames.h"
#include "Pause.h"
#include "ProgressState.h"
#include "Records.h"
#include "Solution.h"
#include "Text.h"

// A dark translucent band under a line of `chars` glyphs at the text scale, and its shadow.
static void Hud_Band(int x, int y, int chars) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.6f);
    Draw_FillRect(x - 4, y - 4, Text_Height() * chars + 9, Text_Height() + 9);
}

// At a larger text scale a line is cut to the screen and centred on it (Text_X).
static void Hud_Line(const char* text, int x, int y, float r, float g, float b) {
    if (x < 0) x = (_width - 8 * Draw_TextLength(text)) / 2;  // centred as at scale 1
    std::string cut = Text_Scale() > 1 ? Text_Cut(text, _width - 16) : text;
    x = Text_X(cut.c_str(), x);
    Hud_Band(x, y, Draw_TextLength(cut.c_str()));
    Text_Shadowed(cut.c_str(), x, y, r, g, b);
}

// Centred along the bottom edge; at a larger text scale wrapped onto lines stacked up from there.
static void Hud_Bottom(const char* text, float r, float g, float b) {
    int size[2];
    GameLib_GetSize(size);
    std::vector<std::string> lines(1, text);
    if (Text_Scale() > 1) lines = Text_Wrap(text, Text_Columns(size[0] - 16));
    int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; i++) {
        const char* line = lines[i].c_str();
        int y = size[1] - 16 - Text_Height() - (n - 1 - i) * (Text_Height() + 9);
        Hud_Line(line, (size[0] - Text_Width(line)) / 2, y, r, g, b);
    }
}

// The bands under the level line and the message at the centre, where DrawGame writes them.
void Hud_Under(const char* level_line) {
    if (game_level_reset == GameReset_Dead) DeathLight_Draw();  // under the lines, over the world
    Hud_Band(16, 16, Draw_TextLength(level_line));
    const char* done = Lang_Text("Level Complete.");
    const char* dead = Lang_Text("You are dead.");
    if (game_level_reset == GameReset_LevelDone) Hud_Band(Text_X(done, 300), 300, Draw_TextLength(done));
    if (game_level_reset == GameReset_Dead) Hud_Band(Text_X(dead, 300), 300, Draw_TextLength(dead));
}

// The level's name for its first seconds: a campaign level's from the list, a level alone its own.
static const char* Hud_Name(const char* solo) {
    if (solo) return solo;
    return Records_LevelSteps() < HUD_NAME_STEPS ? LevelNames_Get(game_level) : "";
}

void Hud_Medal(const char* line) {
    Hud_Line(line, Text_X(line, 300), 300 + Text_Height() + 8, 1.0f, 0.8f, 0.2f);
}

void Hud_Over(const char* solo) {
    if (Solution_Active()) {
        Hud_Line(Lang_Text("Solution"), -1, 40, 1.0f, 1.0f, 0.0f);
        Hud_Bottom(Lang_Text("Any key: back to where you were"), 0.8f, 0.8f, 0.8f);
        return;
    }
    if (Pause_Active()) {
        Hud_Line(Lang_Text("Paused"), -1, 240, 1.0f, 1.0f, 1.0f);
        Hud_Bottom(Hint_Line(solo ? HintLine_PausedAlone : HintLine_PausedGame), 0.8f, 0.8f, 0.8f);
    } else if (game_level_reset == GameReset_Playing && *Hud_Name(solo)) {
        Hud_Bottom(Hud_Name(solo), 1.0f, 1.0f, 1.0f);
    }
}
