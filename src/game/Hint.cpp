/*
 * Turns lines with {Name} placeholders into text naming the keys for the kind of input used last.
 * Hint_Line translates a line first, then hands each placeholder it finds in _keys to Hint_Name,
 * which picks the pad's, the touch control's or the keyboard's name; Hint_Key goes the same way
 * for a single action. The results are built anew on every call, so a changed binding, language or
 * input kind shows the next time a line is drawn. Hint_Footer gathers several such lines and
 * passes them on for layout.
 */
#include "Hint.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Input.h"
#include "Lang.h"
#include "Text.h"

static constexpr int HINT_LEN = 160;

// {Name} stands for a key: an action (named as in InputKey) or one of the fixed keys that some
// screens read themselves. Everything else is literal: keys the keyboard alone has.
static const char* const _lines[] = {
    LANG_N("Press {Jump} to Start."),
    LANG_N("Press {Jump} to Continue."),
    LANG_N("Press {Action2} to Start."),
    LANG_N("{L} Levels   {O} Settings"),
    LANG_N("Press {Jump} to Title."),
    LANG_N("{Up} {Down} choose   {Jump} play   {Esc} back"),
    LANG_N("{Right} my levels   [E] make a level"),
    LANG_N("{Jump} play  [E] edit  [N] new  [Del] delete  {Left} campaign"),
    LANG_N("None yet: [E] makes one."),
    LANG_N("[Y] delete it   [N] keep it"),
    LANG_N("{Up} {Down} choose   {Left} {Right} change"),
    LANG_N("{Continue} new key   [Delete] default keys   {Esc} back"),
    LANG_N("{Pause} go on   {Esc} title"),
    LANG_N("{Pause} go on   {Esc} leave"),
    LANG_N("{Jump} play it   {Esc} to the title"),
    LANG_N("{Jump} play it anyway   {Esc} to the title"),
    LANG_N("{Esc} to the title"),
    LANG_N("{Jump} play it now, unchecked   {Esc} to the title"),
    LANG_N("[S] Save and leave   [D] Leave without saving"),
    LANG_N("{Esc} Back to the editor"),
    LANG_N("[Ctrl+L] copy link"),
    LANG_N("[Tab] the other line   [Return] keep both   [Esc] leave them as they were"),
    LANG_N("[K] Keep mine, over it   [R] Reload it (mine goes)"),
    LANG_N("[N] Save mine as a new file   [Esc] Back to the editor"),
    LANG_N("{Esc} leaves"),
    LANG_N("{Up} {Down} choose"),
    LANG_N("{Jump} play"),
    LANG_N("{Esc} back"),
    LANG_N("{Right} my levels"),
    LANG_N("[E] make a level"),
    LANG_N("{Jump} play"),
    LANG_N("[E] edit"),
    LANG_N("[N] new"),
    LANG_N("[Del] delete"),
    LANG_N("{Left} campaign"),
    LANG_N("{Up} {Down} choose"),
    LANG_N("{Left} {Right} change"),
    LANG_N("{Continue} new key"),
    LANG_N("[Delete] default keys"),
    LANG_N("{Esc} back"),
};

// This compares the counts only. The order of _lines must be kept equal to that of HintLine by
// hand, since the enum value is the index.
static_assert(sizeof(_lines) / sizeof(_lines[0]) == HintLine_Max, "a text for every line");

// One buffer for each line, so different lines can be held at the same time without overwriting
// each other.
static char _text[HintLine_Max][HINT_LEN];

// A key by its name in the lines, with the pad's button and the touch control that do the same
// (null: none does). `action` is InputKey_Max for a fixed key, which is then `sym`.
struct HintKey {
    // Matched exactly, case included, against the text between the braces, in translated lines
    // too.
    const char* name;
    InputKey action;
    int sym;
    // Written as it stands, while `touch` goes through Lang_Text.
    const char* pad;
    const char* touch;
};

static const HintKey _keys[] = {
    {"Action1", InputKey_Action1, 0, nullptr, nullptr},
    {"Action2", InputKey_Action2, 0, nullptr, LANG_N("New game")},
    {"Up", InputKey_Up, 0, "D-pad up", LANG_N("Up")},
    {"Down", InputKey_Down, 0, "D-pad down", LANG_N("Down")},
    {"Left", InputKey_Left, 0, "D-pad left", LANG_N("Left")},
    {"Right", InputKey_Right, 0, "D-pad right", LANG_N("Right")},
    {"Jump", InputKey_Jump, 0, "A", LANG_N("Go")},
    {"Continue", InputKey_Continue, 0, "Start", nullptr},
    {"Restart", InputKey_Restart, 0, "X", LANG_N("Restart")},
    {"Mute", InputKey_Mute, 0, nullptr, LANG_N("Mute")},
    {"Rewind", InputKey_Rewind, 0, "LB", LANG_N("Rewind")},
    {"Pause", InputKey_Pause, 0, "Start", LANG_N("Pause")},
    {"Esc", InputKey_Max, SDLK_ESCAPE, "B", LANG_N("Back")},
    {"L", InputKey_Max, SDLK_l, nullptr, LANG_N("Levels")},
    {"O", InputKey_Max, SDLK_o, nullptr, LANG_N("Settings")},
    {"H", InputKey_Max, SDLK_h, nullptr, LANG_N("Solution")},
};

// SDL's lower-case key name as a hint writes it: "left shift" is [Left Shift], "escape" is [Esc].
static void Hint_KeyName(int sym, char* out, int size) {
    const char* name = sym == SDLK_ESCAPE ? "Esc" : Input_KeyName(sym);
    int n = snprintf(out, size, "[%s]", name);
    // A letter after the bracket or a space is raised: in "[left shift]" these are indexes 1 and
    // 6, giving "[Left Shift]". snprintf returns the length it wanted, which can exceed the
    // buffer, hence the second bound.
    for (int i = 1; i < n && i < size - 1; i++) {
        if (out[i - 1] == '[' || out[i - 1] == ' ') out[i] = static_cast<char>(toupper(out[i]));
    }
}

static void Hint_Name(const HintKey& k, char* out, int size) {
    InputKind kind = Input_LastKind();
    // A null here, from a keyboard or from a row without such a button, falls through to the
    // keyboard's name. On a pad {Mute} names the key, while {Jump} gives "[A]".
    const char* button = kind == InputKind_Gamepad ? k.pad : kind == InputKind_Touch ? k.touch : nullptr;
    if (button) {
        snprintf(out, size, "[%s]", kind == InputKind_Touch ? Lang_Text(button) : button);
        return;
    }
    int sym = k.sym;
    if (k.action != InputKey_Max) {
        int syms[INPUT_MAX_BINDING];
        // An action can have several keys; the first one bound is named, and 0 stands for none.
        sym = Input_GetBinding(k.action, syms) > 0 ? syms[0] : 0;
    }
    Hint_KeyName(sym, out, size);
}

void Hint_Key(InputKey key, char* out, int size) {
    // Meant for real actions: the fixed keys share InputKey_Max and can't be told apart here. An
    // action without a row in _keys comes out as "[?]".
    for (const HintKey& k : _keys) {
        if (k.action == key) {
            Hint_Name(k, out, size);
            return;
        }
    }
    snprintf(out, size, "[?]");
}

const char* Hint_Line(HintLine line) {
    char* out = _text[line];
    int len = 0;
    // The placeholders are looked for after translation, so a translated line may move them about
    // but must keep their names in English. The loop stops at 159 bytes to leave room for the
    // terminator.
    for (const char* p = Lang_Text(_lines[line]); *p && len < HINT_LEN - 1;) {
        // A brace that is never closed gives null here and is then copied like any other
        // character.
        const char* end = *p == '{' ? strchr(p, '}') : nullptr;
        const HintKey* key = nullptr;
        for (const HintKey& k : _keys) {
            // The lengths are compared first, so that {L} doesn't match the start of "Left". For
            // "{Jump}" end - p is 5, less 1 is the 4 letters of the name.
            if (end && static_cast<size_t>(end - p - 1) == strlen(k.name) &&
                strncmp(p + 1, k.name, end - p - 1) == 0)
                key = &k;
        }
        // Ordinary characters and unknown names both land here. For an unknown name just the brace
        // is copied now, and the rest follows one character at a time, so it shows as written.
        if (!key) {
            out[len++] = *p++;
            continue;
        }
        char name[48];
        Hint_Name(*key, name, sizeof(name));
        len += snprintf(out + len, HINT_LEN - len, "%s", name);
        // snprintf returns the length it wanted, not what it wrote. Without this clamp a cut name
        // would push len past the buffer, and the terminator below would be written outside it.
        if (len > HINT_LEN - 1) len = HINT_LEN - 1;
        p = end + 1;
    }
    out[len] = '\0';
    return out;
}

// Takes at most 12 parts, the table's lines before those of `more`; what exceeds that is left out.
int Hint_Footer(HintLine first, int n, const char* const* more, int n_more, int draw) {
    static constexpr int HINT_MAX_PARTS = 12;
    // Copies, so that the parts don't depend on the buffers behind Hint_Line or on the caller's
    // strings.
    std::string texts[HINT_MAX_PARTS];
    const char* parts[HINT_MAX_PARTS];
    int k = 0;
    for (int i = 0; i < n && k < HINT_MAX_PARTS; i++)
        texts[k++] = Hint_Line(static_cast<HintLine>(first + i));
    for (int i = 0; i < n_more && k < HINT_MAX_PARTS; i++) texts[k++] = more[i];
    // The pointers are taken once all the strings are in place, because assigning to a string can
    // invalidate its earlier c_str().
    for (int i = 0; i < k; i++) parts[i] = texts[i].c_str();
    return Text_Footer(parts, k, draw);
}

// Counts 8 pixels a glyph. In a window 640 wide a line of 70 glyphs takes 560 and leaves room =
// 80, so x = 100 becomes 80. With 90 glyphs room is -80 and the line starts at 0, running off the
// right edge rather than losing its beginning.
int Hint_FitX(const char* text, int x, int width) {
    int room = width - 8 * Draw_TextLength(text);
    if (x > room) x = room;
    return x < 0 ? 0 : x;
}
