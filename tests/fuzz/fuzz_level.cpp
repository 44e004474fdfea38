// The level builder on arbitrary text (read from memory through its file path), then one world step
// on what it built: the step's first sort, collision and overlap passes see every kind of cell.
// fuzz_world plays grown rooms long, lit and drawn.
#include <cstddef>
#include <cstdint>

#include "GameLib.h"
#include "GameMap.h"
#include "Progress.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzMemFile& level = Fuzz_WorldLevel();
    Fuzz_Fill(level, data, size);
    srand(1);
    game_level_reset = GameReset_Playing;
    if (!GameMap_CreateLevelFile(level.path.c_str(), 1)) abort();
    GameLib_Begin(nullptr, nullptr, nullptr);
    GameLib_ProcLoop();
    return 0;
}
