#include "Guide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Draw.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "Log.h"
#include "Progress.h"
#include "Proof.h"
#include "Replay.h"
#include "Rewind.h"
#include "Solution.h"
#include "Text.h"

static constexpr int GUIDE_SHOW_STEPS = 240;       // a hint or a line stays 4 s at full speed
static constexpr int GUIDE_ROW = PROOF_MAX_WIDTH;  // a cell as one number: y * GUIDE_ROW + x

// What a hint matches on: the save point reached, how many barrels are left, the holes filled.
struct GuideState {
    int point = 0;
    int barrels = 0;
    std::vector<int> filled;  // sorted cells
};

// A change of state on the proof's way: after `step`, `goal` at `cell`, reached with the barrel
// that was `barrel`-th of those left (in registry order) before it.
struct GuideChange {
    long step;
    GuideGoal goal;
    int cell;
    int barrel;
};

// Every line the hints put on the screen, in one place.
static const char* const GUIDE_LINES[] = {
    "",
    "Hint: push this barrel into this hole.",
    "Hint: push this barrel into the lava.",
    "Hint: make for this save point.",
    "Hint: make for the exit.",
    "Rewound to your last step on the way.",
    "You are on the way: nothing to undo.",
    "Rewound as far as it goes: the way was left before.",
};
enum GuideLine {
    GuideLine_None,
    GuideLine_Hole,
    GuideLine_Lava,
    GuideLine_SavePoint,
    GuideLine_Exit,
    GuideLine_Rewound,
    GuideLine_OnWay,
    GuideLine_TooFar
};

static struct {
    int presses;  // in the run going on
    int quiet;    // steps since the last press
    int shown;    // steps the hint or line still shows
    GuideLine line;
    GuideGoal goal;
    int barrel_cell[2], goal_cell[2];
    int level;                    // whose way is below; -1 none
    std::vector<GuideState> way;  // the state after each step of the proof, [0] before the first
    std::vector<GuideChange> changes;
} _g = {0, 0, 0, GuideLine_None, GuideGoal_None, {-1, -1}, {-1, -1}, -1, {}, {}};

static int Guide_Cell(const Entity* e) {
    int x = static_cast<int>(std::floor(e->pos[0] / GAMEMAP_CELL));
    int y = static_cast<int>(std::floor(e->pos[1] / GAMEMAP_CELL));
    return y * GUIDE_ROW + x;
}

static GuideState Guide_StateNow() {
    GuideState s;
    s.point = game_level_point;
    s.barrels = static_cast<int>(Proof_Entities(Ent_Barrel).size());
    for (Entity* e : Proof_Entities(Ent_Hole_Filled)) s.filled.push_back(Guide_Cell(e));
    std::sort(s.filled.begin(), s.filled.end());
    return s;
}

static int Guide_Same(const GuideState& a, const GuideState& b) {
    return a.point == b.point && a.barrels == b.barrels && a.filled == b.filled;
}

// How far apart two states are, for a player off the way: another save point weighs most.
static int Guide_Distance(const GuideState& a, const GuideState& b) {
    std::vector<int> diff;
    std::set_symmetric_difference(a.filled.begin(), a.filled.end(), b.filled.begin(), b.filled.end(),
                                  std::back_inserter(diff));
    return (a.point != b.point ? 1000 : 0) + std::abs(a.barrels - b.barrels) + static_cast<int>(diff.size());
}

// The cell of the entity of `type` nearest to (x, y); a place taken before a step, as the step may
// have deleted what stood there.
static int Guide_Nearest(int type, float x, float y) {
    int best = -1;
    float best_d = 0;
    for (Entity* e : Proof_Entities(type)) {
        float dx = e->pos[0] - x, dy = e->pos[1] - y;
        if (best < 0 || dx * dx + dy * dy < best_d) {
            best = Guide_Cell(e);
            best_d = dx * dx + dy * dy;
        }
    }
    return best;
}

// What step `step` changed on the way, told from the state and the barrels before it.
static void Guide_NoteChange(long step, const GuideState& before, const GuideState& now,
                             const std::vector<Entity*>& barrels_before, const std::vector<float>& places) {
    std::vector<Entity*> left = Proof_Entities(Ent_Barrel);
    int gone = -1;
    for (size_t i = 0; i < barrels_before.size() && gone < 0; i++) {
        if (std::find(left.begin(), left.end(), barrels_before[i]) == left.end()) gone = static_cast<int>(i);
    }
    GuideChange c = {step, GuideGoal_None, -1, gone};
    std::vector<int> added;
    std::set_difference(now.filled.begin(), now.filled.end(), before.filled.begin(), before.filled.end(),
                        std::back_inserter(added));
    if (!added.empty()) {
        c.goal = GuideGoal_Hole;
        c.cell = added[0];
    } else if (now.barrels < before.barrels && gone >= 0) {
        c.goal = GuideGoal_Lava;
        c.cell = Guide_Nearest(Ent_Hole_Lava, places[2 * gone], places[2 * gone + 1]);
    } else if (now.point != before.point) {
        c.goal = GuideGoal_SavePoint;
        for (Entity* e : Proof_Entities(Ent_SavePoint)) {
            if (GameEnts_PointNumber(e) == now.point) c.cell = Guide_Cell(e);
        }
    }
    if (c.goal == GuideGoal_None) return;
    if (c.goal != GuideGoal_Hole && c.goal != GuideGoal_Lava) c.barrel = -1;
    _g.changes.push_back(c);
}

// Plays the level's proof from its start, noting the way; the world is put back after it.
static int Guide_PlayWay(void (*proc)(), void (*postproc)(), void (*draw)()) {
    char path[64];
    std::string err;
    std::vector<uint8_t> steps;
    Solution_ProofPath(path, sizeof(path), game_level);
    if (!Replay_Load(path, &steps, &err)) {
        Log_Printf("Guide_PlayWay: %s; there is no hint to give.\n", err.c_str());
        return 0;
    }
    Rewind_Record();  // the world as it is now is what the player comes back to
    Entity* lit = GameEnts_SavePoint();
    GameLib_Silence(1);
    Solution_BuildFresh(proc, draw);
    _g.way.clear();
    _g.changes.clear();
    _g.way.push_back(Guide_StateNow());
    for (size_t i = 0; i < steps.size() && game_level_reset == GameReset_Playing; i++) {
        std::vector<Entity*> barrels = Proof_Entities(Ent_Barrel);
        std::vector<float> places;
        for (Entity* b : barrels) places.insert(places.end(), {b->pos[0], b->pos[1]});
        Entity* player = Proof_Player();
        float px = player ? player->pos[0] : 0, py = player ? player->pos[1] : 0;
        Proof_Step(steps[i]);
        _g.way.push_back(Guide_StateNow());
        const GuideState& before = _g.way[_g.way.size() - 2];
        if (!Guide_Same(before, _g.way.back())) {
            Guide_NoteChange(static_cast<long>(i + 1), before, _g.way.back(), barrels, places);
        }
        if (game_level_reset == GameReset_LevelDone || game_level_reset == GameReset_GameDone) {
            int exit = player ? Guide_Nearest(Ent_ExitPoint, px, py) : -1;
            _g.changes.push_back({static_cast<long>(i + 1), GuideGoal_Exit, exit, -1});
        }
    }
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey(static_cast<InputKey>(k), 0);
    Rewind_Restore();
    GameEnts_SetSavePoint(lit);
    GameLib_Silence(0);
    Input_HoldOff();
    srand(static_cast<unsigned>(time(nullptr)));
    GameLib_Begin(proc, postproc, draw);
    _g.level = game_level;
    return 1;
}

static int Guide_Ready(void (*proc)(), void (*postproc)(), void (*draw)()) {
    return _g.level == game_level || Guide_PlayWay(proc, postproc, draw);
}

static void Guide_Show(GuideLine line) {
    _g.line = line;
    _g.shown = GUIDE_SHOW_STEPS;
}

void Guide_Clear() {
    _g.presses = 0;
    _g.quiet = 0;
    _g.shown = 0;
    _g.line = GuideLine_None;
    _g.goal = GuideGoal_None;
    _g.level = -1;
    _g.way.clear();
    _g.changes.clear();
}

int Guide_Press() {
    if ((_g.quiet > GUIDE_SHOW_STEPS && _g.shown <= 0) || _g.presses >= 3) _g.presses = 0;
    _g.quiet = 0;
    return ++_g.presses;
}

void Guide_Step() {
    if (_g.shown > 0 && --_g.shown == 0) _g.goal = GuideGoal_None;
    _g.quiet++;
}

int Guide_ShowNext(void (*proc)(), void (*postproc)(), void (*draw)()) {
    if (!Guide_Ready(proc, postproc, draw)) return 0;
    GuideState now = Guide_StateNow();
    size_t at = 0;
    int best = -1;
    for (size_t i = 0; i < _g.way.size() && best != 0; i++) {
        int d = Guide_Distance(now, _g.way[i]);
        if (best < 0 || d < best) {
            best = d;
            at = i;
        }
    }
    const GuideChange* next = nullptr;
    for (const GuideChange& c : _g.changes) {
        if (c.step > static_cast<long>(at)) {
            next = &c;
            break;
        }
    }
    _g.goal = next ? next->goal : GuideGoal_Exit;
    _g.goal_cell[0] = next ? next->cell % GUIDE_ROW : -1;
    _g.goal_cell[1] = next ? next->cell / GUIDE_ROW : -1;
    _g.barrel_cell[0] = _g.barrel_cell[1] = -1;
    std::vector<Entity*> barrels = Proof_Entities(Ent_Barrel);
    if (next && next->barrel >= 0 && next->barrel < static_cast<int>(barrels.size())) {
        int cell = Guide_Cell(barrels[next->barrel]);
        _g.barrel_cell[0] = cell % GUIDE_ROW;
        _g.barrel_cell[1] = cell / GUIDE_ROW;
    }
    static const GuideLine lines[] = {GuideLine_Exit, GuideLine_Hole, GuideLine_Lava, GuideLine_SavePoint,
                                      GuideLine_Exit};
    Guide_Show(lines[_g.goal]);
    return 1;
}

int Guide_RewindToWay(void (*proc)(), void (*postproc)(), void (*draw)()) {
    if (!Guide_Ready(proc, postproc, draw)) return -1;
    _g.goal = GuideGoal_None;
    auto on_way = []() {
        GuideState now = Guide_StateNow();
        for (const GuideState& s : _g.way) {
            if (Guide_Same(s, now)) return 1;
        }
        return 0;
    };
    int undone = 0;
    while (!on_way() && Rewind_Back(1)) undone++;
    Guide_Show(!on_way() ? GuideLine_TooFar : undone ? GuideLine_Rewound : GuideLine_OnWay);
    return undone;
}

// A square outline round a cell of the room, in the view.
static void Guide_Mark(const int* cell, float r, float g, float b) {
    if (cell[0] < 0) return;
    int view[2];
    GameLib_GetPos(view);
    int x = cell[0] * GAMEMAP_CELL - view[0], y = cell[1] * GAMEMAP_CELL - view[1];
    int t = 3;
    Draw_SetColor(r, g, b, 0.9f);
    Draw_FillRect(x - t, y - t, GAMEMAP_CELL + 2 * t, t);
    Draw_FillRect(x - t, y + GAMEMAP_CELL, GAMEMAP_CELL + 2 * t, t);
    Draw_FillRect(x - t, y, t, GAMEMAP_CELL);
    Draw_FillRect(x + GAMEMAP_CELL, y, t, GAMEMAP_CELL);
}

void Guide_Draw() {
    if (_g.shown <= 0) return;
    // The marks blink, so that they read as something shown and not as a part of the room.
    if (_g.goal != GuideGoal_None && (_g.shown / 15) % 2 == 0) {
        Guide_Mark(_g.barrel_cell, 1.0f, 1.0f, 0.2f);
        Guide_Mark(_g.goal_cell, 0.2f, 1.0f, 0.4f);
    }
    const char* line = Guide_Line();
    int size[2];
    GameLib_GetSize(size);
    Text_Shadowed(line, (size[0] - Text_Width(line)) / 2, 16 + 2 * Text_Step(), 1.0f, 1.0f, 0.6f);
}

GuideGoal Guide_Goal() { return _g.goal; }

void Guide_BarrelCell(int* cell) {
    cell[0] = _g.barrel_cell[0];
    cell[1] = _g.barrel_cell[1];
}

void Guide_GoalCell(int* cell) {
    cell[0] = _g.goal_cell[0];
    cell[1] = _g.goal_cell[1];
}

const char* Guide_Line() { return _g.shown > 0 ? GUIDE_LINES[_g.line] : ""; }
