// The world on whatever the level builder makes of arbitrary text: up to 135 steps (arrows time out,
// barrels reach holes), the lighting and the drawing (offscreen GL, the game's own pictures). The
// first byte repeats the first row (1 to 32 times) and widens every row (1 to 8 times), up to 2 kB,
// so a few bytes make a big room; the second sets the steps and the keys held. Slow by nature (a
// run is up to a few hundred world steps); fuzz_level covers the builder itself at speed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "Progress.h"
#include "fuzz_common.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzMemFile& level = Fuzz_WorldLevel();
    if (size < 2) return 0;
    std::string grown = Fuzz_Grow(std::string(reinterpret_cast<const char*>(data) + 2, size - 2),
                                  (data[0] & 31) + 1, (data[0] >> 5) + 1);
    Fuzz_Fill(level, grown.data(), grown.size());
    int steps = 8 + (data[1] & 127);
    unsigned keys = data[1] >> 3;
    srand(1);
    game_level_reset = GameReset_Playing;
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    GameLib_KeepCopies(1);  // as the game steps its world
    if (!GameMap_CreateLevelFile(level.path.c_str(), 1)) abort();
    GameLib_Begin(nullptr, nullptr, nullptr);
    for (int i = 0; i < steps; i++) {
        Fuzz_HoldKeys(keys >> (i / 32 % 2));  // a change of keys halfway through a long run
        GameLib_ProcLoop();
        if (i % 32 == 31) GameLib_DrawLoop();
    }
    GameLib_UpdateIlumination();
    GameLib_DrawLoop();
    return 0;
}
