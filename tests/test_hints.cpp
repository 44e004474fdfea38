// The menus answer the arrows and Return whatever the walking keys are bound to, and every line that
// names a key names it as bound, as the pad's button or as the touch control, by the input used last.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Audio.h"
#include "Hint.h"
#include "Input.h"
#include "LevelList.h"
#include "Records.h"
#include "Settings.h"
#include "SettingsScreen.h"
#include "TitleScreen.h"
#include "game_fixture.h"

// Every line as it reads with the default keys on a keyboard.
static const char* const _default_lines[] = {
    "Press [Space] to Start.",
    "Press [Space] to Continue.",
    "Press [X] to Start.",
    "[L] Levels   [O] Settings",
    "Press [Space] to Title.",
    "[Up] [Down] choose   [Space] play   [Esc] back",
    "[Right] my levels   [E] make a level",
    "[Space] play  [E] edit  [N] new  [Del] delete  [Left] campaign",
    "None yet: [E] makes one.",
    "[Y] delete it   [N] keep it",
    "[Up] [Down] choose   [Left] [Right] change",
    "[Return] new key   [Delete] default keys   [Esc] back",
    "[P] go on   [Esc] title",
    "[P] go on   [Esc] leave",
    "[Space] play it   [Esc] to the title",
    "[Space] play it anyway   [Esc] to the title",
    "[Esc] to the title",
    "[Space] play it now, unchecked   [Esc] to the title",
    "[S] Save and leave   [D] Leave without saving",
    "[Esc] Back to the editor",
    "[Ctrl+L] copy link",
    "[Tab] the other line   [Return] keep both   [Esc] leave them as they were",
    "[K] Keep mine, over it   [R] Reload it (mine goes)",
    "[N] Save mine as a new file   [Esc] Back to the editor",
    "[Esc] leaves",
    "[Up] [Down] choose",
    "[Space] play",
    "[Esc] back",
    "[Right] my levels",
    "[E] make a level",
    "[Space] play",
    "[E] edit",
    "[N] new",
    "[Del] delete",
    "[Left] campaign",
    "[Up] [Down] choose",
    "[Left] [Right] change",
    "[Return] new key",
    "[Delete] default keys",
    "[Esc] back",
};

static_assert(sizeof(_default_lines) / sizeof(_default_lines[0]) == HintLine_Max, "a line for each");

// Walking keys bound as a player might: none of them (the defaults), other letters, the arrows
// swapped, WASD alone, a key with a long name.
struct Walking {
    const char* keys[4];   // SDL's names for Up, Down, Left, Right; null: the defaults
    const char* shown[4];  // how the lines name them
};
static const Walking _walkings[] = {
    {{nullptr, nullptr, nullptr, nullptr}, {"[Up]", "[Down]", "[Left]", "[Right]"}},
    {{"i", "k", "j", "u"}, {"[I]", "[K]", "[J]", "[U]"}},
    {{"down", "up", "right", "left"}, {"[Down]", "[Up]", "[Right]", "[Left]"}},
    {{"w", "s", "a", "d"}, {"[W]", "[S]", "[A]", "[D]"}},
    {{"up", "down", "right ctrl", "right"}, {"[Up]", "[Down]", "[Right Ctrl]", "[Right]"}},
};
static const InputKey _walking_keys[4] = {InputKey_Up, InputKey_Down, InputKey_Left, InputKey_Right};

static void Bind(const Walking& w) {
    for (int i = 0; i < 4; i++) {
        int sym = w.keys[i] ? Input_KeyByName(w.keys[i]) : 0;
        ASSERT_TRUE(!w.keys[i] || sym) << w.keys[i];
        Input_SetBinding(_walking_keys[i], &sym, w.keys[i] ? 1 : 0);
    }
}

static void Unbind() {
    for (InputKey k : _walking_keys) Input_SetBinding(k, nullptr, 0);
    Input_SetLastKind(InputKind_Keyboard);
}

static std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// One step of a screen with the key of this SDL code held down from this step on, then let go.
static int Tap(int (*proc)(), int sym) {
    Uint8* state = SDL_GetKeyState(nullptr);
    state[sym] = 1;
    Input_KeyEvent(sym);
    Input_Frame();
    int r = proc();
    state[sym] = 0;
    Input_Frame();
    return r;
}

static int Sym(const char* name) { return Input_KeyByName(name); }

TEST_F(GameTest, every_line_names_the_walking_keys_as_bound) {
    static const char* const arrows[4] = {"[Up]", "[Down]", "[Left]", "[Right]"};
    for (const Walking& w : _walkings) {
        Bind(w);
        for (int line = 0; line < HintLine_Max; line++) {
            // The defaults' arrow names become the bound keys' names (through a mark, since a swap
            // names the arrows themselves).
            std::string want = _default_lines[line];
            for (int i = 0; i < 4; i++) want = Replaced(want, arrows[i], "@" + std::to_string(i));
            for (int i = 0; i < 4; i++) want = Replaced(want, "@" + std::to_string(i), w.shown[i]);
            EXPECT_EQ(Hint_Line(static_cast<HintLine>(line)), want) << "line " << line << ", " << w.shown[0];
        }
    }
    Unbind();
}

TEST_F(GameTest, the_lines_follow_the_input_used_last) {
    struct Case {
        InputKind kind;
        HintLine line;
        const char* want;
    } cases[] = {
        {InputKind_Gamepad, HintLine_TitleStart, "Press [A] to Start."},
        {InputKind_Gamepad, HintLine_ListKeys, "[D-pad up] [D-pad down] choose   [A] play   [B] back"},
        {InputKind_Gamepad, HintLine_PausedGame, "[Start] go on   [B] title"},
        // No pad button starts a new game: the keyboard's key is named.
        {InputKind_Gamepad, HintLine_TitleNewGame, "Press [X] to Start."},
        {InputKind_Touch, HintLine_TitleStart, "Press [Go] to Start."},
        {InputKind_Touch, HintLine_TitleNewGame, "Press [New game] to Start."},
        {InputKind_Touch, HintLine_TitleMenus, "[Levels] Levels   [Settings] Settings"},
        {InputKind_Touch, HintLine_PausedAlone, "[Pause] go on   [Back] leave"},
        {InputKind_Keyboard, HintLine_PausedAlone, "[P] go on   [Esc] leave"},
    };
    for (const Case& c : cases) {
        Input_SetLastKind(c.kind);
        EXPECT_STREQ(Hint_Line(c.line), c.want);
    }
    // A key of the keyboard makes the keyboard the input used last; a key of the pad's own would not.
    Input_SetLastKind(InputKind_Touch);
    Tap(ProcEnd, SDLK_F12);
    EXPECT_EQ(Input_LastKind(), InputKind_Keyboard);
    EXPECT_STREQ(Hint_Line(HintLine_EndTitle), "Press [Space] to Title.");
    // Rebinding Jump renames it everywhere it is named.
    int k = Sym("k");
    Input_SetBinding(InputKey_Jump, &k, 1);
    EXPECT_STREQ(Hint_Line(HintLine_LinkPlay), "[K] play it   [Esc] to the title");
    Input_SetBinding(InputKey_Jump, nullptr, 0);
}

// The key a menu takes for `key` when the player presses the arrow of `key`: the arrow's own, or the
// action it is bound to.
static InputKey ArrowMeans(int arrow, InputKey key) {
    for (InputKey k : _walking_keys) {
        int syms[INPUT_MAX_BINDING];
        int n = Input_GetBinding(k, syms);
        for (int i = 0; i < n; i++) {
            if (syms[i] == arrow) return k;
        }
    }
    return key;
}

TEST_F(GameTest, the_menus_answer_the_arrows_and_return_and_the_bound_keys) {
    static const int arrows[4] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
    WriteFile("progress.txt", "0 1 1 100 0\n1 1 1 100 0\n2 1 1 100 0\n3 1 0 0 0\n");
    for (const Walking& w : _walkings) {
        Bind(w);
        for (int i = 0; i < 4; i++) {
            int syms[INPUT_MAX_BINDING];
            Input_GetBinding(_walking_keys[i], syms);
            const int by[2] = {arrows[i], syms[0]};
            for (int b = 0; b < 2; b++) {
                InputKey means = b == 0 ? ArrowMeans(arrows[i], _walking_keys[i]) : _walking_keys[i];
                SCOPED_TRACE(std::string(w.shown[0]) + " key " + std::to_string(i) + " by " +
                             Input_KeyName(by[b]));
                // The level list: Up and Down move the marker; Right opens My levels, where Up and
                // Down no longer move it, and Left comes back.
                Records_Load("progress.txt", 0);
                LevelList_Open(6);
                ASSERT_EQ(LevelList_Selected(), 3);
                Tap(LevelList_Proc, by[b]);
                int moved = means == InputKey_Up ? 2 : means == InputKey_Down ? 4 : 3;
                EXPECT_EQ(LevelList_Selected(), moved);
                if (means == InputKey_Right) {
                    Tap(LevelList_Proc, Sym("up"));
                    EXPECT_EQ(LevelList_Selected(), 3) << "on the page of my levels";
                }
                // The settings: on the first row (the volume) Left and Right change it.
                SettingsScreen_Open();
                Settings_SetInt("volume", 50);
                Tap(SettingsScreen_Proc, by[b]);
                int volume = means == InputKey_Left ? 40 : means == InputKey_Right ? 60 : 50;
                EXPECT_EQ(Settings_Int("volume"), volume);
            }
        }
        // Return and keypad Enter start from the title and leave the end screen, bound or not.
        for (int sym : {SDLK_RETURN, SDLK_KP_ENTER}) {
            EXPECT_EQ(Tap(ProcTitle, sym), 0);
            EXPECT_EQ(Tap(ProcEnd, sym), 0);
        }
    }
    // Return bound to another action is that action's in the menus, not Continue's.
    int ret = SDLK_RETURN, c = SDLK_c;
    Input_SetBinding(InputKey_Restart, &ret, 1);
    Input_SetBinding(InputKey_Continue, &c, 1);
    EXPECT_EQ(Tap(ProcEnd, SDLK_RETURN), 1);
    EXPECT_EQ(Tap(ProcEnd, SDLK_KP_ENTER), 0);
    EXPECT_EQ(Tap(ProcEnd, SDLK_c), 0);
    Input_SetBinding(InputKey_Restart, nullptr, 0);
    Input_SetBinding(InputKey_Continue, nullptr, 0);
    Settings_SetInt("volume", 100);
    Audio_SetVolume(100);
    play = GamePlay_Quit;
    Unbind();
}
