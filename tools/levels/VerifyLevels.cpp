// verify-levels: plays every level of the campaign with its proof replay on the real world loop and
// prints one line per level, "level_NN PASS" or "level_NN FAIL (why)". Exits non-zero on any
// failure or when the campaign is too short. With --seeds K it also plays each level's route under
// K other seeds (other shooter phases), from the start and from each save point the route marks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Route.h"
#include "Verify.h"

static constexpr int VERIFY_MIN_LEVELS = 24;

static int VerifyLevels_One(int level, int last, int seeds) {
    std::string why;
    int ok = Verify_Level(level, last, Verify_ProofPath(level), &why);
    if (ok && seeds > 0) {
        std::vector<RouteCmd> route;
        ok = Route_Load(Verify_RoutePath(level), &route, &why) &&
             Verify_Route(level, last, route, seeds, &why);
    }
    if (ok) {
        printf("level_%02d PASS\n", level);
    } else {
        printf("level_%02d FAIL (%s)\n", level, why.c_str());
    }
    return ok;
}

int main(int argc, char** argv) {
    const char* root = LEVELS_ROOT;
    int seeds = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            seeds = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else {
            printf("usage: verify-levels [--seeds K] [--root DIR]\n");
            return 2;
        }
    }
    if (!LevelSim_Init(root, 1)) return 1;
    int count = LevelSim_CountLevels();
    int failed = 0;
    for (int level = 0; level < count; level++) {
        failed += !VerifyLevels_One(level, level == count - 1, seeds);
    }
    if (count < VERIFY_MIN_LEVELS) {
        printf("verify-levels: FAIL (%d levels in data/; the campaign needs %d)\n", count, VERIFY_MIN_LEVELS);
        failed++;
    }
    return failed ? 1 : 0;
}
