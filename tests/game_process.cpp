/*
 * Runs the game as a child process on an X display of its own. SetUp starts the server, StartGame
 * launches the program and finds its window, and Key and ShotUntil then work on that window
 * through shell commands. Children get the display and drivers from this process's environment, so
 * those are set before each launch.
 */
#include "game_process.h"

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

pid_t Spawn(const std::vector<std::string>& argv, const std::string& out_file) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(out_file.c_str(), "w", stdout);
        (void)out;
        dup2(1, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the parent; 127 is the shell's code for a command not found.
        _exit(127);
    }
    return pid;
}

int WaitExit(pid_t pid, int ms) {
    // Polls every 20 ms. A child ended by a signal gives 128, whichever signal it was. A result
    // other than -1 means the child has been reaped.
    for (int waited = 0; waited <= ms; waited += 20) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        Sleep(20);
    }
    return -1;
}

// The command's exit status is dropped, so callers see a failure only as empty output.
std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

void GameProcess::SetUp() {
    ASSERT_FALSE(Shell("command -v Xvfb").empty()) << "needs Xvfb: make test installs it";
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "needs xdotool: make test installs it";
    dir =
        new ScratchDir("e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    StartX();
}

void GameProcess::TearDown() {
    // The check matters: kill with pid -1 would signal every process this user may signal. The
    // game goes before the server it draws on.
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

void GameProcess::StartX() {
    // The process id spreads parallel runs over different displays: pid 12345 starts at 40 + 145 =
    // 185. Numbers with a lock file are passed over.
    for (int n = 40 + getpid() % 200;; n++) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) continue;
        display = ":" + std::to_string(n);
        xvfb = Spawn({"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, "xvfb.log");
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        // Waits up to 5 seconds for the server's socket, since clients cannot connect before it
        // exists.
        for (int i = 0; i < 250 && access(sock.c_str(), F_OK) != 0; i++) Sleep(20);
        ASSERT_EQ(access(sock.c_str(), F_OK), 0) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        return;
    }
}

void GameProcess::StartGame(const std::vector<std::string>& args, const char* audio) {
    setenv("SDL_AUDIODRIVER", audio, 1);
    // The game must open on the X display; the offscreen driver set at the end applies to this
    // process and later children, not to the running game.
    unsetenv("SDL_VIDEODRIVER");
    std::vector<std::string> argv = {std::string(GAME_BINARY_DIR) + "/game"};
    argv.insert(argv.end(), args.begin(), args.end());
    game = Spawn(argv, "game.log");
    window = Shell("timeout 20 xdotool search --sync --name '^Game$' | head -1");
    ASSERT_FALSE(window.empty()) << ReadFile("game.log");
    // xdotool sends keys to the focused window, so focus comes before any Key call.
    Shell("xdotool windowfocus " + window + " 2>/dev/null; xdotool mousemove --window " + window + " 5 5");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

void GameProcess::Key(const std::string& key, int ms) {
    Shell("xdotool keydown " + key);
    Sleep(ms);
    Shell("xdotool keyup " + key);
    Sleep(100);
}

bool GameProcess::ShotUntil(const std::function<bool(SDL_Surface*)>& ok) {
    for (int tries = 0; tries < 30; tries++) {
        // Without this, an old screenshot could pass for a new one.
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
