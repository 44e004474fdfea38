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
#include "Lang.h"
#include "Music.h"
#include "Settings.h"
#include "Text.h"

static constexpr int SETTINGSSCREEN_TOP = 72;
static constexpr int SETTINGSSCREEN_LAST = 380;  // the lowest row's top, clear of the keys below

static constexpr int SETTINGSSCREEN_LARGE_TOP = 32;  // the first row at a larger text scale
// After the keys' parts (Hint): the note on what waits for the next start.
static const char* const SETTINGSSCREEN_FOOT[] = {
    LANG_N("Scale, retrace, palette:"), LANG_N("at the next start."), LANG_N("Kept in settings.ini")};
static constexpr int SETTINGSSCREEN_FOOT_PARTS = sizeof(SETTINGSSCREEN_FOOT) / sizeof(SETTINGSSCREEN_FOOT[0]);

static int _row = 0;
static int _top = 0;          // the first row shown at a larger text scale, where they do not all fit
static int _waiting = 0;      // the row's key is rebound by the next key pressed
static std::string _refused;  // why the last key pressed was not bound, until the next key

static const char* SettingsScreen_Label(const char* name) {
    static const char* const labels[][2] = {
        {"volume", LANG_N("Volume")},          {"music_volume", LANG_N("Music volume")},
        {"scale", LANG_N("Window scale")},     {"fullscreen", LANG_N("Fullscreen")},
        {"vsync", LANG_N("Wait for retrace")}, {"key_up", LANG_N("Up")},
        {"key_down", LANG_N("Down")},          {"key_left", LANG_N("Left")},
        {"key_right", LANG_N("Right")},        {"key_jump", LANG_N("Jump / start")},
        {"key_continue", LANG_N("Continue")},  {"key_restart", LANG_N("Restart")},
        {"key_rewind", LANG_N("Rewind")},      {"key_mute", LANG_N("Mute")},
        {"key_pause", LANG_N("Pause")},        {"text_scale", LANG_N("Text size")},
        {"palette", LANG_N("Palette")},        {"game_speed", LANG_N("Game speed %")}};
    for (const auto& l : labels) {
        if (strcmp(l[0], name) == 0) return Lang_Text(l[1]);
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
            if (!Settings_BindKey(key, sym, &_refused))
                _refused = Lang_Format("Not bound: %s.", _refused.c_str());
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

// A word setting's value in the player's language; the file keeps the English word.
static const char* SettingsScreen_Word(const char* word) {
    static const char* const words[] = {LANG_N("normal"), LANG_N("clear"), LANG_N("contrast")};
    for (const char* w : words)
        if (strcmp(w, word) == 0) return Lang_Text(w);
    return word;
}

// The note's parts in the player's language, for Hint_Footer.
static const char* const* SettingsScreen_Foot() {
    static const char* foot[SETTINGSSCREEN_FOOT_PARTS];
    for (int i = 0; i < SETTINGSSCREEN_FOOT_PARTS; i++) foot[i] = Lang_Text(SETTINGSSCREEN_FOOT[i]);
    return foot;
}

// A row's value as the screen shows it.
static void SettingsScreen_Value(int i, const char* name, char* value, int size) {
    InputKey key = Settings_KeyOf(name);
    if (key != InputKey_Max) {
        Settings_KeyText(key, value, size);
        if (_waiting && i == _row) snprintf(value, size, "%s", Lang_Text("press the new key..."));
    } else if (strcmp(name, "scale") == 0 && Settings_Int("scale") == 0) {
        snprintf(value, size, "%s", Lang_Text("automatic"));
    } else if (*Settings_Text(name)) {
        snprintf(value, size, "%s", SettingsScreen_Word(Settings_Text(name)));
    } else if (strcmp(name, "fullscreen") == 0 || strcmp(name, "vsync") == 0) {
        snprintf(value, size, "%s", Settings_Int(name) ? Lang_Text("on") : Lang_Text("off"));
    } else {
        snprintf(value, size, "%d", Settings_Int(name));
    }
}

// At a larger text scale: as many rows as fit above the keys, scrolled to keep the chosen one.
static void SettingsScreen_DrawLarge(const char* const* names, int n) {
    if (!_refused.empty()) Draw_SetColor(1.0f, 0.5f, 0.4f, 1.0f);
    Text_Centred(_refused.empty() ? Lang_Text("Settings") : Text_Cut(_refused.c_str(), _width - 16).c_str(),
                 _width, 8);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    int rows =
        (Hint_Footer(HintLine_SettingsPartChoose, 5, SettingsScreen_Foot(), SETTINGSSCREEN_FOOT_PARTS, 0) -
         4 - SETTINGSSCREEN_LARGE_TOP) /
        Text_Step();
    if (rows < 1) rows = 1;
    if (_row < _top) _top = _row;
    if (_row >= _top + rows) _top = _row - rows + 1;
    for (int i = _top; i < n && i < _top + rows; i++) {
        char value[160], line[200];
        SettingsScreen_Value(i, names[i], value, sizeof(value));
        snprintf(line, sizeof(line), "%s %s %s", i == _row ? ">" : " ",
                 Text_Fit(SettingsScreen_Label(names[i]), 16).c_str(), value);
        Draw_SetColor(1.0f, 1.0f, i == _row ? 0.0f : 1.0f, 1.0f);
        Text_Draw(Text_Cut(line, _width - 16).c_str(), 8,
                  SETTINGSSCREEN_LARGE_TOP + Text_Step() * (i - _top));
    }
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    Hint_Footer(HintLine_SettingsPartChoose, 5, SettingsScreen_Foot(), SETTINGSSCREEN_FOOT_PARTS, 1);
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
    const char* title = Lang_Text("Settings");
    Draw_DrawText(font, title, (_width - Text_Width(title)) / 2, 24);
    // The numbers, a gap, the keys; closer together once more rows than fit 18 pixels apart.
    int keys = 0, step = (SETTINGSSCREEN_LAST - SETTINGSSCREEN_TOP - 14) / (n > 1 ? n - 1 : 1);
    while (keys < n && Settings_KeyOf(names[keys]) == InputKey_Max) keys++;
    if (step > 18) step = 18;
    for (int i = 0; i < n; i++) {
        char value[160], line[200];
        SettingsScreen_Value(i, names[i], value, sizeof(value));
        snprintf(line, sizeof(line), "%s %s %s", i == _row ? ">" : " ",
                 Text_Fit(SettingsScreen_Label(names[i]), 18).c_str(), value);
        if (i == _row) {
            Draw_SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        } else {
            Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
        Draw_DrawText(font, line, 80, SETTINGSSCREEN_TOP + step * i + (i >= keys ? 14 : 0));
    }
    Draw_SetColor(1.0f, 0.5f, 0.4f, 1.0f);
    Draw_DrawText(font, Text_First(_refused.c_str(), 70).c_str(), 80, SETTINGSSCREEN_LAST + 10);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    const char* choose = Hint_Line(HintLine_SettingsKeys);
    Draw_DrawText(font, choose, Hint_FitX(choose, 80, 640), 400);
    const char* more = Hint_Line(HintLine_SettingsMore);
    Draw_DrawText(font, more, Hint_FitX(more, 80, 640), 416);
    Draw_DrawText(font, Lang_Text("Scale, retrace and palette: at the next start. Kept in settings.ini"), 80,
                  440);
}

Screen SettingsScreen_Run() {
    SettingsScreen_Open();
    Draw_Loop(SettingsScreen_Proc, SettingsScreen_Draw);
    Settings_Save();
    return Screen_Title;
}
