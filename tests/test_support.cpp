/*
 * Sets the environment before main runs, then lends tests throwaway folders, picture and sound
 * files built in memory, log redirection and a room that is costly to check. The picture and sound
 * builders append their header fields through PutLE, so the order of those calls is the file
 * format. ScratchDir and LogCapture restore what they replaced in their destructors, so nested
 * ones must end in reverse order.
 */
#include "test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Audio.h"
#include "GameLib.h"

// No display and no sound card needed: a real GL context offscreen and an audio device that plays
// nowhere, unless the caller chose drivers of its own.
static const int _test_drivers = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The screens' checks read English, whatever language the machine speaks; a test of another
    // language sets its own.
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "C.UTF-8", 1);
    return 0;
}();

ScratchDir::ScratchDir(const std::string& name) {
    char buf[4096];
    old_cwd = getcwd(buf, sizeof(buf)) ? buf : ".";
    // The process id keeps test programs running side by side apart; two live objects of one name
    // in one process would share the folder.
    path = std::string(GAME_BINARY_DIR) + "/scratch/" + name + "-" + std::to_string(getpid());
    std::string cmd = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
    if (system(cmd.c_str()) != 0 || chdir(path.c_str()) != 0) abort();
}

ScratchDir::~ScratchDir() {
    // Leave before deleting, or the process would be left standing in a removed folder.
    if (chdir(old_cwd.c_str()) != 0) abort();
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) abort();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Lowest byte first on any host: 0x0102 in 2 bytes becomes 02 01. At most 4 bytes, since a shift
// by 32 is undefined.
static void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string MakeBmp32(int w, int h, const std::vector<uint8_t>& bgra_top_down) {
    std::string s = "BM";
    uint32_t data = static_cast<uint32_t>(w * h * 4);
    PutLE(s, 14 + 40 + data, 4);
    PutLE(s, 0, 4);
    PutLE(s, 14 + 40, 4);
    PutLE(s, 40, 4);
    PutLE(s, static_cast<uint32_t>(w), 4);
    PutLE(s, static_cast<uint32_t>(h), 4);  // bottom-up
    PutLE(s, 1, 2);
    PutLE(s, 32, 2);
    PutLE(s, 0, 4);  // BI_RGB
    PutLE(s, data, 4);
    PutLE(s, 2835, 4);
    PutLE(s, 2835, 4);
    PutLE(s, 0, 4);
    PutLE(s, 0, 4);
    // A positive height means the last row comes first: for 2 x 2 pixels, bytes 8 to 15 go out
    // before 0 to 7.
    for (int row = h - 1; row >= 0; row--) {
        s.append(reinterpret_cast<const char*>(&bgra_top_down[row * w * 4]), w * 4);
    }
    return s;
}

std::string MakeWav(int rate, int channels, int bits, const std::vector<uint8_t>& data) {
    std::string s = "RIFF";
    // 36 is what follows this field before the samples: 4 for WAVE, 24 for the format chunk, 8 for
    // the data header.
    PutLE(s, 36 + data.size(), 4);
    s += "WAVEfmt ";
    PutLE(s, 16, 4);
    PutLE(s, 1, 2);
    PutLE(s, channels, 2);
    PutLE(s, rate, 4);
    PutLE(s, rate * channels * bits / 8, 4);
    PutLE(s, channels * bits / 8, 2);
    PutLE(s, bits, 2);
    s += "data";
    PutLE(s, data.size(), 4);
    s.append(data.begin(), data.end());
    return s;
}

std::string MakeWav16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> data;
    for (int16_t v : samples) {
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        data.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
    return MakeWav(44100, 1, 16, data);
}

void MixLocked(void* stream, int bytes) {
    SDL_LockAudio();
    Audio_MixerCallback(nullptr, static_cast<Uint8*>(stream), bytes);
    SDL_UnlockAudio();
}

void OpenTestWindow() {
    static int opened = 0;
    if (opened) return;
    if (!GameLib_Init(640, 480, "Game", 60)) abort();
    GameLib_CheckCopies(1);  // a test that keeps the world's copies has the promise checked
    opened = 1;
}

static void LogAppend(const char* text, void* user) { static_cast<std::string*>(user)->append(text); }

// text is declared first, so it exists before the log gets its address; the object must stay put
// while open.
LogCapture::LogCapture() : previous(Log_BeginRedirect(LogAppend, &text)), open(1) {}

LogCapture::~LogCapture() {
    if (open) Log_EndRedirect(previous);
}

// Clearing open keeps a second call, or the destructor, from ending the redirect twice.
std::string LogCapture::Finish() {
    if (open) Log_EndRedirect(previous);
    open = 0;
    return text;
}

static void LogStderr(const char* text, void*) { fputs(text, stderr); }

void LogToStderr() { Log_BeginRedirect(LogStderr, nullptr); }

std::string HeavyRoom(int w, int h, int exit, const std::string& proof) {
    // The index below moves one kind on for each column and one back for each row: column 1 of row
    // 3 gives 22 % 6 = 4, '<'.
    static const char kinds[] = "B>lV<A";
    std::string text = std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            // Row 2 is wall too, which shuts the corridor of row 1 off from the shooters below.
            int edge = i == 0 || j == 0 || i == w - 1 || j == h - 1 || j == 2;
            if (edge)
                text += "# ";
            else if (j == 1 && i == 1)
                text += "S1";
            else if (j == 1 && i == w - 2)
                text += exit ? "E " : "# ";
            else if (j == 1)
                text += ". ";
            else
                text += std::string(1, kinds[(i * 7 + j * 5) % 6]) + " ";
        }
        text += "\n";
    }
    return text + proof;
}
