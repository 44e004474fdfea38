// SettingsScreen: the settings screen (O on the title): the volumes, the window's scale, fullscreen,
// the wait for the retrace and the key bindings, one row each. Up and Down choose a row, Left and
// Right change a number, Return on a key's row waits for the new key to be pressed, Delete gives a
// key back its defaults, Escape goes back; leaving writes settings.ini. Main thread only.
#ifndef SETTINGSSCREEN_H
#define SETTINGSSCREEN_H

#include "Screen.h"

// Returns the screen that follows: the title.
Screen SettingsScreen_Run();

// ---- the screen's hooks, for the tests ----
void SettingsScreen_Open();
int SettingsScreen_Proc();
void SettingsScreen_Draw();

#endif
