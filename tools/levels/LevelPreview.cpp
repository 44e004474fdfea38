// level-preview: draws a whole level as the game shows it, lit as in play by its lamps, lava, save
// points and the player's own light, into one picture: at the start, with the player on save point
// 1, or after the first K steps of the level's proof.
//   level-preview N out.(bmp|png) [--scale K] [--step K] [--root DIR]
// --scale K averages K by K pixels into one; --step K plays K steps of data/proofs/level_NN.txt
// first (barrels pushed, holes filled, the player and the arrows where they are then); --root plays
// from another tree holding data/.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Log.h"
#include "Preview.h"
#include "Replay.h"
#include "Verify.h"

// Output paths are taken from where the tool was started, before it moves to the repository root.
static std::string LevelPreview_Absolute(const char* path) {
    if (path[0] == '/') return path;
    char buf[4096];
    return std::string(getcwd(buf, sizeof(buf)) ? buf : ".") + "/" + path;
}

// Plays the first `step` steps of the level's proof, as verify-levels plays it. The exit or a death
// ends the level, so the picture is of the step before either.
static int LevelPreview_Play(int level, long step) {
    std::vector<uint8_t> steps;
    std::string err;
    if (!Replay_Load(Verify_ProofPath(level), &steps, &err)) {
        Log_Printf("LevelPreview_Play: %s\n", err.c_str());
        return 0;
    }
    if (step > static_cast<long>(steps.size())) {
        Log_Printf("LevelPreview_Play: the proof of level %d has only %zu steps.\n", level, steps.size());
        return 0;
    }
    for (long i = 0; i < step; i++) {
        LevelSim_Step(steps[i]);
        if (LevelSim_Outcome() != LevelOutcome_Playing) {
            Log_Printf("LevelPreview_Play: the level ended at step %ld.\n", i + 1);
            return 0;
        }
    }
    return 1;
}

int main(int argc, char** argv) {
    int scale = 1;
    long step = 0;
    const char* root = LEVELS_ROOT;
    std::vector<const char*> args;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--step") == 0 && i + 1 < argc) {
            step = atol(argv[++i]);
        } else if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() != 2 || scale < 1 || step < 0) {
        Log_Printf("usage: level-preview N out.(bmp|png) [--scale K] [--step K] [--root DIR]\n");
        return 2;
    }
    int level = atoi(args[0]);
    std::string out = LevelPreview_Absolute(args[1]);
    int w, h;
    if (!LevelSim_Init(root, 0) || !Preview_LevelSize(level, &w, &h)) return 1;
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) return 1;
    if (step > 0 && !LevelPreview_Play(level, step)) return 1;
    Picture pic = Preview_Render(w, h);
    if (scale > 1) pic = Picture_Shrink(pic, scale);
    return Picture_Save(out, pic) ? 0 : 1;
}
