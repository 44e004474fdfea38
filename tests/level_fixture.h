// The level tools' tests: the game opened headless once a test program, and a fixture that lives
// in a scratch folder holding its own data/level_00.txt.
#ifndef LEVEL_FIXTURE_H
#define LEVEL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Route.h"
#include "test_support.h"

// folder that holds its own data/level_00.txt.
// The game opened headless once for the whole program, from the repository root.
inline void Levels_Open() {
    static int ready = 0;
    if (!ready && !LevelSim_Init(GAME_SOURCE_DIR, 1)) abort();
    ready = 1;
}

class LevelFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Levels_Open(); }
    void SetUp() override {
        dir = new ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (system("mkdir -p data") != 0) abort();
    }
    void TearDown() override { delete dir; }
    static void Level(const std::string& text) { WriteFile("data/level_00.txt", text); }
    static std::vector<RouteCmd> Route(const std::string& text) {
        std::vector<RouteCmd> cmds;
        std::string err;
        EXPECT_TRUE(Route_Parse(text, "route", &cmds, &err)) << err;
        return cmds;
    }
    ScratchDir* dir = nullptr;
};

// A corridor from save point 1 to the exit, four cells to the right.
static const char* const CORRIDOR =
    "7 3\n"
    "# # # # # # #\n"
    "# S1. . . E #\n"
    "r r r r r r r\n";

#endif
