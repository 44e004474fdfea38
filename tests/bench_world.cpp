// How long one world step and one frame take: a busy hand-made room, and generated stress rooms
// from 20 x 15 to 512 x 256 cells with each stage of the step timed. `build/bench-world` from the
// repository root (it reads the game's own pictures and sounds); add --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true for medians. BENCH_WORLD_WARMUP sets the steps run
// before timing (default 120: every shooter has fired and arrows are in flight).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef BENCH_WITH_LEVELS
#include <vector>

#include "LevelSim.h"
#include "Replay.h"
#include "Verify.h"
#endif
#include "Draw.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Progress.h"
#include "Time.h"
#include "stress_room.h"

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

static std::string Bench_Path(const char* what) {
    return "/tmp/bench-world-" + std::to_string(getpid()) + "-" + what + ".txt";
}

static void Bench_Init() {
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!GameLib_Init(640, 480, "Game", 60)) abort();
        GameEnts_Init();
        Progress_RegisterRewind();
        GameLib_KeepCopies(1);  // as the game steps its world
        Draw_SetPages(1);       // and draws it
        return true;
    }();
    (void)ready;
}

// The generated rooms are read again by later repetitions; they go when the process ends.
static std::vector<std::string> _bench_files;

static void Bench_RemoveFiles() {
    for (const std::string& p : _bench_files) remove(p.c_str());
}

static void Bench_Write(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) abort();
    fputs(text.c_str(), f);
    fclose(f);
    if (_bench_files.empty()) atexit(Bench_RemoveFiles);
    _bench_files.push_back(path);
}

static int Bench_Warmup() {
    const char* s = getenv("BENCH_WORLD_WARMUP");
    return s ? atoi(s) : 120;
}

static void Bench_Setup() {
    Bench_Init();
    static std::string path = [] {
        std::string p = Bench_Path("room");
        Bench_Write(p, kRoom);
        return p;
    }();
    srand(3);
    if (!GameMap_CreateLevelFile(path.c_str(), 1)) abort();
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

// ---- generated stress rooms ----

static std::string Bench_StressPath(int w, int h) {
    std::string path = Bench_Path(("stress-" + std::to_string(w) + "x" + std::to_string(h)).c_str());
    if (access(path.c_str(), R_OK) != 0) Bench_Write(path, StressRoom_Text(w, h));
    return path;
}

static double Bench_BuildStress(int w, int h) {
    Bench_Init();
    std::string path = Bench_StressPath(w, h);
    srand(3);
    int64_t t0 = Time_GetTime();
    if (!GameMap_CreateLevelFile(path.c_str(), 1)) abort();
    return static_cast<double>(Time_GetTime() - t0);
}

// Heap held for the world divided among its live entities: the records ever allocated, the two
// registry arrays at their capacity and the collision stages' scratch.
static double Bench_BytesPerEntity() {
    double bytes = static_cast<double>(Entity_RecordsAllocated()) * sizeof(Entity) +
                   static_cast<double>(GameLib_Capacity()) * (sizeof(Entity*) + sizeof(int)) +
                   static_cast<double>(GameLib_ScratchBytes());
    return bytes / GameLib_EntityCount();
}

static void BM_StressStep(benchmark::State& state) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    double build_us = Bench_BuildStress(w, h);
    GameLib_Begin(nullptr, nullptr, nullptr);
    for (int i = 0, n = Bench_Warmup(); i < n; i++) GameLib_ProcLoop();
    GameLib_Begin(nullptr, nullptr, nullptr);
    int64_t t0 = Time_GetTime();
    for (auto _ : state) GameLib_ProcLoop();
    double total = static_cast<double>(Time_GetTime() - t0);
    long long us[5];
    int steps, frames;
    GameLib_ProfileTotals(us, &steps, &frames);
    double n = steps ? steps : 1;
    state.counters["entities"] = GameLib_EntityCount();
    state.counters["build_ms"] = build_us / 1000.0;
    state.counters["proc_us"] = us[0] / n;
    state.counters["col_us"] = us[1] / n;
    state.counters["over_us"] = us[2] / n;
    state.counters["post_us"] = us[3] / n;
    state.counters["sort_us"] = (total - us[0] - us[1] - us[2] - us[3]) / n;
    state.counters["budget_pct"] = 100.0 * total / n / 16667.0;
    state.counters["bytes_per_ent"] = Bench_BytesPerEntity();
}

static void BM_StressBuild(benchmark::State& state) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    for (auto _ : state) Bench_BuildStress(w, h);
    state.counters["entities"] = GameLib_EntityCount();
}

// One frame with the view at the start: what the culling loop and the lighting cost.
static void BM_StressFrame(benchmark::State& state) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Bench_BuildStress(w, h);
    GameLib_Begin(nullptr, nullptr, nullptr);
    for (int i = 0; i < 10; i++) GameLib_ProcLoop();
    for (auto _ : state) {
        GameLib_DrawLoop();
        glFinish();
    }
    state.counters["entities"] = GameLib_EntityCount();
}

// Play as the game does: a step and a frame, the view moving right 3 px a step (a walk), from the
// start; counters: a frame's drawing and a step, each in microseconds.
static void BM_StressPlay(benchmark::State& state) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Bench_BuildStress(w, h);
    GameLib_Begin(nullptr, nullptr, nullptr);
    for (int i = 0, n = Bench_Warmup(); i < n; i++) GameLib_ProcLoop();
    GameLib_Begin(nullptr, nullptr, nullptr);
    int pos[2] = {0, 0};
    long calls = Draw_DrawCalls();
    for (auto _ : state) {
        pos[0] = (pos[0] + 3) % (32 * w);
        GameLib_SetPos(pos);
        GameLib_ProcLoop();
        GameLib_DrawLoop();
        glFinish();
    }
    long long us[5];
    int steps, frames;
    GameLib_ProfileTotals(us, &steps, &frames);
    state.counters["entities"] = GameLib_EntityCount();
    state.counters["draw_us"] = static_cast<double>(us[4]) / (frames ? frames : 1);
    state.counters["step_us"] = static_cast<double>(us[0] + us[1] + us[2] + us[3]) / (steps ? steps : 1);
    state.counters["draw_calls"] = static_cast<double>(Draw_DrawCalls() - calls) / (frames ? frames : 1);
}

static void Bench_Rooms(benchmark::internal::Benchmark* b) {
    b->Args({20, 15})->Args({40, 30})->Args({80, 60})->Args({120, 90})->Args({256, 128})->Args({512, 256});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_StressStep)->Apply(Bench_Rooms);

#ifdef BENCH_WITH_LEVELS
// Every campaign level with a proof, played from its start: the average step over all of them.
static void BM_CampaignStep(benchmark::State& state) {
    Bench_Init();
    std::vector<std::vector<uint8_t>> proofs;
    for (int level = 0; level < LevelSim_CountLevels(); level++) {
        std::vector<uint8_t> steps;
        std::string why;
        if (Replay_Load(Verify_ProofPath(level), &steps, &why))
            proofs.push_back(steps);
        else
            proofs.emplace_back();
    }
    long long steps = 0;
    int64_t t0 = Time_GetTime();
    for (auto _ : state) {
        for (size_t level = 0; level < proofs.size(); level++) {
            if (proofs[level].empty() || !LevelSim_Start(static_cast<int>(level), 1, LEVELSIM_SEED)) continue;
            GameLib_Begin(nullptr, nullptr, nullptr);
            for (uint8_t keys : proofs[level]) {
                LevelSim_Step(keys);
                steps++;
                if (LevelSim_Outcome() != LevelOutcome_Playing) break;
            }
        }
    }
    state.counters["step_us"] = static_cast<double>(Time_GetTime() - t0) / (steps ? steps : 1);
    state.counters["steps"] = static_cast<double>(steps) / state.iterations();
}
BENCHMARK(BM_CampaignStep)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_StressBuild)->Apply(Bench_Rooms);
BENCHMARK(BM_StressFrame)->Apply(Bench_Rooms);
BENCHMARK(BM_StressPlay)->Args({20, 15})->Args({512, 256})->Iterations(60)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
