// Helpers shared by the tests: scratch folders, small files, a window offscreen.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "Log.h"

// A fresh empty folder under the build tree, made the working directory until the object goes.
struct ScratchDir {
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    std::string path;
    std::string old_cwd;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// A 32-bit BMP from bytes already in file order (blue, green, red, alpha), top row first.
std::string MakeBmp32(int w, int h, const std::vector<uint8_t>& bgra_top_down);
// A PCM WAV with the given format and little-endian sample bytes.
std::string MakeWav(int rate, int channels, int bits, const std::vector<uint8_t>& data);
// Mono 16-bit 44100 Hz samples.
std::string MakeWav16(const std::vector<int16_t>& samples);

// Runs the mixer on a buffer of the test's own, under the device's lock as the device itself would:
// the device stays open (paused), and a callback it still had under way must not overlap ours.
void MixLocked(void* stream, int bytes);

// A w x h level of barrels, shooters and lamps, every cell taken, the start in a walled corridor
// along the top that ends in a wall, or in an exit when `exit`; `proof` follows the rows. An hour's
// proof of walking into the wall makes a small file whose check is heavy.
std::string HeavyRoom(int w, int h, int exit, const std::string& proof);

// Opens the offscreen window once for the whole test program (640 x 480, 60 steps).
void OpenTestWindow();

// Captures what the code under test prints on standard output.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    std::string Finish();
    std::string text;
    LogRedirect previous;
    int open;
};

// Sends the log to standard error from here on: death tests read standard error.
void LogToStderr();

#endif
