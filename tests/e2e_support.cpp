#include "e2e_support.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "FontData.h"

void E2e_Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool E2e_PollUntil(const std::function<bool()>& ok, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ok()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        E2e_Sleep(5);
    }
    return true;
}

long E2e_FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

pid_t E2e_Spawn(const std::vector<std::string>& argv, const std::string& out_file, int* to_stdin) {
    int fds[2] = {-1, -1};
    if (to_stdin && pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (to_stdin) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
        }
        FILE* out = freopen(out_file.c_str(), "w", stdout);
        (void)out;
        dup2(1, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (to_stdin) {
        close(fds[0]);
        *to_stdin = fds[1];
    }
    return pid;
}

int E2e_WaitExit(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 20) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        E2e_Sleep(20);
    }
    return -1;
}

std::string E2e_Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

void E2e_LinkAssets() {
    mkdir("data", 0755);
    std::string src = std::string(GAME_SOURCE_DIR) + "/data/";
    std::string cmd = "for f in '" + src + "'*.bmp '" + src + "'*.wav; do ln -s \"$f\" data/; done";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

static bool E2e_ShowsGlyph(SDL_Surface* s, int x, int y, unsigned char c, int r, int g, int b) {
    for (int row = 0; row < 8; row++) {
        for (int k = 0; k < 8; k++) {
            Uint32 px = static_cast<Uint32*>(s->pixels)[(y + row) * s->pitch / 4 + x + k];
            Uint8 pr, pg, pb;
            SDL_GetRGB(px, s->format, &pr, &pg, &pb);
            bool set = fontdata_8x8[8 * c + row] & (0x80 >> k);
            bool ink = pr == r && pg == g && pb == b;
            bool dark = pr < 40 && pg < 40 && pb < 40;
            if (set ? !ink : !dark) return false;
        }
    }
    return true;
}

bool E2e_ShowsText(SDL_Surface* s, int x, int y, const char* text, int r, int g, int b) {
    for (int i = 0; text[i]; i++) {
        if (!E2e_ShowsGlyph(s, x + 8 * i, y, static_cast<unsigned char>(text[i]), r, g, b)) return false;
    }
    return true;
}

void E2eGame::SetUp() {
    dir =
        new ScratchDir("e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

void E2eGame::StopGame() {
    if (game > 0) {
        kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
    }
    game = -1;
}

void E2eGame::TearDown() {
    EndKeys();
    StopGame();
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    delete dir;
}

void E2eGame::StartX(const std::string& size) {
    ASSERT_FALSE(E2e_Shell("command -v Xvfb").empty()) << "needs Xvfb: make test installs it";
    ASSERT_FALSE(E2e_Shell("command -v xdotool").empty()) << "needs xdotool: make test installs it";
    StopGame();
    screen = size;
    // A server that says it is ready but takes no connection (seen once beside another test's
    // server shutting down on the same number) is replaced by a fresh one.
    for (int attempt = 0; attempt < 3; attempt++) {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
            xvfb = -1;
        }
        // Tests run side by side, each with its own server: the server picks a free display itself
        // and writes its number down the pipe once it takes connections, so no number is raced for
        // and no game connects too early.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // -noreset: by default the server starts over each time its last client leaves, and a game
        // that connects during that (the one before it just quit) finds no display.
        xvfb = E2e_Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0",
                          size + "x24", "-nolisten", "tcp"},
                         "xvfb.log");
        close(fds[1]);
        std::string number;
        struct pollfd ready = {fds[0], POLLIN, 0};
        char c;
        while (number.find('\n') == std::string::npos && poll(&ready, 1, 20000) > 0 &&
               read(fds[0], &c, 1) == 1)
            number += c;
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start: " << ReadFile("xvfb.log");
        display = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", display.c_str(), 1);
        if (!E2e_Shell("xdotool getdisplaygeometry 2>/dev/null").empty()) return;
    }
    FAIL() << "no X server took a connection: " << ReadFile("xvfb.log");
}

void E2eGame::StartGame(const std::vector<std::string>& argv) {
    if (xvfb < 0) StartX("800x600");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Mesa's software renderer draws a frame on as many threads as the machine has cores; beside
    // other tests those wait for each other, and a frame that waits too long costs the game steps.
    setenv("LP_NUM_THREADS", "1", 0);
    unsetenv("SDL_VIDEODRIVER");
    std::vector<std::string> args = argv;
    if (args.empty()) args.push_back(std::string(GAME_BINARY_DIR) + "/game");
    // A game that found no display (the log says so; the server went away under it) is given a
    // fresh server of the same size once; any other failure to open stands.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (attempt > 0) {
            if (ReadFile("game.log").find("No window could be opened") == std::string::npos) break;
            StartX(screen);
            unsetenv("SDL_VIDEODRIVER");
        }
        game = E2e_Spawn(args, "game.log");
        // Looked for here rather than with xdotool's --sync, which looks only every half second.
        E2e_PollUntil(
            [&] {
                return !(window = E2e_Shell("xdotool search --name '^Game$' | head -1")).empty() ||
                       waitpid(game, nullptr, WNOHANG) == game;
            },
            20000);
        if (!window.empty()) break;
        game = -1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(window.empty()) << ReadFile("game.log") << "X server " << display << ":\n"
                                 << ReadFile("xvfb.log");
    E2e_Shell("xdotool windowfocus " + window + " 2>/dev/null; xdotool mousemove --window " + window +
              " 5 5");
    // The window opens before the game has loaded what it draws: keys count once a frame loop runs,
    // and the first screenshot says it does.
    ASSERT_TRUE(ShotUntil([](SDL_Surface*) { return true; })) << ReadFile("game.log");
}

void E2eGame::Key(const std::string& key, int ms) {
    E2e_Shell("xdotool keydown " + key);
    E2e_Sleep(ms);
    E2e_Shell("xdotool keyup " + key);
    E2e_Sleep(100);
}

// F12 is held only until the game has written a shot (in every frame it sees the key down, each
// renamed into place whole), so a try costs a frame or two rather than a fixed wait.
bool E2eGame::ShotUntil(const std::function<bool(SDL_Surface*)>& ok) {
    return E2e_PollUntil(
        [&] {
            remove(shot.c_str());
            E2e_Shell("xdotool keydown F12");
            SDL_Surface* s = nullptr;
            E2e_PollUntil([&] { return (s = SDL_LoadBMP(shot.c_str())) != nullptr; }, 3000);
            E2e_Shell("xdotool keyup F12");
            if (!s) return false;
            bool good = s->w == 640 && s->h == 480 && ok(s);
            SDL_FreeSurface(s);
            return good;
        },
        15000);
}

std::string E2eGame::WindowSize() {
    std::string geo = E2e_Shell("xdotool getwindowgeometry " + window + " | grep Geometry");
    size_t at = geo.find("Geometry: ");
    return at == std::string::npos ? geo : geo.substr(at + 10);
}

void E2eGame::StartSteps(const std::vector<std::string>& argv, const std::string& sound) {
    signal(SIGPIPE, SIG_IGN);  // a game that ended early fails the test, not the test program
    std::vector<std::string> args = argv;
    if (args.empty()) args.push_back(std::string(GAME_BINARY_DIR) + "/game");
    args.insert(args.begin() + 1, {"--keys", "-"});
    if (!sound.empty()) args.insert(args.begin() + 1, {"--sound", sound});
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LP_NUM_THREADS", "1", 0);  // beside other tests one thread draws a frame soonest
    game = E2e_Spawn(args, "game.log", &keys);
    ASSERT_GT(game, 0);
    Send("10 -\n");  // the first screen drawn a few times
}

void E2eGame::Send(const std::string& lines) {
    if (keys < 0) return;
    ssize_t n = write(keys, lines.data(), lines.size());
    EXPECT_EQ(n, static_cast<ssize_t>(lines.size())) << "the game is gone: " << ReadFile("game.log");
}

void E2eGame::Hold(const std::string& k, int steps) { Send(std::to_string(steps) + " " + k + "\n6 -\n"); }

// How long a line of the key file may take to be reached: a guard against a game that is gone, not
// a measure. Thousands of steps sent at once are drawn a frame each, which a loaded two-core machine
// takes tens of seconds over.
static constexpr int E2E_STEPS_WAIT_MS = 180000;

long E2eGame::Played() {
    // In the scratch folder, wherever the game plays (the launcher plays in the player's folder).
    std::string name = dir->path + "/state-" + std::to_string(++shots) + ".txt";
    remove(name.c_str());  // a game of the same test may have written it before
    Send("state " + name + "\n");
    std::string text;
    if (!E2e_PollUntil([&] { return !(text = ReadFile(name)).empty(); }, E2E_STEPS_WAIT_MS)) {
        ADD_FAILURE() << "the game did not play the steps sent: " << ReadFile("game.log");
        return -1;
    }
    return atol(text.c_str() + 5);
}

bool E2eGame::HoldStepsUntil(const std::string& k, const std::function<bool()>& done, int steps) {
    bool reached = false;
    for (int held = 0; held < steps && !reached; held += 6) {
        Send("6 " + k + "\n");
        reached = Played() >= 0 && done();
    }
    Send("6 -\n");
    return reached;
}

bool E2eGame::StepShot(const std::function<bool(SDL_Surface*)>& ok) {
    std::string name = dir->path + "/step-" + std::to_string(++shots) + ".bmp";
    remove(name.c_str());
    Send("shot " + name + "\n");
    SDL_Surface* s = nullptr;
    E2e_PollUntil([&] { return (s = SDL_LoadBMP(name.c_str())) != nullptr; }, E2E_STEPS_WAIT_MS);
    EXPECT_NE(s, nullptr) << "no frame written: " << ReadFile("game.log");
    if (!s) return false;
    bool good = s->w == 640 && s->h == 480 && ok(s);
    SDL_FreeSurface(s);
    return good;
}

void E2eGame::EndKeys() {
    if (keys >= 0) close(keys);
    keys = -1;
}
