#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "Anim.h"
#include "Audio.h"
#include "test_support.h"

// The handles are distinct types: a picture handed where an animation, a font or a sound is wanted
// does not compile.
static_assert(!std::is_convertible<DrawImg, Anim>::value && !std::is_convertible<Anim, DrawImg>::value,
              "pictures and animations are different handles");
static_assert(!std::is_convertible<DrawImg, DrawFnt>::value && !std::is_convertible<DrawFnt, DrawImg>::value,
              "pictures and fonts are different handles");
static_assert(!std::is_convertible<AudioSnd, DrawImg>::value && !std::is_convertible<AudioSnd, Anim>::value &&
                  !std::is_convertible<Anim, AudioSnd>::value &&
                  !std::is_convertible<DrawImg, AudioSnd>::value,
              "sounds are no pictures nor animations");

static Anim LoadStrip(int w, int frames, float fps) {
    ScratchDir dir("anim");
    WriteFile("strip.bmp", MakeBmp32(w, 4, std::vector<uint8_t>(w * 4 * 4, 200)));
    return Anim_LoadAnim("strip.bmp", frames, fps);
}

TEST(Animation, frames_follow_the_clock_and_repeat) {
    OpenTestWindow();
    Anim two = LoadStrip(64, 2, 3);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Anim_GetTime(two), 666);
    struct Case {
        int ms, frame;
    } two_cases[] = {{0, 0}, {332, 0}, {333, 1}, {665, 1}, {666, 0}, {1000, 1}};
    for (const Case& c : two_cases) EXPECT_EQ(Anim_Frame(two, c.ms), c.frame) << c.ms;

    Anim three = LoadStrip(96, 3, 5);
    EXPECT_EQ(Anim_GetTime(three), 600);
    EXPECT_EQ(Anim_Frame(three, 1250), 0);
    EXPECT_EQ(Anim_Frame(three, 599), 2);
    Anim_FreeAnim(two);
    Anim_FreeAnim(three);
}

TEST(Animation, frame_width_truncates) {
    OpenTestWindow();
    Anim a = LoadStrip(100, 3, 10);
    int w = 0, h = 0;
    Anim_GetSize(a, &w, &h);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 4);
    Anim_FreeAnim(a);
}

TEST(Animation, player_restarts_and_only_animations_keep_time) {
    OpenTestWindow();
    Anim a = LoadStrip(64, 2, 3);
    AnimPlay p;
    AnimPlay_SetImg(&p, nullptr);
    AnimPlay_IncTime(&p, 400);
    EXPECT_EQ(p.time_ms, 0);
    int w = -7, h = -7;
    AnimPlay_GetSize(&p, &w, &h);  // empty: outputs untouched
    EXPECT_EQ(w, -7);
    AnimPlay_Draw(&p, 0, 0);

    AnimPlay_SetAnim(&p, a);
    AnimPlay_IncTime(&p, 400);
    AnimPlay copy;
    AnimPlay_Copy(&copy, &p);
    EXPECT_EQ(copy.time_ms, 400);
    AnimPlay_SetAnim(&p, a);
    EXPECT_EQ(p.time_ms, 0);
    EXPECT_EQ(p.img, nullptr);
    Anim_FreeAnim(a);
}

// 24.8 days of one animation reach the top of a 32-bit millisecond count; the frame goes on from
// where it was instead of overflowing.
TEST(Animation, a_player_running_for_weeks_keeps_its_frame_sequence) {
    OpenTestWindow();
    Anim a = LoadStrip(64, 2, 3);  // 333 ms a frame, 666 a cycle
    AnimPlay p;
    AnimPlay_SetAnim(&p, a);
    p.time_ms = INT_MAX - 10;
    int ms = INT_MAX - 10;
    for (int step = 0; step < 100; step++) {
        AnimPlay_IncTime(&p, 16);
        ms = (ms % 666 + 16) % 666;  // the phase, counted apart
        ASSERT_GE(p.time_ms, 0);
        EXPECT_EQ(Anim_Frame(a, p.time_ms), ms / 333) << step;
    }
    // Found by fuzzing: one increment as large as the count itself.
    AnimPlay_SetAnim(&p, a);
    AnimPlay_IncTime(&p, 1016);
    AnimPlay_IncTime(&p, 2147483000);
    EXPECT_EQ(Anim_Frame(a, p.time_ms), static_cast<int>((1016LL + 2147483000) % 666 / 333));
    Anim_FreeAnim(a);
}

// Counts that would divide by zero later are refused when the strip is loaded.
TEST(Animation, strips_that_cannot_play_are_refused_with_one_line) {
    OpenTestWindow();
    struct Case {
        int w, frames;
        float fps;
    } cases[] = {{64, 0, 3}, {64, -1, 3}, {64, 2, 0}, {64, 2, -5}, {64, 2, 1001}, {64, 2, NAN}, {3, 4, 3}};
    for (const Case& c : cases) {
        LogCapture cap;
        EXPECT_EQ(LoadStrip(c.w, c.frames, c.fps), nullptr) << c.frames << " at " << c.fps;
        std::string out = cap.Finish();
        EXPECT_EQ(out.rfind("Anim_LoadAnim: ", 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    Anim tiny = LoadStrip(4, 4, 1000);
    EXPECT_NE(tiny, nullptr);  // one-pixel frames of 1 ms still play
    Anim_FreeAnim(tiny);
}
