#include "Solution.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "Log.h"
#include "Progress.h"
#include "Proof.h"
#include "Replay.h"
#include "Rewind.h"

static constexpr int SOLUTION_LINGER = 60;  // steps the outcome stays on screen after the proof

static std::vector<uint8_t> _steps;
static long _n_steps = 0, _at = 0;
static int _active = 0;
static int _linger = 0;
// The game screen's hooks, put back when the demonstration ends.
static void (*_proc)() = nullptr;
static void (*_postproc)() = nullptr;
static void (*_draw)() = nullptr;
static Entity* _savepoint = nullptr;  // the one lit when H was pressed, a record the world puts back

int Solution_Active() { return _active; }

void Solution_ProofPath(char* buf, int size, int level) {
    snprintf(buf, size, "data/proofs/level_%02d.txt", level);
}

int Solution_Start(void (*proc)(), void (*postproc)(), void (*draw)()) {
    char path[64];
    std::string err;
    Solution_ProofPath(path, sizeof(path), game_level);
    if (!Replay_Load(path, &_steps, &err)) {
        Log_Printf("Solution_Start: %s; there is no solution to show.\n", err.c_str());
        return 0;
    }
    _n_steps = static_cast<long>(_steps.size());
    // The world as it is now is what the player comes back to.
    Rewind_Record();
    _savepoint = GameEnts_SavePoint();
    _proc = proc;
    _postproc = postproc;
    _draw = draw;
    _active = 1;
    _at = 0;
    _linger = SOLUTION_LINGER;
    Solution_BuildFresh(proc, draw);
    return 1;
}

void Solution_BuildFresh(void (*proc)(), void (*draw)()) {
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    game_level_point = 1;
    game_level_reset = GameReset_Playing;
    srand(PROOF_SEED);
    GameMap_CreateLevel(game_level, 1);
    GameLib_Begin(proc, nullptr, draw);
}

void Solution_End() {
    if (!_active) return;
    _active = 0;
    Rewind_Restore();
    // The records the demonstration lit are others' again: the one lit before is put back with them.
    GameEnts_SetSavePoint(_savepoint);
    Input_HoldOff();  // the key that stopped it is no move
    srand(static_cast<unsigned>(time(nullptr)));
    GameLib_Begin(_proc, _postproc, _draw);
}

int Solution_Step() {
    if (Input_NewSym() || ((_at >= _n_steps || game_level_reset != GameReset_Playing) && --_linger < 0)) {
        Solution_End();
        return GameLib_Running();
    }
    unsigned keys = _at < _n_steps && game_level_reset == GameReset_Playing ? _steps[_at++] : 0;
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey(static_cast<InputKey>(k), (keys >> k) & 1);
    return GameLib_ProcLoop();
}
