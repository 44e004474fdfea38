// The save file reader on arbitrary bytes: any level index and save point it names.
#include <cstddef>
#include <cstdint>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "fuzz_common.h"
#include "main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        Fuzz_EnterScratch("loadgame");
        Fuzz_QuietStdout();
        GameLib_SetSize(640, 480, 60);
        GameEnts_Init();
        Fuzz_WriteFile("data/level_00.txt", reinterpret_cast<const uint8_t*>("2 1\nS1S2\n"), 9);
        return true;
    }();
    (void)ready;
    Fuzz_WriteFile("game.save", data, size);
    game_level = 0;
    game_level_point = 1;
    LoadGame("game.save");
    SaveGame("game.save");
    return 0;
}
