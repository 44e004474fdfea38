// The real build/game under a private X server, driven with xdotool as a player would.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FontData.h"
#include "test_support.h"

static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

static pid_t Spawn(const std::vector<std::string>& argv, const std::string& out_file) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(out_file.c_str(), "w", stdout);
        (void)out;
        dup2(1, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `ms` for the child; returns its exit status, or -1 if it is still running.
static int WaitExit(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 20) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        Sleep(20);
    }
    return -1;
}

static std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

struct Rgb {
    int r, g, b;
};

class GameProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Shell("command -v Xvfb").empty()) << "needs Xvfb: make test installs it";
        ASSERT_FALSE(Shell("command -v xdotool").empty()) << "needs xdotool: make test installs it";
        dir = new ScratchDir("e2e-" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        StartX();
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        delete dir;
    }
    void StartX() {
        for (int n = 40 + getpid() % 200;; n++) {
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (access(lock.c_str(), F_OK) == 0) continue;
            display = ":" + std::to_string(n);
            xvfb = Spawn({"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, "xvfb.log");
            std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 250 && access(sock.c_str(), F_OK) != 0; i++) Sleep(20);
            ASSERT_EQ(access(sock.c_str(), F_OK), 0) << "Xvfb did not start";
            setenv("DISPLAY", display.c_str(), 1);
            return;
        }
    }
    void StartGame(const std::vector<std::string>& args = {}) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_VIDEODRIVER");
        std::vector<std::string> argv = {std::string(GAME_BINARY_DIR) + "/game"};
        argv.insert(argv.end(), args.begin(), args.end());
        game = Spawn(argv, "game.log");
        window = Shell("timeout 20 xdotool search --sync --name '^Game$' | head -1");
        ASSERT_FALSE(window.empty()) << ReadFile("game.log");
        Shell("xdotool windowfocus " + window + " 2>/dev/null; xdotool mousemove --window " + window +
              " 5 5");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    // Holds a key long enough for the logic steps to see it.
    void Key(const std::string& key, int ms = 200) {
        Shell("xdotool keydown " + key);
        Sleep(ms);
        Shell("xdotool keyup " + key);
        Sleep(100);
    }
    // Takes screenshots with F12 until `ok` holds for one, or gives up.
    bool ShotUntil(const std::function<bool(SDL_Surface*)>& ok) {
        for (int tries = 0; tries < 30; tries++) {
            remove("shot.bmp");
            Key("F12", 150);
            Sleep(150);
            SDL_Surface* s = SDL_LoadBMP("shot.bmp");
            if (!s) continue;
            bool good = s->w == 640 && s->h == 480 && ok(s);
            SDL_FreeSurface(s);
            if (good) return true;
        }
        return false;
    }
    std::string dir_path() const { return dir->path; }

    ScratchDir* dir = nullptr;
    pid_t xvfb = -1, game = -1;
    std::string display, window;
};

static Rgb Pixel(SDL_Surface* s, int x, int y) {
    Uint32 px = static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x];
    Uint8 r, g, b;
    SDL_GetRGB(px, s->format, &r, &g, &b);
    return {r, g, b};
}

// Does the 8 x 8 cell at (x, y) show glyph `c` in the colour (r, g, b) over black?
static bool ShowsGlyph(SDL_Surface* s, int x, int y, unsigned char c, Rgb ink) {
    for (int row = 0; row < 8; row++) {
        for (int k = 0; k < 8; k++) {
            Rgb p = Pixel(s, x + k, y + row);
            bool set = fontdata_8x8[8 * c + row] & (0x80 >> k);
            bool is_ink = p.r == ink.r && p.g == ink.g && p.b == ink.b;
            bool is_dark = p.r < 40 && p.g < 40 && p.b < 40;
            if (set ? !is_ink : !is_dark) return false;
        }
    }
    return true;
}

static bool ShowsText(SDL_Surface* s, int x, int y, const char* text, Rgb ink) {
    for (int i = 0; text[i]; i++) {
        if (!ShowsGlyph(s, x + 8 * i, y, static_cast<unsigned char>(text[i]), ink)) return false;
    }
    return true;
}

static const Rgb White = {255, 255, 255}, Yellow = {255, 255, 0}, Red = {255, 0, 0};

TEST_F(GameProcess, title_screenshot_and_escape_writes_the_first_save) {
    StartGame();  // with no data/ folder at all: every picture and sound missing
    EXPECT_TRUE(
        ShotUntil([](SDL_Surface* s) { return ShowsText(s, 300, 300, "Press [Space] to Start.", White); }));
    Key("Escape");
    EXPECT_EQ(WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;
    std::string save = ReadFile("game.save");
    EXPECT_EQ(save, std::string("\0\0\0\0\x01\0\0\0", 8));
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Draw_LoadImage: Failure Loading image: data/logo.bmp\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio_LoadSound: Failure Loading sound: data/Explosion16.wav\n"), std::string::npos);
}

TEST_F(GameProcess, an_exit_completes_the_level_and_a_missing_next_level_ends_the_game) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "4 1\nS1. . E \n");
    StartGame();
    Key("space");
    Key("Right", 1500);
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return ShowsText(s, 300, 300, "Level Complete.", Yellow) && ShowsText(s, 16, 16, "Level: 2.1", White);
    }));
    Key("x");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return ShowsText(s, 250, 320, "Congratulations you saved the kittie!", White) &&
               ShowsText(s, 250, 350, "Thanks for playing!", White) &&
               ShowsText(s, 300, 400, "Press [Space] to Title.", White);
    }));
    Key("Return");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return ShowsText(s, 300, 300, "Press [Space] to Continue.", White) &&
               ShowsText(s, 300, 316, "Press [X] to Start.", White);
    }));
    Key("Escape");
    EXPECT_EQ(WaitExit(game, 10000), 0);
    game = -1;
    EXPECT_EQ(ReadFile("game.save"), std::string("\x01\0\0\0\x01\0\0\0", 8));
}

TEST_F(GameProcess, a_death_shows_the_message_in_red_and_escape_returns_to_the_title) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "4 1\nS1. | . \n");
    StartGame({"debug"});
    Key("space");
    Key("Right", 1200);
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return ShowsText(s, 300, 300, "You are dead.", Red); }));
    Key("Escape");
    EXPECT_TRUE(ShotUntil(
        [](SDL_Surface* s) { return ShowsText(s, 300, 300, "Press [Space] to Continue.", White); }));
    Key("Escape");
    EXPECT_EQ(WaitExit(game, 10000), 0);
    game = -1;
    std::string log = ReadFile("game.log");
    EXPECT_EQ(log.rfind("Debug Mode Activated!\n", 0), 0u) << log;
    EXPECT_NE(log.find("Profiling:::::::::\nt_proc.....:"), std::string::npos) << log;
}

TEST_F(GameProcess, no_display_ends_at_once_with_a_message_and_a_failure_status) {
    setenv("DISPLAY", ":1999", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
    game = Spawn({std::string(GAME_BINARY_DIR) + "/game"}, "game.log");
    int status = WaitExit(game, 10000);
    game = -1;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Draw_Init: "), std::string::npos) << log;
    EXPECT_NE(log.find("main: "), std::string::npos) << log;
}
