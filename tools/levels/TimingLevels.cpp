// timing-levels [--slack] [N ...]: plays every level's proof (or levels N ...) and prints, per level, every
// stretch in an arrow lane with the steps it could have begun sooner and later and what that leaves
// to spare for a player who reacts in a quarter of a second, and every push with where it stopped.
// Exits 1 when a crossing leaves less than 15 steps to spare or a push under fire ends on open floor.
// --slack also plays each route with its open-floor stops moved, to tell how exact each must be.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Log.h"
#include "Replay.h"
#include "Timing.h"
#include "Verify.h"

static const char* TimingLevels_Stop(TimingStop stop) {
    switch (stop) {
        case TimingStop_Blocked: return "against a wall, rock or barrel";
        case TimingStop_Taken: return "into a hole or lava";
        default: return "on open floor";
    }
}

int main(int argc, char** argv) {
    std::vector<int> levels;
    int slack = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--slack") == 0) {
            slack = 1;
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            levels.push_back(atoi(argv[i]));
        } else {
            Log_Printf("usage: timing-levels [--slack] [N ...]\n");
            return 2;
        }
    }
    if (!LevelSim_Init(LEVELS_ROOT, 1)) return 1;
    if (levels.empty()) {
        for (int n = 0; n < LevelSim_CountLevels(); n++) levels.push_back(n);
    }
    int unfair = 0;
    for (int level : levels) {
        std::vector<uint8_t> steps;
        std::string why;
        TimingReport r;
        if (!Replay_Load(Verify_ProofPath(level), &steps, &why) || !Timing_Level(level, steps, &r, &why)) {
            Log_Printf("level_%02d cannot be measured (%s)\n", level, why.c_str());
            unfair = 1;
            continue;
        }
        int open = 0;
        for (const TimingPush& p : r.pushes) open += p.stop == TimingStop_Open;
        int fair = Timing_Fair(r, &why);
        std::vector<RouteCmd> route;
        std::vector<TimingSlack> slacks;
        if (fair && slack) {
            std::string lost;
            if (!Route_Load(Verify_RoutePath(level), &route, &lost) ||
                !Timing_Slack(level, route, &slacks, &lost)) {
                fair = 0;
                why = "no slack measured (" + lost + ")";
            } else {
                fair = Timing_SlackFair(slacks, &why);
            }
        }
        Log_Printf("level_%02d %s: %zu crossings, %zu pushes (%d on open floor)%s%s\n", level,
                   fair ? "PASS" : "FAIL", r.crossings.size(), r.pushes.size(), open, fair ? "" : ": ",
                   fair ? "" : why.c_str());
        for (const TimingCrossing& c : r.crossings)
            Log_Printf(
                "  lane of (%d, %d) from (%d, %d), steps %d-%d: arrow passed %d before, %d sooner, %d later, "
                "%d to spare\n",
                c.shooter[0], c.shooter[1], c.at[0], c.at[1], c.from, c.to, c.passed, c.sooner, c.later,
                c.spare());
        for (const TimingPush& p : r.pushes) {
            Log_Printf("  push (%d, %d) -> ", p.from[0], p.from[1]);
            if (p.stop == TimingStop_Taken)
                Log_Printf("taken");
            else
                Log_Printf("(%d, %d)", p.to[0], p.to[1]);
            Log_Printf(", steps %d-%d: %s%s\n", p.begin, p.end, TimingLevels_Stop(p.stop),
                       p.under_fire ? ", under fire" : "");
        }
        for (const TimingSlack& k : slacks)
            Log_Printf("  open-floor stop of route line %d at (%g, %g): %d px short, %d px past still win\n",
                       k.line, k.to[0], k.to[1], k.short_px, k.past_px);
        unfair |= !fair;
    }
    return unfair;
}
