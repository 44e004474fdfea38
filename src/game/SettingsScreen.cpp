#include "SettingsScreen.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Audio.h"
#include "Draw.h"
#include "DrawLoop.h"
#include "Hint.h"
#include "Input.h"
#include "Music.h"
#include "Settings.h"
#include "Text.h"

static constexpr int SETTINGSSCREEN_TOP = 72;
static constexpr int SETTINGSSCREEN_LAST = 380;  // the lowest row's top, clear of the keys below

static constexpr int SETTINGSSCREEN_LARGE_TOP = 32;  // the first row at a larger text scale
// After the keys' parts (Hint): the note on what waits for the next start.
static const char* const SETTINGSSCREEN_FOOT[] = {"Scale, retrace, palette:", "at the next start.",
                                                  "Kept in settings.ini"};
static constexpr int SETTINGSSCREEN_FOOT_PARTS = sizeof(SETTINGSSCREEN_FOOT) / sizeof(SETTINGSSCREEN_FOOT[0]);

static int _row = 0;
static int _top = 0;          // the first row shown at a larger text scale, where they do not all fit
static int _waiting = 0;      // the row's key is rebound by the next key pressed
static std::string _refused;  // why the last key pressed was not bound, until the next key

static const char* SettingsScreen_Label(const char* name) {
    static const char* const labels[][2] = {{"volume", "Volume"},          {"music_volume", "Music volume"},
                                            {"scale", "Window scale"},     {"fullscreen", "Fullscreen"},
                                            {"vsync", "Wait for retrace"}, {"key_up", "Up"},
                                            {"key_down", "Down"},          {"key_left", "Left"},
                                            {"key_right", "Right"},        {"key_jump", "Jump / start"},
                                            {"key_continue", "Continue"},  {"key_restart", "Restart"},
                                            {"key_rewind", "Rewind"},      {"key_mute", "Mute"},
                                            {"key_pause", "Pause"},        {"text_scale", "Text size"},
                                            {"palette", "Palette"},        {"game_speed", "Game speed %"}};
    for (const auto& l : labels) {
        if (strcmp(l[0], name) == 0) return l[1];
    }
    return name;
}

// A number one step along its range: volumes in tens, the rest by one.
static void SettingsScreen_Change(const char* name, int dir) {
    int min, max;
    if (!Settings_Range(name, &min, &max)) return;
    int step = max >= 100 ? 10 : 1;
    int v = Settings_SetInt(name, Settings_Int(name) + dir * step);
    if (strcmp(name, "volume") == 0) Audio_SetVolume(v);
    if (strcmp(name, "fullscreen") == 0 && v != Draw_IsFullscreen()) Draw_ToggleFullscreen();
    if (strcmp(name, "text_scale") == 0) Text_SetScale(v);
}

static int SettingsScreen_Pressed(InputKey key) { return Input_GetMenuKey(key) == InputKey_Pressed; }

void SettingsScreen_Open() {
    _row = _top = 0;
    _waiting = 0;
    _refused.clear();
    // F11 and Alt+Return switch the mode behind the settings' back: show, and keep, what is on screen.
    Settings_SetInt("fullscreen", Draw_IsFullscreen());
}

int SettingsScreen_Proc() {
    Music_Step();  // the music goes on, at the volume being set
    int n;
    const char* const* names = Settings_Names(&n);
    const char* name = names[_row];
    InputKey key = Settings_KeyOf(name);
    if (_waiting) {
        int sym = Input_NewSym();
        if (sym) {
            _refused.clear();
            if (!Settings_BindKey(key, sym, &_refused)) _refused = "Not bound: " + _refused + ".";
            _waiting = 0;
        }
        return 1;
    }
    if (SettingsScreen_Pressed(InputKey_Up) && _row > 0) _row--;
    if (SettingsScreen_Pressed(InputKey_Down) && _row < n - 1) _row++;
    if (key == InputKey_Max) {
        if (SettingsScreen_Pressed(InputKey_Left)) SettingsScreen_Change(name, -1);
        if (SettingsScreen_Pressed(InputKey_Right)) SettingsScreen_Change(name, 1);
    } else if (SettingsScreen_Pressed(InputKey_Continue)) {
        _waiting = 1;
    } else if (Input_SymPressed(SDLK_DELETE)) {
        Settings_ResetKey(key);
    }
    return 1;
}

// A row's value as the screen shows it.
static void SettingsScreen_Value(int i, const char* name, char* value, int size) {
    InputKey key = Settings_KeyOf(name);
    if (key != InputKey_Max) {
        Settings_KeyText(key, value, size);
        if (_waiting && i == _row) snprintf(value, size, "press the new key...");
    } else if (strcmp(name, "scale") == 0 && Settings_Int("scale") == 0) {
        snprintf(value, size, "automatic");
    } else if (*Settings_Text(name)) {
        snprintf(value, size, "%s", Settings_Text(name));
    } else if (strcmp(name, "fullscreen") == 0 || strcmp(name, "vsync") == 0) {
        snprintf(value, size, "%s", Settings_Int(name) ? "on" : "off");
    } else {
        snprintf(value, size, "%d", Settings_Int(name));
    }
}

// At a larger text scale: as many rows as fit above the keys, scrolled to keep the chosen one.
static void SettingsScreen_DrawLarge(const char* const* names, int n) {
    if (!_refused.empty()) Draw_SetColor(1.0f, 0.5f, 0.4f, 1.0f);
    Text_Centred(_refused.empty() ? "Settings" : Text_Cut(_refused.c_str(), _width - 16).c_str(), _width, 8);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    int rows =
        (Hint_Footer(HintLine_SettingsPartChoose, 5, SETTINGSSCREEN_FOOT, SETTINGSSCREEN_FOOT_PARTS, 0) - 4 -
         SETTINGSSCREEN_LARGE_TOP) /
        Text_Step();
    if (rows < 1) rows = 1;
    if (_row < _top) _top = _row;
    if (_row >= _top + rows) _top = _row - rows + 1;
    for (int i = _top; i < n && i < _top + rows; i++) {
        char value[160], line[200];
        SettingsScreen_Value(i, names[i], value, sizeof(value));
        snprintf(line, sizeof(line), "%s %-16.16s %s", i == _row ? ">" : " ", SettingsScreen_Label(names[i]),
                 value);
        Draw_SetColor(1.0f, 1.0f, i == _row ? 0.0f : 1.0f, 1.0f);
        Text_Draw(Text_Cut(line, _width - 16).c_str(), 8,
                  SETTINGSSCREEN_LARGE_TOP + Text_Step() * (i - _top));
    }
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    Hint_Footer(HintLine_SettingsPartChoose, 5, SETTINGSSCREEN_FOOT, SETTINGSSCREEN_FOOT_PARTS, 1);
}

void SettingsScreen_Draw() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    int n;
    const char* const* names = Settings_Names(&n);
    if (Text_Scale() > 1) {
        SettingsScreen_DrawLarge(names, n);
        return;
    }
    Draw_DrawText(font, "Settings", 288, 24);
    // The numbers, a gap, the keys; closer together once more rows than fit 18 pixels apart.
    int keys = 0, step = (SETTINGSSCREEN_LAST - SETTINGSSCREEN_TOP - 14) / (n > 1 ? n - 1 : 1);
    while (keys < n && Settings_KeyOf(names[keys]) == InputKey_Max) keys++;
    if (step > 18) step = 18;
    for (int i = 0; i < n; i++) {
        char value[160], line[200];
        SettingsScreen_Value(i, names[i], value, sizeof(value));
        snprintf(line, sizeof(line), "%s %-18s %s", i == _row ? ">" : " ", SettingsScreen_Label(names[i]),
                 value);
        if (i == _row) {
            Draw_SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        } else {
            Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
        Draw_DrawText(font, line, 80, SETTINGSSCREEN_TOP + step * i + (i >= keys ? 14 : 0));
    }
    Draw_SetColor(1.0f, 0.5f, 0.4f, 1.0f);
    Draw_DrawText(font, _refused.substr(0, 70).c_str(), 80, SETTINGSSCREEN_LAST + 10);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    const char* choose = Hint_Line(HintLine_SettingsKeys);
    Draw_DrawText(font, choose, Hint_FitX(choose, 80, 640), 400);
    const char* more = Hint_Line(HintLine_SettingsMore);
    Draw_DrawText(font, more, Hint_FitX(more, 80, 640), 416);
    Draw_DrawText(font, "Scale, retrace and palette: at the next start. Kept in settings.ini", 80, 440);
}

Screen SettingsScreen_Run() {
    SettingsScreen_Open();
    Draw_Loop(SettingsScreen_Proc, SettingsScreen_Draw);
    Settings_Save();
    return Screen_Title;
}
