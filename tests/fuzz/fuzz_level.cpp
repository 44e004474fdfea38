// The level builder on arbitrary bytes, then a few world steps on whatever it built.
#include <cstddef>
#include <cstdint>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "fuzz_common.h"
#include "main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        Fuzz_EnterScratch("level");
        Fuzz_QuietStdout();
        GameLib_SetSize(640, 480, 60);
        GameEnts_Init();
        return true;
    }();
    (void)ready;
    Fuzz_WriteFile("data/level_00.txt", data, size);
    srand(1);
    game_level_reset = 0;
    if (!GameMap_CreateLevel(0, 1)) abort();
    GameLib_Begin(nullptr, nullptr, nullptr);
    Input_SetKey(InputKey_Right, size & 1);
    Input_SetKey(InputKey_Down, size & 2);
    for (int i = 0; i < 8; i++) GameLib_ProcLoop();
    return 0;
}
