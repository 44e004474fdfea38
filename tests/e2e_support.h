// Whole-program test harness: the real build/game started in a scratch folder, either played from a
// key file a logic step (offscreen, no X server: the tests of the game's logic) or under a private
// Xvfb of a chosen size with keys held through xdotool (the tests of real input and the window);
// the game's own screenshots read back.
#ifndef E2E_SUPPORT_H
#define E2E_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

void E2e_Sleep(int ms);
// Asks `ok` every few milliseconds until it holds or `ms` have passed; whether it held.
bool E2e_PollUntil(const std::function<bool()>& ok, int ms);
// The file's size in bytes, -1 when it is not there.
long E2e_FileSize(const std::string& path);
// Starts argv with its output (and errors) to out_file; with `to_stdin`, its standard input a pipe
// whose writing end is left there.
pid_t E2e_Spawn(const std::vector<std::string>& argv, const std::string& out_file, int* to_stdin = nullptr);
// Waits up to `ms` for the child; its exit status, 128 when a signal ended it, -1 if still running.
int E2e_WaitExit(pid_t pid, int ms);
std::string E2e_Shell(const std::string& cmd);
// data/ of the scratch folder: links to the shipped pictures and sounds, beside the levels a test
// writes there.
void E2e_LinkAssets();
// Does the screenshot show `text` in the built-in font, in colour (r, g, b), at (x, y)?
bool E2e_ShowsText(SDL_Surface* s, int x, int y, const char* text, int r, int g, int b);

class E2eGame : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A new X server of the given size (the old one, and the game, stopped first).
    void StartX(const std::string& size);
    void StopGame();
    // Starts the game (or another command) with the display set; waits for the window "Game".
    void StartGame(const std::vector<std::string>& argv = {});
    // Holds the key `ms`, then leaves it up 100 ms, so that the game sees the release before the
    // next press.
    void Key(const std::string& key, int ms = 200);
    // Screenshots of the game (F12) until one shows what `ok` looks for; false after 15 s.
    bool ShotUntil(const std::function<bool(SDL_Surface*)>& ok);
    // "WxH" of the game's window as the X server has it.
    std::string WindowSize();

    // ---- the game played from its key file, a logic step a frame (docs/formats.md, Key files) ----
    // Starts the game (build/game unless argv names another program) offscreen with `--keys -`,
    // and `--sound` when a file is given; the file's lines are written as the test goes.
    void StartSteps(const std::vector<std::string>& argv = {}, const std::string& sound = "");
    // Lines of the key file, e.g. "90 right\n"; Hold is a run of `steps` with `keys` held, then 6
    // with none, so that the next run presses its keys afresh.
    void Send(const std::string& lines);
    void Hold(const std::string& keys, int steps);
    // Waits until the game has played every step sent (a "state" line); the step count, or -1 and
    // a failure if the game did not get there within 20 s.
    long Played();
    // Holds `keys` in runs of 6 steps until `done` holds (at most `steps`), then none for 6: for a
    // walk to a place the game reports in its files. Whether it got there.
    bool HoldStepsUntil(const std::string& keys, const std::function<bool()>& done, int steps = 600);
    // The frame drawn after the steps sent so far: whether it shows what `ok` looks for.
    bool StepShot(const std::function<bool(SDL_Surface*)>& ok);
    // The key file ended: the game goes on with the real (offscreen: no) keys and clock.
    void EndKeys();

    ScratchDir* dir = nullptr;
    pid_t xvfb = -1, game = -1;
    std::string display, window, screen;
    std::string shot = "shot.bmp";  // where the game writes its screenshots
    int keys = -1;                  // the writing end of the game's key file
    int shots = 0;                  // the frames and states asked for so far, for their names
};

#endif
