/*
 * Builds a level, checks its structure, then plays a recorded proof or a planned route on it. The
 * structure and replay checks take no level argument: they work on the level built last, so
 * building has to come first. Failures return 0 with the reason in `why`.
 */
#include "Verify.h"

#include "GameMap.h"
#include "LevelChecks.h"
#include "Pilot.h"
#include "Proof.h"
#include "Replay.h"
#include "Solution.h"

std::string Verify_ProofPath(int level) {
    char buf[64];
    Solution_ProofPath(buf, sizeof(buf), level);
    return buf;
}

std::string Verify_RoutePath(int level) {
    char buf[64];
    snprintf(buf, sizeof(buf), "tools/levels/routes/level_%02d.txt", level);
    return buf;
}

static ProofGoal Verify_Goal(int last) { return last ? ProofGoal_End : ProofGoal_Exit; }

int Verify_Cover(std::string* why) { return Proof_Cover(why); }

int Verify_Structure(int last, std::string* why) { return Proof_Structure(Verify_Goal(last), why); }

int Verify_Replay(const std::vector<uint8_t>& steps, int last, std::string* why) {
    return Proof_Replay(steps, Verify_Goal(last), why);
}

int Verify_Level(int level, int last, const std::string& proof, std::string* why) {
    std::vector<uint8_t> steps;
    if (!Replay_Load(proof, &steps, why)) return 0;
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) {
        *why = "the level cannot be read";
        return 0;
    }
    // The structure is checked before the replay, while the level still stands as it was built.
    if (!Verify_Structure(last, why)) return 0;
    return Verify_Replay(steps, last, why);
}

int Verify_File(const std::string& path, std::string* why) {
    ProofFile file;
    if (!Proof_Load(path.c_str(), &file, why)) return 0;
    if (!file.has_proof) {
        *why = file.no_proof;
        return 0;
    }
    Proof_Reset(file.seed);
    if (!GameMap_CreateLevelText(file.level.data(), file.level.size(), path.c_str(), 1)) {
        *why = "the level cannot be read";
        return 0;
    }
    // A lone file does not say whether its level is the last one, so either goal will do. The
    // replay runs only when the structure passes.
    return Proof_Structure(ProofGoal_Either, why) && Proof_Replay(file.steps, ProofGoal_Either, why);
}

// One run of the route from save point `point`, starting at route[first].
static int Verify_RouteRun(int level, int last, const std::vector<RouteCmd>& route, size_t first, int point,
                           unsigned seed, std::string* why) {
    LevelSim_Start(level, point, seed);
    std::vector<uint8_t> keys;
    std::string lost;
    LevelOutcome outcome = Pilot_Play(route, first, VERIFY_MAX_STEPS, &keys, &lost);
    // Still playing or dead is a lost run, explained by the pilot's own text; another outcome is
    // weighed against this level's goal.
    if (outcome == LevelOutcome_Playing || outcome == LevelOutcome_Dead) {
        *why = "seed " + std::to_string(seed) + ", from save point " + std::to_string(point) + ": " + lost;
        return 0;
    }
    return Proof_Won(outcome, Verify_Goal(last), why);
}

int Verify_Route(int level, int last, const std::vector<RouteCmd>& route, int seeds, std::string* why) {
    for (int k = 1; k <= seeds; k++) {
        // Counting from 1 leaves out the proofs' own seed: 3 seeds give LEVELSIM_SEED + 1 to + 3.
        unsigned seed = LEVELSIM_SEED + static_cast<unsigned>(k);
        if (!Verify_RouteRun(level, last, route, 0, 1, seed, why)) return 0;
        for (size_t i = 0; i < route.size(); i++) {
            if (route[i].op != RouteOp_Save) continue;
            int point = static_cast<int>(route[i].args[0]);
            // A save mark at route[4] with argument 2 starts a run at save point 2 that goes on
            // with route[5].
            if (!Verify_RouteRun(level, last, route, i + 1, point, seed, why)) return 0;
        }
    }
    return 1;
}
