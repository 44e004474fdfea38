// record-replay: plays a level from its route with the autopilot under the proofs' seed and writes
// the keys it held as the level's proof replay.
//   record-replay N [route.txt [out.txt]] [--trace]
// The route defaults to tools/levels/routes/level_NN.txt and the proof to
// data/proofs/level_NN.txt; --trace prints the player's position every step.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameEnts.h"
#include "Log.h"
#include "Pilot.h"
#include "Replay.h"
#include "Verify.h"

// A path as given on the command line, made absolute before the tool moves to the repository root.
static std::string RecordReplay_Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char buf[4096];
    return std::string(getcwd(buf, sizeof(buf)) ? buf : ".") + "/" + path;
}

static void RecordReplay_Trace(int level, const std::vector<uint8_t>& keys) {
    LevelSim_Start(level, 1, LEVELSIM_SEED);
    for (size_t i = 0; i < keys.size(); i++) {
        LevelSim_Step(keys[i]);
        Entity* p = LevelSim_Player();
        if (!p) break;
        Log_Printf("%5zu %-4s %8.2f %8.2f\n", i + 1, Replay_KeyNames(keys[i]).c_str(), p->pos[0], p->pos[1]);
    }
}

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int trace = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--trace") == 0) {
            trace = 1;
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.empty() || args.size() > 3) {
        Log_Printf("usage: record-replay N [route.txt [out.txt]] [--trace]\n");
        return 2;
    }
    int level = atoi(args[0].c_str());
    std::string route_path = args.size() > 1 ? RecordReplay_Absolute(args[1]) : Verify_RoutePath(level);
    std::string out_path = args.size() > 2 ? RecordReplay_Absolute(args[2]) : Verify_ProofPath(level);
    if (!LevelSim_Init(LEVELS_ROOT, 1)) return 1;
    std::vector<RouteCmd> route;
    std::string why;
    if (!Route_Load(route_path, &route, &why)) {
        Log_Printf("record-replay: %s\n", why.c_str());
        return 1;
    }
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) {
        Log_Printf("record-replay: level %d cannot be read\n", level);
        return 1;
    }
    // The level's own goal: the campaign may still be growing behind it.
    LevelOutcome want = LevelSim_CountEndPoints() > 0 ? LevelOutcome_End : LevelOutcome_Exit;
    std::vector<uint8_t> keys;
    LevelOutcome outcome = Pilot_Play(route, 0, VERIFY_MAX_STEPS, &keys, &why);
    if (trace) RecordReplay_Trace(level, keys);
    if (outcome != want) {
        Log_Printf("level_%02d not recorded: %s\n", level, why.empty() ? "ended elsewhere" : why.c_str());
        return 1;
    }
    char header[256];
    snprintf(header, sizeof(header),
             "Proof of level_%02d: %zu steps (%.1f s), seed %u.\n"
             "Recorded by record-replay from %s; <count> <keys> a line.",
             level, keys.size(), keys.size() / 60.0, LEVELSIM_SEED,
             args.size() > 1 ? args[1].c_str() : route_path.c_str());
    if (!Replay_Save(out_path, keys, header)) return 1;
    Log_Printf("level_%02d recorded: %zu steps (%.1f s) in %s\n", level, keys.size(), keys.size() / 60.0,
               out_path.c_str());
    return 0;
}
