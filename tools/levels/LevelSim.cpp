#include "LevelSim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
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

// The progress globals and the view as a new game sets them, keys up, the shooters' phases fixed.
static void LevelSim_Reset(int level, int point, unsigned seed) {
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    game_level = level;
    game_level_point = point;
    game_level_reset = 0;
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey(static_cast<InputKey>(k), 0);
    srand(seed);
}

int LevelSim_Start(int level, int point, unsigned seed) {
    LevelSim_Reset(level, point, seed);
    return GameMap_CreateLevel(level, point);
}

void LevelSim_Step(unsigned keys) {
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey(static_cast<InputKey>(k), (keys >> k) & 1);
    GameLib_ProcLoop();
}

LevelOutcome LevelSim_Outcome() {
    switch (game_level_reset) {
        case 1: return LevelOutcome_Dead;
        case 2: return LevelOutcome_Exit;
        case 3: return LevelOutcome_End;
        default: return LevelOutcome_Playing;
    }
}

// ---- queries on the built world ----

std::vector<Entity*> LevelSim_Entities(int type) {
    std::vector<Entity*> found;
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        if (e && GameLib_EntityState(i) >= 0 && (type < 0 || e->type == type)) found.push_back(e);
    }
    return found;
}

Entity* LevelSim_Player() {
    std::vector<Entity*> players = LevelSim_Entities(Ent_Player);
    return players.empty() ? nullptr : players[0];
}

int LevelSim_CountEndPoints() {
    int n = 0;
    for (Entity* e : LevelSim_Entities(Ent_ExitPoint)) n += e->overlap == endpoint_overlap;
    return n;
}
