// Hint: every line on the screens that names a key, in one table, and the name each key goes by
// for the player now: the key bound to the action on the keyboard, the pad's button, or the page's
// touch control, after the kind of input used last (Input_LastKind); where the pad or the touch
// controls have no such button the keyboard's key is named. With the default keys and a keyboard
// every line reads as it always did. The screens draw these lines and never spell a key themselves.
// Main thread only.
#ifndef HINT_H
#define HINT_H

#include <string>

#include "InputKey.h"

enum HintLine {
    HintLine_TitleStart,      // "Press [Space] to Start."
    HintLine_TitleContinue,   // "Press [Space] to Continue."
    HintLine_TitleNewGame,    // "Press [X] to Start."
    HintLine_TitleMenus,      // the level list and the settings
    HintLine_EndTitle,        // "Press [Space] to Title."
    HintLine_ListKeys,        // the level list: choose, play, back
    HintLine_ListMore,        // the level list: my levels, make one
    HintLine_MineKeys,        // My levels
    HintLine_MineNone,        // My levels, empty
    HintLine_MineAsk,         // My levels, before a delete
    HintLine_SettingsKeys,    // the settings: choose, change
    HintLine_SettingsMore,    // the settings: rebind, defaults, back
    HintLine_PausedGame,      // paused in the campaign
    HintLine_PausedAlone,     // paused in a level played alone
    HintLine_LinkPlay,        // a shared level, proven
    HintLine_LinkPlayAnyway,  // a shared level, not proven
    HintLine_LinkBack,        // a link that holds no level
    HintLine_LinkUnchecked,   // a shared level while its proof is checked
    HintLine_EditorAsk,       // the editor, leaving with changes
    HintLine_EditorBack,      // the editor, leaving with changes: stay
    HintLine_EditorLink,      // the editor: a proven level's link
    HintLine_EditorTitle,     // the editor: typing a title and an author
    HintLine_EditorKeepMine,  // the editor: the file changed on disk
    HintLine_EditorSaveNew,
    HintLine_MineChecking,  // My levels while proofs are checked: Escape leaves
    // The parts of the footers at a larger text scale, which packs them into lines (Hint_Footer).
    HintLine_ListPartChoose,
    HintLine_ListPartPlay,
    HintLine_ListPartBack,
    HintLine_ListPartMine,
    HintLine_ListPartMake,
    HintLine_MinePartPlay,
    HintLine_MinePartEdit,
    HintLine_MinePartNew,
    HintLine_MinePartDelete,
    HintLine_MinePartCampaign,
    HintLine_SettingsPartChoose,
    HintLine_SettingsPartChange,
    HintLine_SettingsPartBind,
    HintLine_SettingsPartDefaults,
    HintLine_SettingsPartBack,
    HintLine_Max
};

// The line with its keys named for the player now. The text lasts until the same line is asked for
// again.
const char* Hint_Line(HintLine line);
// The n lines from `first` on and then the parts `more`, packed as Text_Footer packs parts;
// returns the top of the first line.
int Hint_Footer(HintLine first, int n, const char* const* more, int n_more, int draw);
// One action's name as the lines show it, in brackets: "[Space]", "[A]", "[Go]".
void Hint_Key(InputKey key, char* out, int size);
// The x at which a line of the built-in font starts: `x` where it fits in a window `width` wide,
// else as far left as it needs (a long key name makes a line longer than it was laid out for).
int Hint_FitX(const char* text, int x, int width);

#endif
