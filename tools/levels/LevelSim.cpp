#include "LevelSim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Screens.h"

// Points standard output at /dev/null, or back at `saved` when it is not -1. Returns the old one.
static int LevelSim_Mute(int saved) {
    fflush(stdout);
    int old = dup(1);
    int to = saved >= 0 ? saved : open("/dev/null", O_WRONLY);
    if (to >= 0) dup2(to, 1);
    if (to >= 0) close(to);
    return old;
}

int LevelSim_Init(const char* root, int quiet) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(root) != 0) {
        printf("LevelSim_Init: Cannot enter %s.\n", root);
        return 0;
    }
    int saved = quiet ? LevelSim_Mute(-1) : -1;
    int ok = GameLib_Init(640, 480, "Game", 60);
    if (ok) GameEnts_Init();
    Progress_RegisterRewind();
    GameLib_KeepCopies(1);  // as the game steps its world
    if (quiet) close(LevelSim_Mute(saved));
    if (!ok) printf("LevelSim_Init: No offscreen window.\n");
    return ok;
}

static int LevelSim_Exists(int level) {
    char name[64];
    GameMap_LevelFileName(name, sizeof(name), level);
    struct stat st;
    return stat(name, &st) == 0;
}

int LevelSim_CountLevels() {
    int n = 0;
    while (LevelSim_Exists(n)) n++;
    return n;
}

int LevelSim_Start(int level, int point, unsigned seed) {
    Proof_Reset(seed);
    game_level = level;
    game_level_point = point;
    return GameMap_CreateLevel(level, point);
}

void LevelSim_Step(unsigned keys) { Proof_Step(keys); }

LevelOutcome LevelSim_Outcome() { return Proof_Outcome(); }

// ---- queries on the built world ----

std::vector<Entity*> LevelSim_Entities(int type) { return Proof_Entities(type); }

Entity* LevelSim_Player() { return Proof_Player(); }

int LevelSim_CountEndPoints() { return Proof_CountEndPoints(); }
