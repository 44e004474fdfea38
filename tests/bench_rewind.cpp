// What rewinding costs on each campaign level (part of build/bench-world, run from the repository
// root): the level played by its proof up to just before its exit, then left to run on, until the
// history holds its full 60 s; then all of it rewound two steps at a time, as holding the key does.
// Counters: record_us (mean cost of recording a played step), back_us and back_max_us (a rewinding
// step), budget_pct (the slowest rewinding step against the 16 667 us of a step), history_mb and
// bytes_per_ent (the memory held, in all and per live entity).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "GameLib.h"
#include "LevelSim.h"
#include "Replay.h"
#include "Rewind.h"
#include "Time.h"
#include "Verify.h"
#include "main.h"

static void BenchRewind_Fill(int level, const std::vector<uint8_t>& proof, double* record_us) {
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) abort();
    GameLib_Begin(ProcGame, PostProcGame, nullptr);
    Rewind_Clear();
    int64_t spent = 0;
    int steps = 0;
    for (size_t t = 0; Rewind_Steps() < Rewind_MaxSteps(); t++) {
        // The proof's last steps reach the exit, which starts a new history: stop short of them.
        LevelSim_Step(t + 30 < proof.size() ? proof[t] : 0);
        int64_t t0 = Time_GetTime();
        Rewind_Record();
        spent += Time_GetTime() - t0;
        steps++;
    }
    *record_us = static_cast<double>(spent) / steps;
}

static void BM_Rewind(benchmark::State& state) {
    int level = static_cast<int>(state.range(0));
    if (GameLib_StepLength() == 0 && !LevelSim_Init(".", 1)) abort();
    std::vector<uint8_t> proof;
    std::string why;
    if (!Replay_Load(Verify_ProofPath(level), &proof, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    double record_us = 0, mb = 0, per_ent = 0;
    int64_t total = 0, worst = 0, backs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRewind_Fill(level, proof, &record_us);
        mb = static_cast<double>(Rewind_Bytes()) / (1 << 20);
        per_ent = static_cast<double>(Rewind_Bytes()) / GameLib_EntityCount();
        state.ResumeTiming();
        while (Rewind_Steps() > 0) {
            int64_t t0 = Time_GetTime();
            Rewind_Back(2);
            int64_t dt = Time_GetTime() - t0;
            total += dt;
            worst = dt > worst ? dt : worst;
            backs++;
        }
    }
    state.counters["entities"] = GameLib_EntityCount();
    state.counters["record_us"] = record_us;
    state.counters["back_us"] = static_cast<double>(total) / (backs ? backs : 1);
    state.counters["back_max_us"] = static_cast<double>(worst);
    state.counters["budget_pct"] = 100.0 * static_cast<double>(worst) / 16667.0;
    state.counters["history_mb"] = mb;
    state.counters["bytes_per_ent"] = per_ent;
}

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
