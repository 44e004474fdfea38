// The save file reader on arbitrary bytes, and the writer after it: any level index and save point
// it names. The save lives in a folder on tmpfs, the working directory only while a run lasts.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Progress.h"
#include "fuzz_common.h"

static void Fuzz_WriteFile(const char* path, const void* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int home = -1;
    static const char* dir = nullptr;
    static bool ready = [] {
        Fuzz_QuietLog();
        GameLib_SetSize(640, 480, 60);
        GameEnts_Init();  // no pictures: the save, not the drawing, is under test here
        home = open(".", O_RDONLY | O_DIRECTORY);
        dir = Fuzz_TmpfsFolder("loadgame");
        if (home < 0 || chdir(dir) != 0) abort();
        mkdir("data", 0755);
        Fuzz_WriteFile("data/level_00.txt", "2 1\nS1S2\n", 9);
        Fuzz_WriteFile("data/level_02.txt", "3 1\nS2. S1\n", 11);
        return true;
    }();
    (void)ready;
    if (chdir(dir) != 0) abort();
    Fuzz_WriteFile("game.save", data, size);
    game_level = 0;
    game_level_point = 1;
    LoadGame("game.save");
    SaveGame("game.save");
    if (fchdir(home) != 0) abort();
    return 0;
}
