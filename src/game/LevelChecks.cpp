#include "LevelChecks.h"

#include <algorithm>
#include <cstdlib>

#include "Anim.h"
#include "Draw.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"

int Proof_CountEndPoints() {
    int n = 0;
    for (Entity* e : Proof_Entities(Ent_ExitPoint)) n += e->overlap == endpoint_overlap;
    return n;
}

enum { PROOF_VOID, PROOF_WALL, PROOF_OPEN };

struct ProofGrid {
    int w, h;
    std::vector<int> cells;
    std::vector<char> lava;  // open, but nothing stands there: it burns what comes in and stays
};

static int Proof_CellOf(float px) { return static_cast<int>(px) / GAMEMAP_CELL; }

// The cells as the builder left them: walls stop the player, floors, holes and lava are open, and a
// cell with nothing in it is void, which nothing stops the player from walking into.
static ProofGrid Proof_Grid() {
    ProofGrid g = {0, 0, {}, {}};
    std::vector<Entity*> ents = Proof_Entities(-1);
    for (Entity* e : ents) {
        g.w = std::max(g.w, Proof_CellOf(e->pos[0]) + 1);
        g.h = std::max(g.h, Proof_CellOf(e->pos[1]) + 1);
    }
    g.cells.assign(static_cast<size_t>(g.w) * g.h, PROOF_VOID);
    g.lava.assign(g.cells.size(), 0);
    for (Entity* e : ents) {
        int& c = g.cells[Proof_CellOf(e->pos[1]) * g.w + Proof_CellOf(e->pos[0])];
        if (e->type == Ent_Hole_Lava) g.lava[Proof_CellOf(e->pos[1]) * g.w + Proof_CellOf(e->pos[0])] = 1;
        int wall = e->type == Ent_Column || e->type == Ent_ArrowShooter;
        if (wall) c = PROOF_WALL;
        if (!wall && c == PROOF_VOID) c = PROOF_OPEN;
    }
    return g;
}

// Walks the open cells from the player's; reports the first void or edge it can reach.
static int Proof_Enclosed(std::string* why) {
    ProofGrid g = Proof_Grid();
    Entity* p = Proof_Player();
    std::vector<int> todo = {Proof_CellOf(p->pos[1]) * g.w + Proof_CellOf(p->pos[0])};
    std::vector<char> seen(g.cells.size(), 0);
    seen[todo[0]] = 1;
    while (!todo.empty()) {
        int at = todo.back();
        todo.pop_back();
        int x = at % g.w, y = at / g.w;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const int* n : next) {
            int inside = n[0] >= 0 && n[1] >= 0 && n[0] < g.w && n[1] < g.h;
            int c = inside ? g.cells[n[1] * g.w + n[0]] : PROOF_VOID;
            if (c == PROOF_VOID) {
                *why = "the play area is open to the void at (" + std::to_string(n[0]) + ", " +
                       std::to_string(n[1]) + ")";
                return 0;
            }
            if (c == PROOF_WALL || seen[n[1] * g.w + n[0]]) continue;
            seen[n[1] * g.w + n[0]] = 1;
            todo.push_back(n[1] * g.w + n[0]);
        }
    }
    return 1;
}

// What a sprite shows, for the messages; null for what the cover check leaves alone.
static const char* Proof_SpriteName(const Entity* e) {
    switch (e->type) {
        case Ent_Player: return "the start";
        case Ent_SavePoint: return "a save point";
        case Ent_ExitPoint: return e->overlap == endpoint_overlap ? "the end point" : "an exit";
        case Ent_Hole_Spiked: return "a spiked hole";
        case Ent_Hole_Lava: return "lava";
        case Ent_Barrel: return "a barrel";
        case Ent_ArrowShooter: return "a shooter";
        case Ent_Column:
            if (e->anim.img == ent_rock->anim.img) return "a rock";
            if (e->anim.img == ent_lamp->anim.img) return "a lamp";
            if (e->anim.img == ent_column_faded->anim.img) return "a low wall";
            return "a wall";
        default: return nullptr;
    }
}

static int Proof_IsWall(const Entity* e) { return e->type == Ent_Column || e->type == Ent_ArrowShooter; }

static std::string Proof_CellName(const Entity* e) {
    return "(" + std::to_string(Proof_CellOf(e->pos[0])) + ", " + std::to_string(Proof_CellOf(e->pos[1])) +
           ")";
}

// Whether the sprite of `e`, standing at (x, y), has an opaque pixel (alpha 128 or more) at world
// pixel (wx, wy); an animation counts in any of its frames.
static int Proof_Opaque(const Entity* e, float x, float y, int wx, int wy) {
    AnimPlay anim = e->anim;
    int ox = 0, oy = 0;
    AnimPlay_GetOffset(&anim, &ox, &oy);
    int px = wx - (static_cast<int>(x) + ox), py = wy - (static_cast<int>(y) + oy);
    if (!anim.anim) return anim.img && Draw_GetAlpha(anim.img, px, py) >= 128;
    for (int f = 0; f < Anim_Frames(anim.anim); f++) {
        if (Anim_GetAlpha(anim.anim, f, px, py) >= 128) return 1;
    }
    return 0;
}

// The pixels of a region that sprites of `over` cover: the 32 x 32 cell around `at`, or, given a
// `figure`, that figure's own opaque pixels as it would stand on `at`. `*region` gets the region's
// size, `*worst` the sprite that covers most of it.
static int Proof_Covered(int cx, int cy, const Entity* figure, const std::vector<Entity*>& over, int* region,
                         const Entity** worst) {
    static constexpr int span = 3 * GAMEMAP_CELL;  // a figure reaches 48 px above its centre
    static constexpr int half = GAMEMAP_CELL / 2;
    std::vector<int> by(over.size(), 0);
    int n = 0;
    *region = 0;
    for (int y = cy - span / 2 - half; y < cy + span / 2 - half; y++) {
        for (int x = cx - span / 2; x < cx + span / 2; x++) {
            int in = figure ? Proof_Opaque(figure, static_cast<float>(cx), static_cast<float>(cy), x, y)
                            : x >= cx - half && x < cx + half && y >= cy - half && y < cy + half;
            if (!in) continue;
            (*region)++;
            int hidden = 0;
            for (size_t j = 0; j < over.size(); j++) {
                if (!Proof_Opaque(over[j], over[j]->pos[0], over[j]->pos[1], x, y)) continue;
                hidden = 1;
                by[j]++;
            }
            n += hidden;
        }
    }
    *worst = nullptr;
    int most = 0;
    for (size_t j = 0; j < over.size(); j++) {
        if (by[j] > most) {
            most = by[j];
            *worst = over[j];
        }
    }
    return n;
}

// 0, with the reason, when more than a quarter of the region is covered.
static int Proof_CoverLimit(const std::string& what, int cx, int cy, const Entity* figure,
                            const std::vector<Entity*>& over, std::string* why) {
    int region = 0;
    const Entity* worst = nullptr;
    int n = Proof_Covered(cx, cy, figure, over, &region, &worst);
    if (region == 0 || n * 4 <= region) return 1;
    *why = what + " is " + std::to_string(n * 100 / region) + "% hidden by " + Proof_SpriteName(worst) +
           (worst->pos[1] > cy ? " below it" : " over it");
    return 0;
}

// The cells the figure may stand on: every cell it can reach from the start through cells that are no
// wall, lava left out (holes may be filled, barrels pushed away). Indices into the grid.
static std::vector<int> Proof_Reachable(const ProofGrid& g, const Entity* player) {
    int start = Proof_CellOf(player->pos[1]) * g.w + Proof_CellOf(player->pos[0]);
    std::vector<int> todo = {start}, found;
    std::vector<char> seen(g.cells.size(), 0);
    seen[start] = 1;
    while (!todo.empty()) {
        int at = todo.back();
        todo.pop_back();
        found.push_back(at);
        int x = at % g.w, y = at / g.w;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const int* n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= g.w || n[1] >= g.h) continue;
            int k = n[1] * g.w + n[0];
            if (seen[k] || g.cells[k] != PROOF_OPEN || g.lava[k]) continue;
            seen[k] = 1;
            todo.push_back(k);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The sprites in draw order, by cell: a sprite reaches at most three cells from its own, so only
// those within four cells of a place can cover it (a room of 512 x 256 cells is checked in moments,
// not in hours).
struct ProofNear {
    int w = 1, h = 1;
    std::vector<std::vector<size_t>> by_cell;
};

static void Proof_CellOfEnt(const ProofNear& n, const Entity* e, int* x, int* y) {
    *x = std::min(std::max(Proof_CellOf(e->pos[0]), 0), n.w - 1);
    *y = std::min(std::max(Proof_CellOf(e->pos[1]), 0), n.h - 1);
}

static ProofNear Proof_NearIndex(const std::vector<Entity*>& ents) {
    ProofNear n;
    for (const Entity* e : ents) {
        n.w = std::max(n.w, Proof_CellOf(e->pos[0]) + 1);
        n.h = std::max(n.h, Proof_CellOf(e->pos[1]) + 1);
    }
    n.by_cell.resize(static_cast<size_t>(n.w) * n.h);
    for (size_t i = 0; i < ents.size(); i++) {
        int x, y;
        Proof_CellOfEnt(n, ents[i], &x, &y);
        n.by_cell[static_cast<size_t>(y) * n.w + x].push_back(i);
    }
    return n;
}

// The sprites within four cells of cell (x, y) that come after index `after` in draw order (all for
// -1), in that order.
static std::vector<size_t> Proof_NearAfter(const ProofNear& n, int x, int y, long after) {
    static constexpr int near = 4;
    std::vector<size_t> out;
    for (int cy = std::max(y - near, 0); cy <= std::min(y + near, n.h - 1); cy++) {
        for (int cx = std::max(x - near, 0); cx <= std::min(x + near, n.w - 1); cx++) {
            for (size_t j : n.by_cell[static_cast<size_t>(cy) * n.w + cx]) {
                if (static_cast<long>(j) > after) out.push_back(j);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The figure standing at the centre (cx, cy), under every sprite drawn after it there; barrels too
// unless `still_only` (a barrel is pushed away from where the figure walks).
static int Proof_FigureCover(const std::string& what, int cx, int cy, const Entity* figure,
                             const std::vector<Entity*>& ents, const ProofNear& near, int still_only,
                             std::string* why) {
    // No picture reaches farther than three cells from its own.
    static constexpr int reach = 3 * GAMEMAP_CELL;
    std::vector<Entity*> over;
    for (size_t k : Proof_NearAfter(near, Proof_CellOf(static_cast<float>(cx)),
                                    Proof_CellOf(static_cast<float>(cy)), -1)) {
        Entity* e = ents[k];
        if (e->type == Ent_Player || !Proof_SpriteName(e) || (still_only && e->type == Ent_Barrel)) continue;
        if (e->pos[1] < cy - reach || e->pos[1] > cy + reach || e->pos[0] < cx - reach ||
            e->pos[0] > cx + reach)
            continue;
        if (e->zorder > figure->zorder || (e->zorder == figure->zorder && e->pos[1] > cy)) over.push_back(e);
    }
    return Proof_CoverLimit(what, cx, cy, figure, over, why);
}

int Proof_Cover(std::string* why) {
    // The draw order: the registry sorted stably by layer, then by y, as the world's first step does.
    std::vector<Entity*> ents = Proof_Entities(-1);
    std::stable_sort(ents.begin(), ents.end(), [](const Entity* a, const Entity* b) {
        return a->zorder != b->zorder ? a->zorder < b->zorder : a->pos[1] < b->pos[1];
    });
    ProofNear near = Proof_NearIndex(ents);
    for (size_t i = 0; i < ents.size(); i++) {
        const char* name = Proof_SpriteName(ents[i]);
        if (!name) continue;
        // Every sprite drawn after it that stays where it was built (the player only passes by); a
        // wall or rock behind another wall still reads as a wall.
        int solid = ents[i]->type == Ent_Column;
        int ix, iy;
        Proof_CellOfEnt(near, ents[i], &ix, &iy);
        std::vector<Entity*> over;
        for (size_t j : Proof_NearAfter(near, ix, iy, static_cast<long>(i))) {
            Entity* e = ents[j];
            if (e->type == Ent_Player || !Proof_SpriteName(e) || (solid && Proof_IsWall(e))) continue;
            over.push_back(e);
        }
        if (!Proof_CoverLimit(std::string(name) + " at " + Proof_CellName(ents[i]),
                              static_cast<int>(ents[i]->pos[0]), static_cast<int>(ents[i]->pos[1]), nullptr,
                              over, why))
            return 0;
    }
    // The figure as it stands on the start and on every save point, then on every other cell it can
    // walk to, under what is drawn after it.
    const Entity* figure = Proof_Player();
    if (!figure) return 1;
    for (Entity* point : Proof_Entities(Ent_SavePoint)) {
        std::string what = "the figure on the save point at " + Proof_CellName(point);
        if (!Proof_FigureCover(what, static_cast<int>(point->pos[0]), static_cast<int>(point->pos[1]), figure,
                               ents, near, 0, why))
            return 0;
    }
    ProofGrid g = Proof_Grid();
    for (int at : Proof_Reachable(g, figure)) {
        int x = at % g.w, y = at / g.w;
        std::string what = "the figure walking at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        if (!Proof_FigureCover(what, x * GAMEMAP_CELL + GAMEMAP_CELL / 2, y * GAMEMAP_CELL + GAMEMAP_CELL / 2,
                               figure, ents, near, 1, why))
            return 0;
    }
    return 1;
}

int Proof_Structure(ProofGoal goal, std::string* why) {
    int ends = Proof_CountEndPoints();
    int exits = static_cast<int>(Proof_Entities(Ent_ExitPoint).size()) - ends;
    if (!Proof_Player()) {
        *why = "no save point 1 to start on";
    } else if (goal == ProofGoal_End && ends == 0) {
        *why = "the last level has no end point";
    } else if (goal == ProofGoal_Exit && ends > 0) {
        *why = "an end point before the last level";
    } else if (goal == ProofGoal_Exit && exits == 0) {
        *why = "no exit";
    } else if (goal == ProofGoal_Either && exits + ends == 0) {
        *why = "no exit";
    } else {
        return Proof_Enclosed(why) && Proof_Cover(why);
    }
    return 0;
}
