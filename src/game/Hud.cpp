#include "Hud.h"

#include <cstdio>
#include <cstring>

#include "DeathLight.h"
#include "Draw.h"
#include "GameLib.h"
#include "LevelNames.h"
#include "Pause.h"
#include "Records.h"
#include "Screens.h"
#include "Solution.h"

// A dark translucent band under a line of the built-in font (8 pixels a character) and its shadow.
static void Hud_Band(int x, int y, int chars) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.6f);
    Draw_FillRect(x - 4, y - 4, 8 * chars + 9, 17);
}

static void Hud_Line(const char* text, int x, int y, float r, float g, float b) {
    Hud_Band(x, y, static_cast<int>(strlen(text)));
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    Draw_DrawText(font, text, x + 1, y + 1);
    Draw_SetColor(r, g, b, 1.0f);
    Draw_DrawText(font, text, x, y);
}

// Centred along the bottom edge.
static void Hud_Bottom(const char* text, float r, float g, float b) {
    int size[2];
    GameLib_GetSize(size);
    Hud_Line(text, (size[0] - 8 * static_cast<int>(strlen(text))) / 2, size[1] - 24, r, g, b);
}

// The level line and the message at the centre over their bands, as DrawGame writes them.
static void Hud_Game() {
    if (game_level_reset == GameReset_Dead) DeathLight_Draw();  // under the lines, over the world
    char line[64];
    snprintf(line, sizeof(line), "Level: %lld.%d", static_cast<long long>(game_level) + 1, game_level_point);
    Hud_Band(16, 16, static_cast<int>(strlen(line)));
    if (game_level_reset == GameReset_LevelDone) Hud_Band(300, 300, 15);
    if (game_level_reset == GameReset_Dead) Hud_Band(300, 300, 13);
    DrawGame();
}

void Hud_Draw() {
    if (Solution_Active()) {
        // The end point reached in a demonstration must not end the game screen as DrawGame would.
        if (game_level_reset != GameReset_GameDone) Hud_Game();
        Hud_Line("Solution", 288, 40, 1.0f, 1.0f, 0.0f);
        Hud_Bottom("Any key: back to where you were", 0.8f, 0.8f, 0.8f);
        return;
    }
    Hud_Game();
    if (Pause_Active()) {
        Hud_Line("Paused", 296, 240, 1.0f, 1.0f, 1.0f);
        // A level played alone leaves for the editor or the shell, not the title.
        Hud_Bottom(GameScreen_Solo() ? "[P] go on   [Esc] leave" : "[P] go on   [Esc] title", 0.8f, 0.8f,
                   0.8f);
    } else if (game_level_reset == GameReset_Playing && !GameScreen_Solo() &&
               Records_LevelSteps() < HUD_NAME_STEPS && *LevelNames_Get(game_level)) {
        Hud_Bottom(LevelNames_Get(game_level), 1.0f, 1.0f, 1.0f);
    }
}
