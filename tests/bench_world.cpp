// How long one world step and one frame take in a busy room: `build/bench-world` from the
// repository root (it reads the game's own pictures and sounds).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "main.h"

static const char* const kRoom =
    "16 12\n"
    "# # # # # # # # # # # # # # # # \n"
    "> . . . . . . . . . . . . . . < \n"
    "# . . B . . l . . . B . . . . # \n"
    "> . . . . . . . . . . . . . . < \n"
    "# . . . | . . . . . . L . . . # \n"
    "> . . B . . . S1. . . . . B . < \n"
    "# . . . . . . . . . . . . . . # \n"
    "> . . . . l . . . . . l . . . < \n"
    "# . B . . . . | . . B . . . . # \n"
    "> . . . . . . . . . . . . . . < \n"
    "# . . . . . . . . . . . . . . # \n"
    "# # # A A A A # # V V V V # # # \n";

static void Bench_Setup() {
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!GameLib_Init(640, 480, "Game", 60)) abort();
        GameEnts_Init();
        FILE* f = fopen("/tmp/bench-world-room.txt", "w");
        fputs(kRoom, f);
        fclose(f);
        return true;
    }();
    (void)ready;
    srand(3);
    if (!GameMap_CreateLevelFile("/tmp/bench-world-room.txt", 1)) abort();
    GameLib_Begin(nullptr, nullptr, nullptr);
    for (int i = 0; i < 300; i++) GameLib_ProcLoop();  // arrows in flight, lists warm
}

static void BM_WorldStep(benchmark::State& state) {
    Bench_Setup();
    for (auto _ : state) GameLib_ProcLoop();
    state.counters["entities"] = GameLib_EntityCount();
}
BENCHMARK(BM_WorldStep);

static void BM_WorldFrame(benchmark::State& state) {
    Bench_Setup();
    for (auto _ : state) {
        GameLib_DrawLoop();
        glFinish();
    }
}
BENCHMARK(BM_WorldFrame);

BENCHMARK_MAIN();
