#include "Hud.h"

#include <cstdio>
#include <cstring>

#include "DeathLight.h"
#include "Draw.h"
#include "GameLib.h"
#include "LevelNames.h"
#include "Pause.h"
#include "ProgressState.h"
#include "Records.h"
#include "Solution.h"
#include "Text.h"

// A dark translucent band under a line of the built-in font (8 pixels a character) and its shadow.
static void Hud_Band(int x, int y, int chars) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.6f);
    Draw_FillRect(x - 4, y - 4, 8 * chars + 9, 17);
}

static void Hud_Line(const char* text, int x, int y, float r, float g, float b) {
    Hud_Band(x, y, static_cast<int>(strlen(text)));
    Text_Shadowed(text, x, y, r, g, b);
}

// Centred along the bottom edge.
static void Hud_Bottom(const char* text, float r, float g, float b) {
    int size[2];
    GameLib_GetSize(size);
    Hud_Line(text, (size[0] - 8 * static_cast<int>(strlen(text))) / 2, size[1] - 24, r, g, b);
}

// The bands under the level line and the message at the centre, where DrawGame writes them.
void Hud_Under() {
    if (game_level_reset == GameReset_Dead) DeathLight_Draw();  // under the lines, over the world
    char line[64];
    snprintf(line, sizeof(line), "Level: %lld.%d", static_cast<long long>(game_level) + 1, game_level_point);
    Hud_Band(16, 16, static_cast<int>(strlen(line)));
    if (game_level_reset == GameReset_LevelDone) Hud_Band(300, 300, 15);
    if (game_level_reset == GameReset_Dead) Hud_Band(300, 300, 13);
}

// The level's name for its first seconds: a campaign level's from the list, a level alone its own.
static const char* Hud_Name(const char* solo) {
    if (solo) return solo;
    return Records_LevelSteps() < HUD_NAME_STEPS ? LevelNames_Get(game_level) : "";
}

void Hud_Over(const char* solo) {
    if (Solution_Active()) {
        Hud_Line("Solution", 288, 40, 1.0f, 1.0f, 0.0f);
        Hud_Bottom("Any key: back to where you were", 0.8f, 0.8f, 0.8f);
        return;
    }
    if (Pause_Active()) {
        Hud_Line("Paused", 296, 240, 1.0f, 1.0f, 1.0f);
        Hud_Bottom(solo ? "[P] go on   [Esc] leave" : "[P] go on   [Esc] title", 0.8f, 0.8f, 0.8f);
    } else if (game_level_reset == GameReset_Playing && *Hud_Name(solo)) {
        Hud_Bottom(Hud_Name(solo), 1.0f, 1.0f, 1.0f);
    }
}
