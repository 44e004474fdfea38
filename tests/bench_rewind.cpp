// What rewinding costs on each campaign level (part of build/bench-world, run from the repository
// root): the level played by its proof up to just before its exit, then left to run on, until the
// history holds its full 60 s; then all of it rewound two steps at a time, as holding the key does.
// Counters: record_us (mean cost of recording a played step), back_us, back_p99_us and back_max_us
// (a rewinding step: mean, 99th percentile, slowest; the slowest is mostly the machine's own
// hiccups), budget_pct (the 99th percentile against the 16 667 us of a step), history_mb and
// bytes_per_ent (the memory held, in all and per live entity).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameLib.h"
#include "GameMap.h"
#include "GameScreen.h"
#include "LevelSim.h"
#include "Replay.h"
#include "Rewind.h"
#include "Time.h"
#include "Verify.h"
#include "stress_room.h"

// Runs the world (with `proof`'s keys while they last) until the history holds its 60 s, or for
// as many steps and a few more since it last started (a save point lit starts one) when its memory
// cap holds less.
static void BenchRewind_Play(const std::vector<uint8_t>& proof, double* record_us) {
    GameLib_Begin(ProcGame, PostProcGame, nullptr);
    Rewind_Clear();
    int64_t spent = 0;
    int steps = 0, since = 0;
    for (size_t t = 0; Rewind_Steps() < Rewind_MaxSteps() && since < Rewind_MaxSteps() + 60; t++) {
        // The proof's last steps reach the exit, which starts a new history: stop short of them.
        LevelSim_Step(t + 30 < proof.size() ? proof[t] : 0);
        int64_t t0 = Time_GetTime();
        Rewind_Record();
        spent += Time_GetTime() - t0;
        steps++;
        since = Rewind_Steps() == 0 ? 0 : since + 1;  // at the cap it drops a step or two, never all
    }
    *record_us = static_cast<double>(spent) / steps;
}

static void BenchRewind_Fill(int level, const std::vector<uint8_t>& proof, double* record_us) {
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) abort();
    BenchRewind_Play(proof, record_us);
}

// Fills the history, then rewinds all of it, as often as the benchmark asks; reports the counters.
static void BenchRewind_Measure(benchmark::State& state, void (*fill)(double* record_us)) {
    double record_us = 0, mb = 0, per_ent = 0, held = 0;
    int64_t total = 0, worst = 0;
    std::vector<int64_t> each;
    for (auto _ : state) {
        state.PauseTiming();
        fill(&record_us);
        mb = static_cast<double>(Rewind_Bytes()) / (1 << 20);
        per_ent = static_cast<double>(Rewind_Bytes()) / GameLib_EntityCount();
        held = Rewind_Steps();
        state.ResumeTiming();
        while (Rewind_Steps() > 0) {
            int64_t t0 = Time_GetTime();
            Rewind_Back(2);
            int64_t dt = Time_GetTime() - t0;
            total += dt;
            worst = dt > worst ? dt : worst;
            each.push_back(dt);
        }
    }
    state.counters["entities"] = GameLib_EntityCount();
    state.counters["record_us"] = record_us;
    std::sort(each.begin(), each.end());
    size_t backs = each.size();
    state.counters["back_us"] = static_cast<double>(total) / (backs ? backs : 1);
    state.counters["back_p99_us"] = backs ? static_cast<double>(each[backs * 99 / 100]) : 0;
    state.counters["back_max_us"] = static_cast<double>(worst);
    state.counters["budget_pct"] = backs ? 100.0 * static_cast<double>(each[backs * 99 / 100]) / 16667.0 : 0;
    state.counters["history_mb"] = mb;
    state.counters["history_s"] = held / 60.0;
    state.counters["bytes_per_ent"] = per_ent;
}

static int _bench_level;
static std::vector<uint8_t> _bench_proof;

static void BenchRewind_FillLevel(double* record_us) {
    BenchRewind_Fill(_bench_level, _bench_proof, record_us);
}

static void BM_Rewind(benchmark::State& state) {
    _bench_level = static_cast<int>(state.range(0));
    if (GameLib_StepLength() == 0 && !LevelSim_Init(".", 1)) abort();
    std::string why;
    if (!Replay_Load(Verify_ProofPath(_bench_level), &_bench_proof, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    BenchRewind_Measure(state, BenchRewind_FillLevel);
}

// Builds the room of `text` and plays it with no keys.
static void BenchRewind_PlayRoom(const std::string& text, double* record_us) {
    std::string path = "/tmp/bench-rewind-" + std::to_string(getpid()) + ".txt";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) abort();
    fputs(text.c_str(), f);
    fclose(f);
    srand(LEVELSIM_SEED);
    if (!GameMap_CreateLevelFile(path.c_str(), 1)) abort();
    remove(path.c_str());
    std::vector<uint8_t> none;
    BenchRewind_Play(none, record_us);
}

// A room far larger than any level: w x h cells of floor walled round, a shooter every eighth row
// of the left wall, a barrel every 13th cell; how the costs grow with the room.
static int _bench_w, _bench_h;

static void BenchRewind_FillRoom(double* record_us) {
    std::string text = std::to_string(_bench_w) + " " + std::to_string(_bench_h) + "\n";
    for (int j = 0; j < _bench_h; j++) {
        for (int i = 0; i < _bench_w; i++) {
            bool wall = i == 0 || j == 0 || i == _bench_w - 1 || j == _bench_h - 1;
            const char* cell = wall ? (i == 0 && j % 8 == 4 ? "> " : "# ") : (i == 2 && j == 2 ? "S1" : ". ");
            if (!wall && (i * 7 + j * 3) % 13 == 0 && !(i == 2 && j == 2)) cell = "B ";
            text += cell;
        }
        text += "\n";
    }
    BenchRewind_PlayRoom(text, record_us);
}

static void BM_RewindRoom(benchmark::State& state) {
    _bench_w = static_cast<int>(state.range(0));
    _bench_h = static_cast<int>(state.range(1));
    if (GameLib_StepLength() == 0 && !LevelSim_Init(".", 1)) abort();
    BenchRewind_Measure(state, BenchRewind_FillRoom);
}
BENCHMARK(BM_RewindRoom)
    ->Args({40, 30})
    ->Args({80, 60})
    ->Args({160, 120})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The world benchmark's generated stress room (arrows fly, lava glows), the figure standing.
static void BenchRewind_FillStress(double* record_us) {
    BenchRewind_PlayRoom(StressRoom_Text(_bench_w, _bench_h), record_us);
}

static void BM_RewindStress(benchmark::State& state) {
    _bench_w = static_cast<int>(state.range(0));
    _bench_h = static_cast<int>(state.range(1));
    if (GameLib_StepLength() == 0 && !LevelSim_Init(".", 1)) abort();
    BenchRewind_Measure(state, BenchRewind_FillStress);
}
BENCHMARK(BM_RewindStress)->Args({20, 15})->Args({512, 256})->Iterations(1)->Unit(benchmark::kMillisecond);

// One benchmark per level file in data/, found when the program starts.
static int BenchRewind_Register() {
    for (int level = 0;; level++) {
        char name[64];
        snprintf(name, sizeof(name), "data/level_%02d.txt", level);
        struct stat st;
        if (stat(name, &st) != 0) return level;
        benchmark::RegisterBenchmark(("BM_Rewind/level_" + std::to_string(level)).c_str(), BM_Rewind)
            ->Arg(level)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}
static int _bench_rewind_levels = BenchRewind_Register();
