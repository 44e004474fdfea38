// A world for content tests: a scratch folder whose data/ holds tiny pictures and sounds of the
// test's own (so no test depends on the art), the catalogue built once, the sound device paused so
// every sound started stays countable, and levels written by the test.
#ifndef GAME_FIXTURE_H
#define GAME_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio.h"
#include "Entity.h"
#include "Input.h"
#include "test_support.h"

// Steps of the game screen with the keyboard's key `sym` held as SDL sees it (0: none), the frame
// loop's way: Input_Frame first.
void Frames(int sym, int steps);

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes data/level_NN.txt with a header and rows.
    static void WriteLevel(int n, const std::string& header, const std::vector<std::string>& rows,
                           const char* eol = "\n");
    // Builds level n at point and readies the progress globals and the view for play.
    static void Start(int n, int point);
    // Runs steps with the given keys held (letters U D L R Z X J C); stops early when `until`
    // returns true. Returns the steps run.
    static int Hold(const char* keys, int steps, bool (*until)() = nullptr);
    static std::vector<Entity*> OfType(int type);
    static Entity* Player();
    static int Playing(AudioSnd snd);
    static std::string TemplateOf(const Entity* e);
    // Mixes until every sound started so far has ended and been recycled.
    static void DrainMixer();

    ScratchDir* dir = nullptr;
};

#endif
