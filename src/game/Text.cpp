#include "Text.h"

DrawFnt font = nullptr;

void Text_Init() { font = Draw_DefaultFont(255, 255, 255, 255); }

void Text_Shadowed(const char* text, int x, int y, float r, float g, float b) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    Draw_DrawText(font, text, x + 1, y + 1);
    Draw_SetColor(r, g, b, 1.0f);
    Draw_DrawText(font, text, x, y);
}
