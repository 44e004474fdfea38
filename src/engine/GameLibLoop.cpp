#include "GameLibLoop.h"

#include <cstdint>

#include "Draw.h"
#include "DrawLoop.h"
#include "GameLibInternal.h"
#include "GameLibLight.h"
#include "GameLibRegistry.h"
#include "GameLibStep.h"
#include "GameLibView.h"
#include "Log.h"
#include "Time.h"

int gamelib_debug = 0;
GameLibLoop _loop;

static constexpr float GAMELIB_DRAW_MARGIN = 128.0f;

// ---- the loop ----

void GameLib_Begin(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
    _loop.running = 1;
    _loop.gameproc = gameproc;
    _loop.gamepostproc = gamepostproc;
    _loop.gamedraw = gamedraw;
    _loop.t_proc = _loop.t_col = _loop.t_over = _loop.t_postproc = _loop.t_draw = 0;
    _loop.fproc_count = _loop.fdraw_count = 0;
}

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
    GameLib_Begin(gameproc, gamepostproc, gamedraw);
    Draw_Loop(GameLib_ProcLoop, GameLib_DrawLoop);
    if (gamelib_debug) GameLib_PrintProfile();
}

// ---- the frame ----

// The box around the view whose entities a frame draws: the view and a margin for their sprites.
static void GameLib_DrawBox(float box[4]) {
    float x = static_cast<float>(_game_pos[0]), y = static_cast<float>(_game_pos[1]);
    box[0] = x - GAMELIB_DRAW_MARGIN;
    box[1] = y - GAMELIB_DRAW_MARGIN;
    box[2] = x + _game_size[0] + GAMELIB_DRAW_MARGIN;
    box[3] = y + _game_size[1] + GAMELIB_DRAW_MARGIN;
}

static int GameLib_InBox(const Entity* e, const float box[4]) {
    return !(e->pos[0] < box[0] || e->pos[0] > box[2] || e->pos[1] < box[1] || e->pos[1] > box[3]);
}

void GameLib_DrawLoop() {
    int64_t start = Time_GetTime();
    Draw_Clean(0, 0, 0);
    GameLib_Compactate();
    _entities_lock = 1;
    float box[4];
    GameLib_DrawBox(box);
    const int* slots = nullptr;
    // Only copies kept from the steps are where their entities are: forgotten ones are no guide.
    int n = !_copies.kept ? -1 : GameLibView_Slots(box[0], box[1], box[2], box[3], &slots);
    // Nothing moves while the entities are drawn, and only those in the box are relit.
    GameLibLight_Within(box[0], box[1], box[2], box[3], n >= 0);
    for (int k = 0; k < (n < 0 ? _n_entities : n); k++) {
        int i = n < 0 ? k : slots[k];
        if (n < 0) GameLib_Ahead(i, 0);
        Entity* e = _entity[i];
        if (!GameLib_InBox(e, box)) continue;
        if (_loop.draw_trace) _loop.draw_trace(e);
        if (e->flags & EntityFlag_UpdateLight) {
            GameLibLight_Relight(e);
            GameLibLight_Unmark(i);
        }
        Entity_Draw(e, -_game_pos[0], -_game_pos[1]);
    }
    GameLibLight_Forget();
    if (_loop.gamedraw) _loop.gamedraw();
    Draw_Flush();  // the frame's cost includes its GL work
    GameLib_Compactate();
    _loop.t_draw += Time_GetTime() - start;
    _loop.fdraw_count++;
}

void GameLib_SetDrawTrace(void (*trace)(const Entity* e)) { _loop.draw_trace = trace; }

void GameLib_BreakLoop() { _loop.running = 0; }
int GameLib_Running() { return _loop.running; }

// ---- the world's clock ----

int64_t GameLib_WorldSteps() { return _loop.world_steps; }
int GameLib_WorldTime() { return static_cast<int>(_loop.world_steps * _ft); }
void GameLib_SetWorldSteps(int64_t steps) { _loop.world_steps = steps; }

// ---- profiling ----

// A screen left before its first step or frame has no average: it shows 0.
static long long GameLib_Average(int64_t total, int count) {
    return count ? static_cast<long long>(total / count) : 0;
}

void GameLib_PrintProfile() {
    Log_Printf("Profiling:::::::::\n");
    Log_Printf("t_proc.....:%6lld\n", GameLib_Average(_loop.t_proc, _loop.fproc_count));
    Log_Printf("t_col......:%6lld\n", GameLib_Average(_loop.t_col, _loop.fproc_count));
    Log_Printf("t_over.....:%6lld\n", GameLib_Average(_loop.t_over, _loop.fproc_count));
    Log_Printf("t_postproc.:%6lld\n", GameLib_Average(_loop.t_postproc, _loop.fproc_count));
    Log_Printf("t_draw.....:%6lld\n", GameLib_Average(_loop.t_draw, _loop.fdraw_count));
}

void GameLib_ProfileTotals(long long* us, int* steps, int* frames) {
    const int64_t t[5] = {_loop.t_proc, _loop.t_col, _loop.t_over, _loop.t_postproc, _loop.t_draw};
    for (int i = 0; i < 5; i++) us[i] = static_cast<long long>(t[i]);
    *steps = _loop.fproc_count;
    *frames = _loop.fdraw_count;
}
