// Settings: the player's choices, kept in settings.ini beside game.save. Lines of "name = value",
// '#' starting a comment line. Numbers: volume and music_volume (0 to 100), scale (0 automatic, or
// a whole factor), fullscreen and vsync (0 or 1), text_scale (1 or 2), game_speed (50 to 100 in
// steps of 10, the share of full speed the world runs at). Words: palette (normal, clear or
// contrast; Settings_Int gives its place in that list). Keys: key_up, key_down,
// key_left, key_right, key_jump, key_continue, key_restart, key_rewind, key_mute, key_pause, each a
// comma-separated list of SDL key names in lower case ("up, w"), which replaces that key's default keys.
// Unknown names are reported in one line and written back as they were, in their place; a number out of range
// is clamped and reported; a name given twice is in force, and written, on its last line. A file over 1 MB is
// kept aside whole and its first lines read. The environment variables of the SDL layer win over the file.
//
// Use: Settings_Load before the window opens (Game_Main does), Settings_ApplyBeforeWindow, open the
// window, Settings_Apply. Anyone may read Settings_Int("music_volume") at any time; a screen that
// changes a value calls Settings_SetInt and then Settings_Save. Main thread only.
#ifndef SETTINGS_H
#define SETTINGS_H

#include <string>

#include "Input.h"

// Reads the file (a missing one leaves the defaults and is no error). Returns 0 if it could not be read.
int Settings_Load(const char* fname);
// Writes the file read (or "settings.ini"): the player's lines kept, the known values as they are now.
int Settings_Save();

// What must be known before the window opens: the window's scale and the wait for the retrace.
void Settings_ApplyBeforeWindow();
// The rest, once the window is open: the volume, fullscreen and the key bindings.
void Settings_Apply();

// A number by name ("volume", "music_volume", "scale", "fullscreen", "vsync"); -1 for another name.
int Settings_Int(const char* name);
// A text by name: a word's setting as its word ("clear"); "levels_server", the level server's address
// ("http://host:port"; empty, the default, hides the level list's Shared page); "language", the
// language's code ("de", "es"; empty, the default, takes the environment's); "" for another name.
const char* Settings_Text(const char* name);
// Sets a number, clamped to its range; returns the value kept (-1 for an unknown name).
int Settings_SetInt(const char* name, int value);
// Its range, for a screen that steps through it; 0 for an unknown name.
int Settings_Range(const char* name, int* min, int* max);

// ---- the key bindings ----
// The logical key a binding's name ("key_left") sets, or InputKey_Max.
InputKey Settings_KeyOf(const char* name);
// The binding as text, "left, a", as it is in force now.
void Settings_KeyText(InputKey key, char* out, int size);
// Binds the key to this one key code alone (the settings screen's "press the new key"). 0, with *why
// in a line, when that would put Up and Down, or Left and Right, on one key: they would cancel out.
int Settings_BindKey(InputKey key, int sym, std::string* why = nullptr);
// Back to the default keys.
void Settings_ResetKey(InputKey key);

// The names the file knows, in the order the settings screen shows them; count in *n.
const char* const* Settings_Names(int* n);

#endif
