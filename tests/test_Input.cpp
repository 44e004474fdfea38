/*
 * Checks how raw key states become Released, Pressed and Holded, and how keys or the mouse give a
 * walking direction. Some tests set logical keys directly with Input_SetKey; others write into
 * SDL's own key array and let Input_Frame read it. Each call to either advances the state by one
 * step, so the number and order of calls matter. SDL's array outlives a test, so keys set there
 * are put back to 0 by the end.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "Draw.h"
#include "Input.h"
#include "test_support.h"

class InputTest : public ::testing::Test {
  protected:
    // Input_Init runs before each test, so a key held at the end of one does not start the next as
    // held.
    void SetUp() override {
        OpenTestWindow();
        Input_Init();
    }
};

TEST_F(InputTest, a_held_key_is_pressed_in_its_first_step_only) {
    EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Released);
    EXPECT_EQ(Input_AnyKey(), 0);
    const InputKeyStatus expected[] = {InputKey_Pressed, InputKey_Holded, InputKey_Holded};
    for (InputKeyStatus want : expected) {
        Input_SetKey(InputKey_Jump, 1);
        EXPECT_EQ(Input_GetKey(InputKey_Jump), want);
        // Input_AnyKey reports only a fresh press; a key that is merely held gives 0.
        EXPECT_EQ(Input_AnyKey(), want == InputKey_Pressed);
    }
    Input_SetKey(InputKey_Jump, 0);
    EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Released);
    Input_SetKey(InputKey_Jump, 1);
    EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Pressed);
}

TEST_F(InputTest, two_steps_in_one_frame_see_pressed_then_held) {
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_z] = 1;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Action1), InputKey_Pressed);
    // The key array has not changed since the last call. The second step alone turns Pressed into
    // Holded, so one press cannot trigger an action twice.
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Action1), InputKey_Holded);
    keys[SDLK_z] = 0;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Action1), InputKey_Released);
}

TEST_F(InputTest, return_and_keypad_enter_share_one_press) {
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_RETURN] = 1;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Pressed);
    // From here until both are up, at least one of the two keys is down in each step. Adding the
    // second or letting go of the first therefore gives no new press.
    keys[SDLK_KP_ENTER] = 1;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Holded);
    keys[SDLK_RETURN] = 0;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Holded);
    keys[SDLK_KP_ENTER] = 0;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Released);
    keys[SDLK_KP_ENTER] = 1;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Pressed);
    keys[SDLK_KP_ENTER] = 0;
}

TEST_F(InputTest, direction_from_keys_and_mouse) {
    // One over the square root of two: a diagonal is scaled to length 1, so it is no faster than a
    // straight direction.
    const float d = 0.70710677f;
    struct Case {
        bool up, down, left, right;
        unsigned buttons;
        int mx, my;
        int result;
        float x, y;
    } cases[] = {
        {true, false, false, false, 0, 0, 0, 1, 0, -1},
        {false, true, false, false, 0, 0, 0, 1, 0, 1},
        {false, false, true, false, 0, 0, 0, 1, -1, 0},
        {false, false, false, true, 0, 0, 0, 1, 1, 0},
        {true, false, true, false, 0, 0, 0, 1, -d, -d},
        {true, true, false, false, 0, 0, 0, 0, 0, 0},
        {true, true, false, true, 0, 0, 0, 1, 1, 0},
        {false, false, false, false, 0, 0, 0, 0, 0, 0},
        // A held button points from the window's centre to the pointer, whatever the keys say.
        {true, false, true, false, SDL_BUTTON(1), 480, 240, 1, 1, 0},
        {false, false, false, false, SDL_BUTTON(3), 320, 0, 1, 0, -1},
        {true, false, false, false, SDL_BUTTON(1), 320, 240, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Clears the keys of the previous case.
        Input_Init();
        Input_SetKey(InputKey_Up, c.up);
        Input_SetKey(InputKey_Down, c.down);
        Input_SetKey(InputKey_Left, c.left);
        Input_SetKey(InputKey_Right, c.right);
        // The 9s show that the vector is written even when the result is 0. For the mouse, 480,240
        // lies 160,0 from the centre 320,240 and becomes 1,0; a pointer on the centre has no
        // direction and gives 0,0, even with Up held.
        float dir[2] = {9, 9};
        EXPECT_EQ(Input_DirFrom(c.buttons, c.mx, c.my, dir), c.result);
        EXPECT_FLOAT_EQ(dir[0], c.x);
        EXPECT_FLOAT_EQ(dir[1], c.y);
    }
}

TEST_F(InputTest, w_a_s_d_walk_like_the_arrows) {
    struct Case {
        int sym;
        InputKey key;
        float x, y;
    };
    const Case cases[] = {{SDLK_w, InputKey_Up, 0, -1},
                          {SDLK_s, InputKey_Down, 0, 1},
                          {SDLK_a, InputKey_Left, -1, 0},
                          {SDLK_d, InputKey_Right, 1, 0}};
    Uint8* keys = SDL_GetKeyState(nullptr);
    for (const Case& c : cases) {
        keys[c.sym] = 1;
        Input_Frame();
        EXPECT_EQ(Input_GetKey(c.key), InputKey_Pressed) << c.sym;
        float dir[2];
        // With no mouse button down, the pointer position is ignored and the keys decide.
        EXPECT_EQ(Input_DirFrom(0, 0, 0, dir), 1);
        EXPECT_EQ(dir[0], c.x);
        EXPECT_EQ(dir[1], c.y);
        // Without this release the next letter would combine with this one, and W and S would
        // cancel out.
        keys[c.sym] = 0;
        Input_Frame();
        EXPECT_EQ(Input_GetKey(c.key), InputKey_Released);
    }
}

TEST_F(InputTest, alt_return_is_not_a_return_even_when_alt_is_let_go_first) {
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_LALT] = 1;
    keys[SDLK_RETURN] = 1;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Released);
    // Return is still down from the Alt combination, so letting go of Alt must not turn it into a
    // press. It counts again only after it has been released and pressed anew.
    keys[SDLK_LALT] = 0;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Released);
    keys[SDLK_RETURN] = 0;
    Input_Frame();
    keys[SDLK_RETURN] = 1;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Pressed);
    keys[SDLK_RETURN] = 0;
    Input_Frame();
}
