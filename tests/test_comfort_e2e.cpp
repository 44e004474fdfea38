// The comforts of the real game under a private X server: a window scaled to the desktop,
// fullscreen, restart, W A S D, mute, progress saved as it happens and a clean end on SIGTERM.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e_support.h"

static bool Title(SDL_Surface* s) {
    return E2e_ShowsText(s, 300, 300, "Press [Space] to Start.", 255, 255, 255);
}
static bool Dead(SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0); }

TEST_F(E2eGame, the_window_is_scaled_to_fit_the_desktop_unless_the_user_chose) {
    struct Case {
        const char* screen;
        const char* user_scaling;  // null: not set
        const char* window;
    };
    const Case cases[] = {
        {"1024x768", nullptr, "640x480"},
        {"1920x1080", nullptr, "1280x960"},
        {"1920x1080", "1", "640x480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.user_scaling ? " with the user's scaling" : ""));
        if (c.user_scaling)
            setenv("SDL12COMPAT_WINDOW_SCALING", c.user_scaling, 1);
        else
            unsetenv("SDL12COMPAT_WINDOW_SCALING");
        StartX(c.screen);
        StartGame();
        E2e_PollUntil([&] { return WindowSize() == c.window; }, 3000);
        EXPECT_EQ(WindowSize(), c.window);
        EXPECT_TRUE(ShotUntil(Title));  // the shot stays the 640 x 480 picture
    }
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
}

TEST_F(E2eGame, f11_and_alt_return_switch_to_fullscreen_and_back_with_the_same_shot) {
    StartX("1920x1080");
    StartGame();
    EXPECT_TRUE(ShotUntil(Title));
    Key("F11");
    E2e_PollUntil([&] { return WindowSize() == "1920x1080"; }, 3000);
    EXPECT_EQ(WindowSize(), "1920x1080");
    EXPECT_TRUE(ShotUntil(Title));
    Key("alt+Return");
    E2e_PollUntil([&] { return WindowSize() == "1280x960"; }, 3000);
    EXPECT_EQ(WindowSize(), "1280x960");
    EXPECT_TRUE(ShotUntil(Title));  // and Alt+Return did not start the game
    Key("F11");
    E2e_PollUntil([&] { return WindowSize() == "1920x1080"; }, 3000);
    Key("F11");
    E2e_PollUntil([&] { return WindowSize() == "1280x960"; }, 3000);
    EXPECT_EQ(WindowSize(), "1280x960");
    EXPECT_TRUE(ShotUntil(Title));
}

// Spikes 238 px of walking from the start: about one and a half seconds of D held.
TEST_F(E2eGame, r_restarts_the_level_once_however_long_it_is_held_and_d_walks) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "10 1\nS1. . . . . . . | . \n");
    StartGame();
    Key("space");
    Key("d", 1000);
    // R held first, then D with it: one restart, then the walk from the start.
    E2e_Shell("xdotool keydown r");
    E2e_Sleep(100);
    Key("d", 900);
    E2e_Shell("xdotool keyup r");
    E2e_Sleep(300);  // not a wait for a state: a walk that reaches the spikes has ended on them by now
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return !Dead(s); }))
        << "without the restart two walks reach the spikes";
    Key("d", 800);  // from where the second walk ended, not from the start
    EXPECT_TRUE(ShotUntil(Dead));
    Key("r");  // after a death R rebuilds the level too
    EXPECT_TRUE(ShotUntil(
        [](SDL_Surface* s) { return !Dead(s) && E2e_ShowsText(s, 16, 16, "Level: 1.1", 255, 255, 255); }));
}

// Is any sample of the disk driver's output between the two byte offsets not zero?
static bool Sounds(const std::string& stream, long from, long to) {
    for (long i = from; i < to && i < static_cast<long>(stream.size()); i++)
        if (stream[i] != 0) return true;
    return false;
}

TEST_F(E2eGame, m_silences_the_output_and_m_again_brings_it_back) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "9 1\nS1. S2. . S3. . S4. \n");
    std::vector<int16_t> tone;
    for (int i = 0; i < 4410; i++) tone.push_back(i % 50 < 25 ? 12000 : -12000);
    WriteFile("data/Powerup30.wav", MakeWav16(tone));  // the save point's sound
    std::string stream = dir->path + "/audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", stream.c_str(), 1);
    StartGame();
    unsetenv("SDL_DISKAUDIOFILE");
    Key("space");
    long muted_from = E2e_FileSize(stream);
    Key("m");
    long walk_from = E2e_FileSize(stream);
    // Walks over save points 2 and 3, muted; then, heard, to save point 4.
    EXPECT_TRUE(
        HoldUntil("Right", [] { return ReadFile("game.save") == std::string("\0\0\0\0\x03\0\0\0", 8); }));
    E2e_StreamOn(stream, 400);
    long muted_to = E2e_FileSize(stream);
    Key("m");
    long loud_from = E2e_FileSize(stream);
    EXPECT_TRUE(
        HoldUntil("Right", [] { return ReadFile("game.save") == std::string("\0\0\0\0\x04\0\0\0", 8); }));
    E2e_StreamOn(stream, 400);
    long loud_to = E2e_FileSize(stream);
    std::string bytes = ReadFile(stream);
    ASSERT_GT(muted_to, walk_from);
    EXPECT_FALSE(Sounds(bytes, muted_from, muted_to)) << "muted, two save points touched";
    EXPECT_TRUE(Sounds(bytes, loud_from, loud_to)) << "unmuted, one save point touched";
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x04\0\0\0", 8));
}

// The crossed-out speaker in the bottom-right corner: its red cross at the pixel of the cross's
// middle, over the title's black.
static bool MutedSign(SDL_Surface* s) {
    Uint32 px = static_cast<Uint32*>(s->pixels)[(480 - 26 + 7) * s->pitch / 4 + 640 - 34 + 16];
    Uint8 r, g, b;
    SDL_GetRGB(px, s->format, &r, &g, &b);
    return r > 200 && g < 120 && b < 120;
}

TEST_F(E2eGame, a_muted_sign_shows_in_a_corner_while_m_has_the_sound_off) {
    StartGame();
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return Title(s) && !MutedSign(s); }));
    Key("m");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return Title(s) && MutedSign(s); }));
    Key("m");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return Title(s) && !MutedSign(s); }));
}

TEST_F(E2eGame, progress_is_saved_as_it_changes_and_sigterm_ends_through_the_normal_way_out) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "5 1\nS1. S2. E \n");
    WriteFile("data/level_01.txt", "3 1\nS1. S2\n");
    WriteFile("game.save", std::string("\x01\0\0\0\x02\0\0\0", 8));
    StartGame();
    Key("x");  // a new game over the saved one is written at once
    E2e_PollUntil([] { return ReadFile("game.save") == std::string("\0\0\0\0\x01\0\0\0", 8); }, 3000);
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x01\0\0\0", 8));
    // Walks to save point 2.
    HoldUntil("Right", [] { return ReadFile("game.save") == std::string("\0\0\0\0\x02\0\0\0", 8); });
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x02\0\0\0", 8));
    // Walks to the exit.
    HoldUntil("Right", [] { return ReadFile("game.save") == std::string("\x01\0\0\0\x01\0\0\0", 8); });
    EXPECT_EQ(ReadFile("game.save"), std::string("\x01\0\0\0\x01\0\0\0", 8));
    Key("space");
    // Save point 2 of the second level, then SIGTERM in the game screen.
    HoldUntil("Right", [] { return ReadFile("game.save") == std::string("\x01\0\0\0\x02\0\0\0", 8); });
    kill(game, SIGTERM);
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;
    EXPECT_EQ(ReadFile("game.save"), std::string("\x01\0\0\0\x02\0\0\0", 8));
    EXPECT_NE(access("game.save.tmp", F_OK), 0);
}

// Width and height from a PNG's header; 0 x 0 when it is none.
static std::string PngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return "0x0";
    auto be = [&](int at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return std::to_string(be(16)) + "x" + std::to_string(be(20));
}

TEST_F(E2eGame, an_installed_launcher_plays_from_any_folder_and_keeps_the_save_per_user) {
    const std::string prefix = dir->path + "/prefix", xdg = dir->path + "/xdg";
    const std::string make = std::string("make -C '") + GAME_SOURCE_DIR + "' --no-print-directory BUILD='" +
                             GAME_BINARY_DIR + "' PREFIX='" + prefix + "' ";
    ASSERT_EQ(system((make + "install-files > install.log 2>&1").c_str()), 0) << ReadFile("install.log");
    const std::string share = prefix + "/share";
    EXPECT_EQ(
        system(("desktop-file-validate " + share + "/applications/org.umbragame.Umbra.desktop").c_str()), 0);
    EXPECT_EQ(system(("appstreamcli validate --no-net " + share +
                      "/metainfo/org.umbragame.Umbra.metainfo.xml > appstream.log 2>&1")
                         .c_str()),
              0)
        << ReadFile("appstream.log");
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_EQ(PngSize(ReadFile(share + "/icons/hicolor/" + size + "/apps/umbra.png")), size);

    mkdir("elsewhere", 0755);
    ASSERT_EQ(chdir("elsewhere"), 0);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    shot = xdg + "/umbra/shot.bmp";  // the launcher plays in the player's own folder
    StartGame({prefix + "/bin/umbra"});
    unsetenv("XDG_DATA_HOME");
    const std::string save = xdg + "/umbra/game.save";
    Key("space");  // a new game on the installed first level, saved at once
    Key("Right", 300);
    E2e_PollUntil([&] { return ReadFile(save).size() == 8; }, 3000);
    EXPECT_EQ(ReadFile(save).size(), 8u) << "written by the new game, while it runs";
    Key("Escape");
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;
    EXPECT_EQ(ReadFile(save), std::string("\0\0\0\0\x01\0\0\0", 8));
    EXPECT_NE(access("game.save", F_OK), 0) << "nothing is written where the launcher was started";
    EXPECT_EQ(ReadFile("game.log").find("Failure"), std::string::npos)
        << "every asset found through the link";
    char link[4096] = {};
    EXPECT_GT(readlink((xdg + "/umbra/data").c_str(), link, sizeof(link) - 1), 0);
    EXPECT_EQ(std::string(link), share + "/games/umbra/data");
    EXPECT_EQ(ReadFile(xdg + "/umbra/data/level_00.txt"),
              ReadFile(std::string(GAME_SOURCE_DIR) + "/data/level_00.txt"));
    ASSERT_EQ(chdir(dir->path.c_str()), 0);

    ASSERT_EQ(system((make + "uninstall > uninstall.log 2>&1").c_str()), 0) << ReadFile("uninstall.log");
    EXPECT_EQ(E2e_Shell("find '" + prefix + "' -type f -o -type l"), "");
}

TEST_F(E2eGame, sigint_and_sighup_end_the_title_screen_the_same_way) {
    for (int sig : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        remove("game.save");
        StartGame();
        EXPECT_TRUE(ShotUntil(Title));
        kill(game, sig);
        EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
        game = -1;
        EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x01\0\0\0", 8));
    }
}
