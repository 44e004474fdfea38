#include "Verify.h"

#include <algorithm>

#include "GameEnts.h"
#include "GameMap.h"
#include "Pilot.h"
#include "Replay.h"

std::string Verify_ProofPath(int level) {
    char buf[64];
    snprintf(buf, sizeof(buf), "tools/levels/proofs/level_%02d.txt", level);
    return buf;
}

std::string Verify_RoutePath(int level) {
    char buf[64];
    snprintf(buf, sizeof(buf), "tools/levels/routes/level_%02d.txt", level);
    return buf;
}

// ---- structure ----

enum { VERIFY_VOID, VERIFY_WALL, VERIFY_OPEN };

struct VerifyGrid {
    int w, h;
    std::vector<int> cells;
};

static int Verify_CellOf(float px) { return static_cast<int>(px) / GAMEMAP_CELL; }

// The cells as the builder left them: walls stop the player, floors, holes and lava are open, and a
// cell with nothing in it is void, which nothing stops the player from walking into.
static VerifyGrid Verify_Grid() {
    VerifyGrid g = {0, 0, {}};
    std::vector<Entity*> ents = LevelSim_Entities(-1);
    for (Entity* e : ents) {
        g.w = std::max(g.w, Verify_CellOf(e->pos[0]) + 1);
        g.h = std::max(g.h, Verify_CellOf(e->pos[1]) + 1);
    }
    g.cells.assign(static_cast<size_t>(g.w) * g.h, VERIFY_VOID);
    for (Entity* e : ents) {
        int& c = g.cells[Verify_CellOf(e->pos[1]) * g.w + Verify_CellOf(e->pos[0])];
        int wall = e->type == Ent_Column || e->type == Ent_ArrowShooter;
        if (wall) c = VERIFY_WALL;
        if (!wall && c == VERIFY_VOID) c = VERIFY_OPEN;
    }
    return g;
}

// Walks the open cells from the player's; reports the first void or edge it can reach.
static int Verify_Enclosed(std::string* why) {
    VerifyGrid g = Verify_Grid();
    Entity* p = LevelSim_Player();
    std::vector<int> todo = {Verify_CellOf(p->pos[1]) * g.w + Verify_CellOf(p->pos[0])};
    std::vector<char> seen(g.cells.size(), 0);
    seen[todo[0]] = 1;
    while (!todo.empty()) {
        int at = todo.back();
        todo.pop_back();
        int x = at % g.w, y = at / g.w;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const int* n : next) {
            int inside = n[0] >= 0 && n[1] >= 0 && n[0] < g.w && n[1] < g.h;
            int c = inside ? g.cells[n[1] * g.w + n[0]] : VERIFY_VOID;
            if (c == VERIFY_VOID) {
                *why = "the play area is open to the void at (" + std::to_string(n[0]) + ", " +
                       std::to_string(n[1]) + ")";
                return 0;
            }
            if (c == VERIFY_WALL || seen[n[1] * g.w + n[0]]) continue;
            seen[n[1] * g.w + n[0]] = 1;
            todo.push_back(n[1] * g.w + n[0]);
        }
    }
    return 1;
}

int Verify_Structure(int last, std::string* why) {
    int ends = LevelSim_CountEndPoints();
    int exits = static_cast<int>(LevelSim_Entities(Ent_ExitPoint).size()) - ends;
    if (!LevelSim_Player()) {
        *why = "no save point 1 to start on";
    } else if (last && ends == 0) {
        *why = "the last level has no end point";
    } else if (!last && ends > 0) {
        *why = "an end point before the last level";
    } else if (!last && exits == 0) {
        *why = "no exit";
    } else {
        return Verify_Enclosed(why);
    }
    return 0;
}

// ---- play ----

static int Verify_Won(LevelOutcome outcome, int last, std::string* why) {
    LevelOutcome want = last ? LevelOutcome_End : LevelOutcome_Exit;
    if (outcome == want) return 1;
    if (outcome == LevelOutcome_Exit) *why = "took an exit, but the last level ends at the end point";
    if (outcome == LevelOutcome_End) *why = "reached an end point before the last level";
    return 0;
}

int Verify_Replay(const std::vector<uint8_t>& steps, int last, std::string* why) {
    for (size_t i = 0; i < steps.size(); i++) {
        LevelSim_Step(steps[i]);
        LevelOutcome outcome = LevelSim_Outcome();
        if (outcome == LevelOutcome_Playing) continue;
        if (outcome == LevelOutcome_Dead) {
            *why = "died at step " + std::to_string(i + 1);
            return 0;
        }
        return Verify_Won(outcome, last, why);
    }
    *why = "ran out of steps after " + std::to_string(steps.size());
    return 0;
}

int Verify_Level(int level, int last, const std::string& proof, std::string* why) {
    std::vector<uint8_t> steps;
    if (!Replay_Load(proof, &steps, why)) return 0;
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) {
        *why = "the level cannot be read";
        return 0;
    }
    if (!Verify_Structure(last, why)) return 0;
    return Verify_Replay(steps, last, why);
}

// One run of the route from save point `point`, starting at route[first].
static int Verify_RouteRun(int level, int last, const std::vector<RouteCmd>& route, size_t first, int point,
                           unsigned seed, std::string* why) {
    LevelSim_Start(level, point, seed);
    std::vector<uint8_t> keys;
    std::string lost;
    LevelOutcome outcome = Pilot_Play(route, first, VERIFY_MAX_STEPS, &keys, &lost);
    if (outcome == LevelOutcome_Playing || outcome == LevelOutcome_Dead) {
        *why = "seed " + std::to_string(seed) + ", from save point " + std::to_string(point) + ": " + lost;
        return 0;
    }
    return Verify_Won(outcome, last, why);
}

int Verify_Route(int level, int last, const std::vector<RouteCmd>& route, int seeds, std::string* why) {
    for (int k = 1; k <= seeds; k++) {
        unsigned seed = LEVELSIM_SEED + static_cast<unsigned>(k);
        if (!Verify_RouteRun(level, last, route, 0, 1, seed, why)) return 0;
        for (size_t i = 0; i < route.size(); i++) {
            if (route[i].op != RouteOp_Save) continue;
            int point = static_cast<int>(route[i].args[0]);
            if (!Verify_RouteRun(level, last, route, i + 1, point, seed, why)) return 0;
        }
    }
    return 1;
}
