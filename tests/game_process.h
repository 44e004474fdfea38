// The real build/game under a private X server, driven with xdotool as a player would: the fixture
// of the whole-program tests.
#ifndef GAME_PROCESS_H
#define GAME_PROCESS_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

struct SDL_Surface;

void Sleep(int ms);
// Starts argv with standard output and error in out_file.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out_file);
// Waits up to `ms` for the child; returns its exit status, or -1 if it is still running.
int WaitExit(pid_t pid, int ms);
// What the shell command prints, trailing blanks and newlines cut.
std::string Shell(const std::string& cmd);

class GameProcess : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void StartX();
    // Starts the game in the scratch folder with the audio driver `audio` (SDL_AUDIODRIVER).
    void StartGame(const std::vector<std::string>& args = {}, const char* audio = "dummy");
    // Holds a key long enough for the logic steps to see it.
    void Key(const std::string& key, int ms = 200);
    // Takes screenshots with F12 until `ok` holds for one, or gives up.
    bool ShotUntil(const std::function<bool(SDL_Surface*)>& ok);
    std::string dir_path() const { return dir->path; }

    ScratchDir* dir = nullptr;
    pid_t xvfb = -1, game = -1;
    std::string display, window;
};

#endif
