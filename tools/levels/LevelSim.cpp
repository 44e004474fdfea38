/*
 * Lets a tool build a level and step it, by way of the Proof functions and the game's own map
 * loader. LevelSim_Init comes first, as it enters the folder that holds the level files.
 * LevelSim_Start then resets the world before building, and steps and queries act on that one
 * shared world.
 */
#include "LevelSim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Log.h"
#include "Progress.h"

int LevelSim_Init(const char* root, int quiet) {
    if (chdir(root) != 0) {
        Log_Printf("LevelSim_Init: Cannot enter %s.\n", root);
        return 0;
    }
    return Proof_OpenHeadless(quiet);
}

static int LevelSim_Exists(int level) {
    char name[64];
    GameMap_LevelFileName(name, sizeof(name), level);
    struct stat st;
    return stat(name, &st) == 0;
}

// Numbers start at 0 and a gap ends the count: with files 0, 1 and 3 the result is 2.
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
