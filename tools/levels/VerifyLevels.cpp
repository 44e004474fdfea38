// verify-levels: plays every level of the campaign with its proof replay on the real world loop and
// prints one line per level, "level_NN PASS" or "level_NN FAIL (why)". Exits non-zero on any
// failure or when the campaign is too short. With --seeds K it also plays each level's route under
// K other seeds (other shooter phases), from the start and from each save point the route marks.
// Given level files instead, it checks each with the proof the file carries.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Log.h"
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
        Log_Printf("level_%02d PASS\n", level);
    } else {
        Log_Printf("level_%02d FAIL (%s)\n", level, why.c_str());
    }
    return ok;
}

// Level files named on the command line, each with the proof it carries: "FILE PASS" or
// "FILE FAIL (why)".
static int VerifyLevels_Files(const std::vector<std::string>& files, const std::vector<std::string>& names) {
    int failed = 0;
    for (size_t i = 0; i < files.size(); i++) {
        std::string why;
        int ok = Verify_File(files[i], &why);
        Log_Printf("%s %s%s%s\n", names[i].c_str(), ok ? "PASS" : "FAIL (", ok ? "" : why.c_str(),
                   ok ? "" : ")");
        failed += !ok;
    }
    return failed ? 1 : 0;
}

int main(int argc, char** argv) {
    const char* root = LEVELS_ROOT;
    int seeds = 0;
    std::vector<std::string> files, names;
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" : "";
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            seeds = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (argv[i][0] != '-') {
            files.push_back(argv[i][0] == '/' ? argv[i] : here + argv[i]);  // read after the move to the root
            names.push_back(argv[i]);
        } else {
            Log_Printf("usage: verify-levels [--seeds K] [--root DIR] [FILE ...]\n");
            return 2;
        }
    }
    if (!LevelSim_Init(root, 1)) return 1;
    if (!files.empty()) return VerifyLevels_Files(files, names);
    int count = LevelSim_CountLevels();
    int failed = 0;
    for (int level = 0; level < count; level++) {
        failed += !VerifyLevels_One(level, level == count - 1, seeds);
    }
    if (count < VERIFY_MIN_LEVELS) {
        Log_Printf("verify-levels: FAIL (%d levels in data/; the campaign needs %d)\n", count,
                   VERIFY_MIN_LEVELS);
        failed++;
    }
    return failed ? 1 : 0;
}
