// The level list's Shared page and My levels' Publish in the real game under Xvfb, against the real
// level server of server/ on a local port: a level published, listed, played, its run sent and
// counted, taken down; and the game as before when no server is set or none answers.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.h"
#include "level_server.h"

static const char* const SHARED_LEVEL =
    "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n# title: Three steps\n# author: Ann\n"
    "# proof seed 1234\n47 -\n50 R\n";

class SharedE2e : public E2eGame {
  protected:
    void SetUp() override {
        E2eGame::SetUp();
        mkdir("data", 0755);
        std::string src = std::string(GAME_SOURCE_DIR) + "/data/";
        std::string cmd = "for f in '" + src + "'*.bmp '" + src + "'*.wav; do ln -s \"$f\" data/; done";
        ASSERT_EQ(system(cmd.c_str()), 0);
        mkdir("levels", 0755);
        WriteFile("levels/three.txt", SHARED_LEVEL);
    }
    void UseServer(const std::string& address) {
        WriteFile("settings.ini", "levels_server = " + address + "\n");
    }
    // The screen shows `text` in white at the foot line of the page.
    bool FootSays(const char* text, int r = 255, int g = 255, int b = 255) {
        return ShotUntil([&](SDL_Surface* s) { return E2e_ShowsText(s, 8, 432, text, r, g, b); });
    }
};

TEST_F(SharedE2e, a_level_is_published_listed_played_counted_and_taken_down) {
    LevelServer server(dir->path);
    ASSERT_TRUE(server.Listening());
    UseServer(server.Address());
    StartGame();
    Key("l");
    Key("Right");  // My levels, where its proof is checked first
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return E2e_ShowsText(s, 224, 64, "PROVEN", 255, 255, 0); }))
        << ReadFile("game.log");
    Key("p");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return E2e_ShowsText(s, 120, 214, "Publish three.txt to the level server?", 255, 255, 255);
    })) << ReadFile("game.log");
    Key("y");
    EXPECT_TRUE(FootSays("Published as level 1.")) << ReadFile("game.log");
    EXPECT_NE(ReadFile("published.txt").find("\n1 "), std::string::npos);

    Key("Right");  // Shared
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return E2e_ShowsText(s, 8, 64, "> Three steps", 255, 255, 0) &&
               E2e_ShowsText(s, 8 + 8 * 33, 64, "Ann", 255, 255, 0) &&
               E2e_ShowsText(s, 8 + 8 * 50, 64, "    7x3       0/0        -", 255, 255, 0);
    })) << ReadFile("game.log");
    Key("space");  // fetched, then played alone
    E2e_Sleep(1500);
    Key("Right", 1500);  // to the exit
    Key("space");        // past "level complete"
    EXPECT_TRUE(FootSays("Run sent: cleared in 1 of 1 plays.")) << ReadFile("game.log");
    EXPECT_TRUE(ShotUntil(
        [](SDL_Surface* s) { return E2e_ShowsText(s, 8 + 8 * 50, 64, "    7x3       1/1", 255, 255, 0); }));

    Key("Left");  // My levels
    Key("t");
    Key("y");
    EXPECT_TRUE(FootSays("Taken down from the level server.")) << ReadFile("game.log");
    EXPECT_EQ(ReadFile("published.txt").find("\n1 "), std::string::npos);
    Key("Right");
    EXPECT_TRUE(FootSays("0 levels shared, newest first."));
}

TEST_F(SharedE2e, without_a_server_the_page_is_not_there_and_one_that_does_not_answer_is_one_line) {
    StartGame();
    Key("l");
    Key("Right");
    Key("Right");  // no Shared page: still My levels
    EXPECT_TRUE(
        ShotUntil([](SDL_Surface* s) { return E2e_ShowsText(s, 284, 24, "My levels", 255, 255, 255); }));
    StopGame();
    UseServer("http://127.0.0.1:" + std::to_string(LevelServer_FreePort()));
    StartGame();
    Key("l");
    Key("Right");
    Key("Right");
    EXPECT_TRUE(FootSays("The level server cannot be reached")) << ReadFile("game.log");
    Key("Left");
    Key("Left");  // the campaign's page, as ever
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return E2e_ShowsText(s, 296, 24, "Levels", 255, 255, 255); }));
}
