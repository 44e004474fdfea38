/*
 * Feeds hand-made pad states to Gamepad_Map and checks the logical keys it fills in and the escape
 * flag it returns. The same button number can mean different things in the Controller, Raw and
 * Browser layouts, so the tables name the layout or are run under a single one. No pad or SDL
 * event is needed, since the state is a plain struct of hat, two stick axes and a button mask.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "Gamepad.h"

// Button i is bit i of the mask, so i must stay below the width of unsigned.
static unsigned Bit(int i) { return 1u << i; }

TEST(Gamepad, buttons_hat_and_stick_map_to_the_logical_keys_in_both_layouts) {
    struct Case {
        const char* what;
        GamepadLayout layout;
        GamepadState s;
        InputKey key;  // InputKey_Max: no key at all
        int escape;
    };
    const GamepadLayout C = GamepadLayout_Controller, R = GamepadLayout_Raw;
    // Bit 6 is Continue in the Controller layout but nothing in Raw, where bit 7 does that job.
    // Negative y on the stick is up. A stick exactly at the dead zone's edge is still at rest; one
    // unit further, as in "raw stick up", counts.
    const Case cases[] = {
        {"at rest", C, {0, 0, 0, 0}, InputKey_Max, 0},
        {"south", C, {0, 0, 0, Bit(0)}, InputKey_Jump, 0},
        {"east", C, {0, 0, 0, Bit(1)}, InputKey_Max, 1},
        {"west", C, {0, 0, 0, Bit(2)}, InputKey_Restart, 0},
        {"north", C, {0, 0, 0, Bit(3)}, InputKey_Max, 0},
        {"start", C, {0, 0, 0, Bit(6)}, InputKey_Continue, 0},
        {"left shoulder", C, {0, 0, 0, Bit(9)}, InputKey_Rewind, 0},
        {"d-pad up button", C, {0, 0, 0, Bit(11)}, InputKey_Up, 0},
        {"d-pad down button", C, {0, 0, 0, Bit(12)}, InputKey_Down, 0},
        {"d-pad left button", C, {0, 0, 0, Bit(13)}, InputKey_Left, 0},
        {"d-pad right button", C, {0, 0, 0, Bit(14)}, InputKey_Right, 0},
        {"hat up", C, {SDL_HAT_UP, 0, 0, 0}, InputKey_Up, 0},
        {"stick left", C, {0, -32768, 0, 0}, InputKey_Left, 0},
        {"stick down", C, {0, 0, 20000, 0}, InputKey_Down, 0},
        {"stick inside the dead zone", C, {0, GAMEPAD_DEAD_ZONE, -GAMEPAD_DEAD_ZONE, 0}, InputKey_Max, 0},
        {"raw south", R, {0, 0, 0, Bit(0)}, InputKey_Jump, 0},
        {"raw east", R, {0, 0, 0, Bit(1)}, InputKey_Max, 1},
        {"raw west", R, {0, 0, 0, Bit(2)}, InputKey_Restart, 0},
        {"raw start", R, {0, 0, 0, Bit(7)}, InputKey_Continue, 0},
        {"raw left shoulder", R, {0, 0, 0, Bit(4)}, InputKey_Rewind, 0},
        {"raw back is nothing", R, {0, 0, 0, Bit(6)}, InputKey_Max, 0},
        {"raw button 11 is no d-pad", R, {0, 0, 0, Bit(11)}, InputKey_Max, 0},
        {"raw hat right", R, {SDL_HAT_RIGHT, 0, 0, 0}, InputKey_Right, 0},
        {"raw stick up", R, {0, 0, -GAMEPAD_DEAD_ZONE - 1, 0}, InputKey_Up, 0},
    };
    for (const Case& c : cases) {
        // Left uninitialised on purpose of the check below: Gamepad_Map has to write each entry,
        // zeros included.
        int down[InputKey_Max];
        EXPECT_EQ(Gamepad_Map(&c.s, c.layout, down), c.escape) << c.what;
        // Comparing the whole array also catches extra keys. InputKey_Max equals no index, so such
        // a case expects zeros throughout.
        for (int k = 0; k < InputKey_Max; k++) EXPECT_EQ(down[k], k == c.key) << c.what << ", key " << k;
    }
}

TEST(Gamepad, a_diagonal_holds_two_directions_and_buttons_combine) {
    // Two hat bits and two buttons at once: each must act on its own, with escape reported beside
    // the jump key.
    GamepadState s = {SDL_HAT_UP | SDL_HAT_LEFT, 0, 0, Bit(0) | Bit(1)};
    int down[InputKey_Max];
    EXPECT_EQ(Gamepad_Map(&s, GamepadLayout_Controller, down), 1);
    EXPECT_TRUE(down[InputKey_Up] && down[InputKey_Left] && down[InputKey_Jump]);
    EXPECT_FALSE(down[InputKey_Down] || down[InputKey_Right]);
}

TEST(Gamepad, a_browser_pad_maps_by_the_gamepad_apis_standard_buttons) {
    struct Case {
        const char* what;
        GamepadState s;
        InputKey key;  // InputKey_Max: no key at all
        int escape;
    };
    // Left shoulder is bit 4 as in Raw, but start is bit 9, which the Controller layout uses for
    // Rewind. The d-pad takes bits 12 to 15, one higher than in Controller.
    const Case cases[] = {
        {"south", {0, 0, 0, Bit(0)}, InputKey_Jump, 0},
        {"east", {0, 0, 0, Bit(1)}, InputKey_Max, 1},
        {"west", {0, 0, 0, Bit(2)}, InputKey_Restart, 0},
        {"left shoulder", {0, 0, 0, Bit(4)}, InputKey_Rewind, 0},
        {"select is nothing", {0, 0, 0, Bit(8)}, InputKey_Max, 0},
        {"start", {0, 0, 0, Bit(9)}, InputKey_Continue, 0},
        {"d-pad up", {0, 0, 0, Bit(12)}, InputKey_Up, 0},
        {"d-pad down", {0, 0, 0, Bit(13)}, InputKey_Down, 0},
        {"d-pad left", {0, 0, 0, Bit(14)}, InputKey_Left, 0},
        {"d-pad right", {0, 0, 0, Bit(15)}, InputKey_Right, 0},
        {"stick right", {0, 32767, 0, 0}, InputKey_Right, 0},
    };
    for (const Case& c : cases) {
        int down[InputKey_Max];
        EXPECT_EQ(Gamepad_Map(&c.s, GamepadLayout_Browser, down), c.escape) << c.what;
        for (int k = 0; k < InputKey_Max; k++) EXPECT_EQ(down[k], k == c.key) << c.what << ", key " << k;
    }
}
