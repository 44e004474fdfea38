#include "Verify.h"

#include <algorithm>

#include "Draw.h"
#include "GameEnts.h"
#include "GameMap.h"
#include "Pilot.h"
#include "Proof.h"
#include "Replay.h"

std::string Verify_ProofPath(int level) {
    char buf[64];
    Proof_FileName(buf, sizeof(buf), level);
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

// ---- play hidden under walls ----

static const char* Verify_ThingName(const Entity* e) {
    switch (e->type) {
        case Ent_Player: return "the start";
        case Ent_SavePoint: return "a save point";
        case Ent_ExitPoint: return e->overlap == endpoint_overlap ? "the end point" : "an exit";
        case Ent_Hole_Spiked: return "a spiked hole";
        case Ent_Hole_Lava: return "lava";
        case Ent_Barrel: return "a barrel";
        case Ent_ArrowShooter: return "a shooter";
        default: return nullptr;
    }
}

static std::string Verify_CellName(const Entity* e) {
    return "(" + std::to_string(Verify_CellOf(e->pos[0])) + ", " + std::to_string(Verify_CellOf(e->pos[1])) +
           ")";
}

// The pixels of the 32 x 32 cell around `thing` that opaque pixels of `walls` cover.
static int Verify_Covered(const Entity* thing, const std::vector<Entity*>& walls) {
    static constexpr int half = GAMEMAP_CELL / 2;
    int x0 = static_cast<int>(thing->pos[0]) - half, y0 = static_cast<int>(thing->pos[1]) - half;
    std::vector<char> hidden(GAMEMAP_CELL * GAMEMAP_CELL, 0);
    for (Entity* w : walls) {
        if (!w->anim.img) continue;
        int ox, oy;
        Draw_GetOffset(w->anim.img, &ox, &oy);
        int left = static_cast<int>(w->pos[0]) + ox, top = static_cast<int>(w->pos[1]) + oy;
        for (int y = 0; y < GAMEMAP_CELL; y++) {
            for (int x = 0; x < GAMEMAP_CELL; x++) {
                if (Draw_GetAlpha(w->anim.img, x0 + x - left, y0 + y - top) >= 128)
                    hidden[y * GAMEMAP_CELL + x] = 1;
            }
        }
    }
    int n = 0;
    for (char c : hidden) n += c;
    return n;
}

int Verify_Cover(std::string* why) {
    // The draw order: the registry sorted stably by layer, then by y, as the world's first step does.
    std::vector<Entity*> ents = LevelSim_Entities(-1);
    std::stable_sort(ents.begin(), ents.end(), [](const Entity* a, const Entity* b) {
        return a->zorder != b->zorder ? a->zorder < b->zorder : a->pos[1] < b->pos[1];
    });
    for (size_t i = 0; i < ents.size(); i++) {
        const char* name = Verify_ThingName(ents[i]);
        if (!name) continue;
        std::vector<Entity*> over;
        for (size_t j = i + 1; j < ents.size(); j++) {
            if (ents[j]->type == Ent_Column || ents[j]->type == Ent_ArrowShooter) over.push_back(ents[j]);
        }
        int n = Verify_Covered(ents[i], over);
        if (n > VERIFY_COVER_LIMIT) {
            *why = std::string(name) + " at " + Verify_CellName(ents[i]) + " is " +
                   std::to_string(n * 100 / (GAMEMAP_CELL * GAMEMAP_CELL)) + "% hidden by the walls below it";
            return 0;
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
        return Verify_Enclosed(why) && Verify_Cover(why);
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
