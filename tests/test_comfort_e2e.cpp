// The comforts of the real game, played from key files: restart, W A S D, mute, progress saved as it
// happens, the installed launcher and a clean end on the quit signals.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e_support.h"

static bool Title(SDL_Surface* s) {
    return E2e_ShowsText(s, 300, 300, "Press [Space] to Start.", 255, 255, 255);
}
static bool Dead(SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0); }

// Spikes 238 px of walking from the start: about one and a half seconds of D held.
TEST_F(E2eGame, r_restarts_the_level_once_however_long_it_is_held_and_d_walks) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "10 1\nS1. . . . . . . | . \n");
    StartSteps();
    Hold("space", 12);
    Hold("d", 60);
    // R held first, then D with it: one restart, then the walk from the start.
    Send("6 r\n54 r+d\n6 r\n18 -\n");
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return !Dead(s); }))
        << "without the restart two walks reach the spikes";
    Hold("d", 48);  // from where the second walk ended, not from the start
    EXPECT_TRUE(StepShot(Dead));
    Hold("r", 12);  // after a death R rebuilds the level too
    EXPECT_TRUE(StepShot(
        [](SDL_Surface* s) { return !Dead(s) && E2e_ShowsText(s, 16, 16, "Level: 1.1", 255, 255, 255); }));
}

// Is any sample of the mixer's output between the two byte offsets not zero?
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
    StartSteps({}, stream);
    Hold("space", 12);
    Played();
    long muted_from = E2e_FileSize(stream);
    Hold("m", 12);
    Played();
    long walk_from = E2e_FileSize(stream);
    // Walks over save points 2 and 3, muted; then, heard, to save point 4.
    EXPECT_TRUE(HoldStepsUntil("right",
                               [] { return ReadFile("game.save") == std::string("\0\0\0\0\x03\0\0\0", 8); }));
    Send("24 -\n");  // the last sound played out
    Played();
    long muted_to = E2e_FileSize(stream);
    Hold("m", 12);
    Played();
    long loud_from = E2e_FileSize(stream);
    EXPECT_TRUE(HoldStepsUntil("right",
                               [] { return ReadFile("game.save") == std::string("\0\0\0\0\x04\0\0\0", 8); }));
    Send("24 -\n");
    Played();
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
    StartSteps();
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Title(s) && !MutedSign(s); }));
    Hold("m", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Title(s) && MutedSign(s); }));
    Hold("m", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Title(s) && !MutedSign(s); }));
}

TEST_F(E2eGame, progress_is_saved_as_it_changes_and_sigterm_ends_through_the_normal_way_out) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "5 1\nS1. S2. E \n");
    WriteFile("data/level_01.txt", "3 1\nS1. S2\n");
    WriteFile("game.save", std::string("\x01\0\0\0\x02\0\0\0", 8));
    StartSteps();
    Hold("x", 12);  // a new game over the saved one is written at once
    Played();
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x01\0\0\0", 8));
    // Walks to save point 2.
    HoldStepsUntil("right", [] { return ReadFile("game.save") == std::string("\0\0\0\0\x02\0\0\0", 8); });
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x02\0\0\0", 8));
    // Walks to the exit.
    HoldStepsUntil("right", [] { return ReadFile("game.save") == std::string("\x01\0\0\0\x01\0\0\0", 8); });
    EXPECT_EQ(ReadFile("game.save"), std::string("\x01\0\0\0\x01\0\0\0", 8));
    Hold("space", 12);
    // Save point 2 of the second level, then SIGTERM in the game screen (the key file over, the
    // game plays on by the clock and stands there).
    HoldStepsUntil("right", [] { return ReadFile("game.save") == std::string("\x01\0\0\0\x02\0\0\0", 8); });
    Played();
    EndKeys();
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
    StartSteps({prefix + "/bin/umbra"});
    unsetenv("XDG_DATA_HOME");
    const std::string save = xdg + "/umbra/game.save";
    Hold("space", 12);  // a new game on the installed first level, saved at once
    Hold("right", 18);
    ASSERT_GE(Played(), 0) << ReadFile("game.log");
    EXPECT_EQ(ReadFile(save).size(), 8u) << "written by the new game, while it runs";
    Hold("escape", 12);
    Hold("escape", 12);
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
        StartSteps();
        EXPECT_TRUE(StepShot(Title));
        EndKeys();  // the game plays on by the clock, on the title
        kill(game, sig);
        EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
        game = -1;
        EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x01\0\0\0", 8));
    }
}
