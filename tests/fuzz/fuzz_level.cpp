// The level builder on arbitrary text, then world steps, lighting and drawing (offscreen GL, the
// game's own pictures) on whatever it built. An input starting with '*' grows: its second byte
// repeats the first row (1 to 32 times) and widens every row (1 to 8 times), up to 2 kB, so a few
// bytes make a big room; its third byte runs longer (up to 135 steps: arrows time out, barrels reach holes)
// and picks the keys held.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "fuzz_common.h"
#include "main.h"

// Rooms of a few thousand entities: the world loop's first step sorts the whole registry, and
// bigger rooms would time out in it rather than find anything new.
static constexpr size_t FUZZ_LEVEL_MAX = 2 << 10;

// The header line, the first row `rows` times, then the rest; every row's text `wide` times over.
static std::string Fuzz_Grow(const std::string& text, int rows, int wide) {
    size_t eol = text.find('\n');
    if (eol == std::string::npos) return text;
    std::string out = text.substr(0, eol + 1);
    size_t pos = eol + 1;
    for (int first = 1; pos < text.size() && out.size() < FUZZ_LEVEL_MAX; first = 0) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(pos, end - pos), line;
        for (int k = 0; k < wide; k++) line += row;
        for (int r = 0; r < (first ? rows : 1); r++) out += line + "\n";
        pos = end + 1;
    }
    return out.substr(0, FUZZ_LEVEL_MAX);
}

static void Fuzz_HoldKeys(unsigned bits) {
    static const InputKey keys[] = {InputKey_Up, InputKey_Down, InputKey_Left, InputKey_Right,
                                    InputKey_Action1};
    for (int k = 0; k < 5; k++) Input_SetKey(keys[k], (bits >> k) & 1);
}

static void Fuzz_Init() {
    // No sound device: sounds started faster than real time would pile up on its channels.
    setenv("SDL_AUDIODRIVER", "umbra-fuzz-none", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!GameLib_Init(64, 64, "fuzz", 60)) abort();
    GameLib_SetSize(640, 480, 60);  // the game's view, culled as in play; the window is small
    GameEnts_Init();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzMemFile level;
    static bool ready = [] {
        Fuzz_QuietStdout();
        Fuzz_InRepository(Fuzz_Init);
        level = Fuzz_MemFile("level.txt");
        return true;
    }();
    (void)ready;
    // Plain inputs build and take a step; grown ones run long and are lit and drawn, the costly
    // part, so that most executions stay quick.
    int steps = 1, draw = 0;
    unsigned keys = static_cast<unsigned>(size);
    if (size >= 3 && data[0] == '*') {
        std::string grown = Fuzz_Grow(std::string(reinterpret_cast<const char*>(data) + 3, size - 3),
                                      (data[1] & 31) + 1, (data[1] >> 5) + 1);
        Fuzz_Fill(level, grown.data(), grown.size());
        steps = 8 + (data[2] & 127);
        keys = data[2] >> 3;
        draw = 1;
    } else {
        Fuzz_Fill(level, data, size);
    }
    srand(1);
    game_level_reset = 0;
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    if (!GameMap_CreateLevelFile(level.path.c_str(), 1)) abort();
    GameLib_Begin(nullptr, nullptr, nullptr);
    for (int i = 0; i < steps; i++) {
        Fuzz_HoldKeys(keys >> (i / 32 % 2));  // a change of keys halfway through a long run
        GameLib_ProcLoop();
        if (draw && i % 32 == 31) GameLib_DrawLoop();
    }
    if (draw) {
        GameLib_UpdateIlumination();
        GameLib_DrawLoop();
    }
    return 0;
}
