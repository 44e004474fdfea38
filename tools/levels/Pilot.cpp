#include "Pilot.h"

#include <cmath>

#include "GameEnts.h"
#include "GameMap.h"
#include "Progress.h"

// ---- the pilot's state while it plays ----

struct PilotShooter {
    Entity* e;
    float dir[2];
    int last_fire;  // the step it was last seen firing, -1 before that
};

struct PilotPoint {
    float x, y;
};

static std::vector<PilotShooter> _shooters;
static std::vector<uint8_t>* _keys = nullptr;
static std::string* _why = nullptr;
static int _step = 0;
static int _max_steps = 0;
static float _last_pos[2];  // where the player stood before the last step

static constexpr float PLAYER_SPEED = 3.0f;
static constexpr float FRICTION = 0.5f;
static constexpr float SAFE_MARGIN = 8.0f;  // room left between the player and an arrow's path
static constexpr int SAFE_HOLD = 30;        // steps a stop must stay safe after arrival
static constexpr int WAIT_LIMIT = 1800;     // steps to wait for a window before giving up
static constexpr int STALL_LIMIT = 120;     // steps without progress that mean stuck
static constexpr float ARRIVED = 1.0f;
static constexpr float STEER_DEAD = 0.75f;  // no key is pressed for a smaller error on an axis
static constexpr float PUSH_GAP = 3.0f;     // between player and barrel when a push begins

static float Pilot_Len(float x, float y) { return std::sqrt(x * x + y * y); }
static float Pilot_CellCentre(float c) { return c * GAMEMAP_CELL + GAMEMAP_CELL / 2.0f; }
static float Pilot_CellOf(float px) { return (px - GAMEMAP_CELL / 2.0f) / GAMEMAP_CELL; }

static int Pilot_Fail(const std::string& why) {
    if (_why->empty()) *_why = why;
    return 0;
}

static std::string Pilot_Cell(float x, float y) {
    char buf[64];
    snprintf(buf, sizeof(buf), "(%g, %g)", std::round(Pilot_CellOf(x) * 10) / 10,
             std::round(Pilot_CellOf(y) * 10) / 10);
    return buf;
}

static void Pilot_WatchShooters() {
    _shooters.clear();
    for (Entity* e : LevelSim_Entities(Ent_ArrowShooter)) {
        float len = Pilot_Len(e->child->vel[0], e->child->vel[1]);
        _shooters.push_back({e, {e->child->vel[0] / len, e->child->vel[1] / len}, -1});
    }
}

// A shot shows as a new arrow one step out of its shooter.
static void Pilot_Observe() {
    for (Entity* a : LevelSim_Entities(Ent_Arrow)) {
        for (PilotShooter& s : _shooters) {
            float dx = a->pos[0] - (s.e->pos[0] + s.dir[0] * PILOT_ARROW_SPEED);
            float dy = a->pos[1] - (s.e->pos[1] + s.dir[1] * PILOT_ARROW_SPEED);
            if (Pilot_Len(dx, dy) < 1.0f) s.last_fire = _step - 1;
        }
    }
}

// One step with `keys` held. Returns 0 when the level is over or the steps ran out.
static int Pilot_Step(unsigned keys) {
    if (_step >= _max_steps) return Pilot_Fail("ran out of steps");
    Entity* p = LevelSim_Player();
    _last_pos[0] = p->pos[0];
    _last_pos[1] = p->pos[1];
    LevelSim_Step(keys);
    _keys->push_back(static_cast<uint8_t>(keys));
    _step++;
    Pilot_Observe();
    return LevelSim_Outcome() == LevelOutcome_Playing;
}

// ---- arrow lanes ----

// How far an arrow from `from` along `dir` flies before a wall or a barrel stops it.
static float Pilot_LaneLength(const float* from, const float* dir) {
    float best = PILOT_ARROW_SPEED * PILOT_ARROW_LIFE;
    for (Entity* e : LevelSim_Entities(-1)) {
        if (e->type != Ent_Column && e->type != Ent_Barrel) continue;
        float dx = e->pos[0] - from[0], dy = e->pos[1] - from[1];
        float along = dx * dir[0] + dy * dir[1];
        float across = std::fabs(dx * dir[1] - dy * dir[0]);
        float reach = e->radius + PILOT_ARROW_RADIUS;
        if (along <= 0.0f || across >= reach) continue;
        float hit = along - std::sqrt(reach * reach - across * across);
        if (hit < best) best = hit;
    }
    return best;
}

// The distance from point p to the segment a-b.
static float Pilot_SegDist(PilotPoint p, PilotPoint a, PilotPoint b) {
    float vx = b.x - a.x, vy = b.y - a.y;
    float q = vx * vx + vy * vy;
    float t = q > 0.0f ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / q : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Pilot_Len(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

static float Pilot_LaneDist(const PilotShooter& s, PilotPoint p) {
    float len = Pilot_LaneLength(s.e->pos, s.dir);
    PilotPoint a = {s.e->pos[0], s.e->pos[1]};
    PilotPoint b = {a.x + s.dir[0] * len, a.y + s.dir[1] * len};
    return Pilot_SegDist(p, a, b);
}

// ---- the walking model the safety check plans with ----

static float Pilot_Coast(float speed) {
    float d = 0.0f;
    while (speed > 0.0f) {
        d += speed;
        speed = speed <= FRICTION ? 0.0f : speed - FRICTION;
    }
    return d;
}

// One step of the walk along a line: the keys' push toward the predicted rest, then friction.
static void Pilot_PlanStep(float len, float* s, float* v) {
    float rest = *s + (*v < 0.0f ? -Pilot_Coast(-*v) : Pilot_Coast(*v));
    float e = len - rest;
    if (e > 0.75f && *v < PLAYER_SPEED) *v = std::fmin(*v + 1.0f, PLAYER_SPEED);
    if (e < -0.75f && *v > -PLAYER_SPEED) *v = std::fmax(*v - 1.0f, -PLAYER_SPEED);
    *s += *v;
    float speed = std::fabs(*v);
    *v = speed <= FRICTION ? 0.0f : *v * (1.0f - FRICTION / speed);
}

// Where the player will be after each coming step, walking the polyline as Pilot_Goto does.
static std::vector<PilotPoint> Pilot_Plan(PilotPoint from, const std::vector<PilotPoint>& path) {
    std::vector<PilotPoint> plan = {from};
    for (PilotPoint to : path) {
        float len = Pilot_Len(to.x - from.x, to.y - from.y);
        float s = 0.0f, v = 0.0f;
        for (int n = 0; n < 2000 && (std::fabs(len - s) >= ARRIVED || v != 0.0f); n++) {
            Pilot_PlanStep(len, &s, &v);
            float f = len > 0.0f ? s / len : 1.0f;
            plan.push_back({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        from = to;
    }
    return plan;
}

// Is any known arrow, flying now or fired later, within reach of the plan at the matching step?
static int Pilot_ArrowHits(PilotPoint start, const float* dir, int born, int life, float lane,
                           const std::vector<PilotPoint>& plan) {
    float reach = PILOT_PLAYER_RADIUS + PILOT_ARROW_RADIUS + SAFE_MARGIN;
    int last = static_cast<int>(plan.size()) - 1;
    for (int t = born < 1 ? 1 : born; t <= last + SAFE_HOLD && t - born <= life; t++) {
        float d = PILOT_ARROW_SPEED * (t - born);
        if (d > lane) break;
        PilotPoint a = {start.x + dir[0] * d, start.y + dir[1] * d};
        for (int k = t - 3; k <= t + 3; k++) {
            PilotPoint p = plan[k < 0 ? 0 : (k > last ? last : k)];
            if (Pilot_Len(a.x - p.x, a.y - p.y) < reach) return 1;
        }
    }
    return 0;
}

static int Pilot_ShooterThreatens(const PilotShooter& s, const std::vector<PilotPoint>& plan) {
    float lane = Pilot_LaneLength(s.e->pos, s.dir);
    PilotPoint from = {s.e->pos[0], s.e->pos[1]};
    if (s.last_fire < 0) {
        float reach = PILOT_PLAYER_RADIUS + PILOT_ARROW_RADIUS + SAFE_MARGIN;
        for (PilotPoint p : plan) {
            if (Pilot_LaneDist(s, p) < reach) return 1;  // its phase is still unknown
        }
        return 0;
    }
    int horizon = static_cast<int>(plan.size()) + SAFE_HOLD;
    int now = _step - 1;
    for (int fire = s.last_fire + PILOT_SHOOTER_PERIOD; fire - now <= horizon; fire += PILOT_SHOOTER_PERIOD) {
        // An arrow fired in step `fire` is one speed out after it: born one step early at the shooter.
        if (Pilot_ArrowHits(from, s.dir, fire - now - 1, PILOT_ARROW_LIFE, lane, plan)) return 1;
    }
    return 0;
}

static int Pilot_PlanSafe(const std::vector<PilotPoint>& plan) {
    for (Entity* a : LevelSim_Entities(Ent_Arrow)) {
        float len = Pilot_Len(a->vel[0], a->vel[1]);
        float dir[2] = {a->vel[0] / len, a->vel[1] / len};
        float lane = Pilot_LaneLength(a->pos, dir);
        if (Pilot_ArrowHits({a->pos[0], a->pos[1]}, dir, 0, GameEnts_StepsLeft(a), lane, plan)) return 0;
    }
    for (const PilotShooter& s : _shooters) {
        if (Pilot_ShooterThreatens(s, plan)) return 0;
    }
    return 1;
}

// ---- moving ----

static unsigned Pilot_Steer(const Entity* p, PilotPoint to) {
    float speed = Pilot_Len(p->vel[0], p->vel[1]);
    float c = speed > 0.0f ? Pilot_Coast(speed) / speed : 0.0f;
    float ex = to.x - (p->pos[0] + p->vel[0] * c);
    float ey = to.y - (p->pos[1] + p->vel[1] * c);
    unsigned keys = 0;
    if (ex > STEER_DEAD) keys |= LevelKey_Right;
    if (ex < -STEER_DEAD) keys |= LevelKey_Left;
    if (ey > STEER_DEAD) keys |= LevelKey_Down;
    if (ey < -STEER_DEAD) keys |= LevelKey_Up;
    return keys;
}

static int Pilot_Goto(PilotPoint to) {
    float best = 1e9f;
    int since = 0;
    for (;;) {
        Entity* p = LevelSim_Player();
        float dx = to.x - p->pos[0], dy = to.y - p->pos[1];
        float d = Pilot_Len(dx, dy);
        // Steering gives up within STEER_DEAD on each axis, so that square counts as arrived too.
        int close = d < ARRIVED || (std::fabs(dx) <= STEER_DEAD && std::fabs(dy) <= STEER_DEAD);
        if (close && Pilot_Len(p->vel[0], p->vel[1]) < 0.01f) return 1;
        if (d < best - 0.5f) {
            best = d;
            since = 0;
        } else if (++since > STALL_LIMIT) {
            return Pilot_Fail("stuck at " + Pilot_Cell(p->pos[0], p->pos[1]) + " on the way to " +
                              Pilot_Cell(to.x, to.y));
        }
        if (!Pilot_Step(Pilot_Steer(p, to))) return 0;
    }
}

static int Pilot_StopIsSafe(PilotPoint at) {
    for (const PilotShooter& s : _shooters) {
        if (Pilot_LaneDist(s, at) < PILOT_PLAYER_RADIUS + PILOT_ARROW_RADIUS + 4.0f) {
            return Pilot_Fail("the stop " + Pilot_Cell(at.x, at.y) + " is in the lane of the shooter at " +
                              Pilot_Cell(s.e->pos[0], s.e->pos[1]));
        }
    }
    return 1;
}

// Waits for a window in which no arrow it knows of can meet the walk, then walks it. The window
// covers the whole walk, so only its last stop, where the pilot then idles, must be out of lanes.
static int Pilot_Walk(const std::vector<PilotPoint>& path) {
    if (!Pilot_StopIsSafe(path.back())) return 0;
    for (int waited = 0;; waited++) {
        Entity* p = LevelSim_Player();
        if (Pilot_PlanSafe(Pilot_Plan({p->pos[0], p->pos[1]}, path))) break;
        if (waited > WAIT_LIMIT) {
            return Pilot_Fail("no safe window to walk to " + Pilot_Cell(path[0].x, path[0].y));
        }
        if (!Pilot_Step(0)) return 0;
    }
    for (PilotPoint to : path) {
        if (!Pilot_Goto(to)) return 0;
    }
    return 1;
}

// ---- pushing ----

static Entity* Pilot_BarrelAt(PilotPoint at) {
    for (Entity* b : LevelSim_Entities(Ent_Barrel)) {
        if (Pilot_Len(b->pos[0] - at.x, b->pos[1] - at.y) < 10.0f) return b;
    }
    return nullptr;
}

static int Pilot_Alive(const Entity* barrel) {
    for (Entity* b : LevelSim_Entities(Ent_Barrel)) {
        if (b == barrel) return 1;
    }
    return 0;
}

static unsigned Pilot_DirKey(const float* dir, int sign) {
    if (dir[0] * sign > 0.5f) return LevelKey_Right;
    if (dir[0] * sign < -0.5f) return LevelKey_Left;
    return dir[1] * sign > 0.5f ? LevelKey_Down : LevelKey_Up;
}

// Lets the player and the barrel come to rest without touching again.
static int Pilot_Settle(const Entity* barrel, const float* dir) {
    for (int n = 0; n < STALL_LIMIT; n++) {
        Entity* p = LevelSim_Player();
        int alive = Pilot_Alive(barrel);
        float pv = p->vel[0] * dir[0] + p->vel[1] * dir[1];
        if (pv <= 0.0f && Pilot_Len(p->vel[0], p->vel[1]) < 0.01f &&
            (!alive || Pilot_Len(barrel->vel[0], barrel->vel[1]) < 0.01f)) {
            return 1;
        }
        if (!Pilot_Step(pv > 0.0f ? Pilot_DirKey(dir, -1) : 0)) return 0;
    }
    return Pilot_Fail("the push did not come to rest");
}

// Holds the key toward the barrel until its rest point reaches `goal` along `dir`, or it is gone.
static int Pilot_Shove(const Entity* barrel, const float* dir, float goal) {
    float best = -1e9f;
    int since = 0;
    while (Pilot_Alive(barrel)) {
        Entity* p = LevelSim_Player();
        float at = barrel->pos[0] * dir[0] + barrel->pos[1] * dir[1];
        float speed = Pilot_Len(barrel->vel[0], barrel->vel[1]);
        if (at + Pilot_Coast(speed) > goal - 0.2f) break;
        float across = (p->pos[0] - barrel->pos[0]) * dir[1] - (p->pos[1] - barrel->pos[1]) * dir[0];
        if (std::fabs(across) > 10.0f) {
            return Pilot_Fail("lost the barrel at " + Pilot_Cell(barrel->pos[0], barrel->pos[1]));
        }
        if (at > best + 0.1f) {
            best = at;
            since = 0;
        } else if (++since > STALL_LIMIT) {
            return Pilot_Fail("the barrel is stuck at " + Pilot_Cell(barrel->pos[0], barrel->pos[1]));
        }
        if (!Pilot_Step(Pilot_DirKey(dir, 1))) return 0;
    }
    return 1;
}

static int Pilot_Push(PilotPoint from, PilotPoint to) {
    Entity* barrel = Pilot_BarrelAt(from);
    if (!barrel) return Pilot_Fail("no barrel on " + Pilot_Cell(from.x, from.y));
    float len = Pilot_Len(to.x - from.x, to.y - from.y);
    float dir[2] = {(to.x - from.x) / len, (to.y - from.y) / len};
    float back = PILOT_PLAYER_RADIUS + barrel->radius + PUSH_GAP;
    PilotPoint behind = {barrel->pos[0] - dir[0] * back, barrel->pos[1] - dir[1] * back};
    if (!Pilot_Walk({behind})) return 0;
    if (Pilot_Len(barrel->pos[0] - from.x, barrel->pos[1] - from.y) > 10.0f) {
        return Pilot_Fail("the barrel on " + Pilot_Cell(from.x, from.y) + " moved before the push");
    }
    if (!Pilot_Shove(barrel, dir, to.x * dir[0] + to.y * dir[1])) return 0;
    return Pilot_Settle(barrel, dir);
}

// ---- reading a shooter ----

// Is an arrow of shooter `s` still flying?
static int Pilot_ArrowOut(const PilotShooter& s) {
    for (Entity* a : LevelSim_Entities(Ent_Arrow)) {
        float dx = a->pos[0] - s.e->pos[0], dy = a->pos[1] - s.e->pos[1];
        if (std::fabs(dx * s.dir[1] - dy * s.dir[0]) < 1.0f && dx * s.dir[0] + dy * s.dir[1] > 0.0f) return 1;
    }
    return 0;
}

// Stands still until the shooter on `at` is seen firing and that arrow has hit something: the
// moment a player who reads the rhythm picks to move, with a whole period before the next arrow.
static int Pilot_AwaitShot(PilotPoint at) {
    const PilotShooter* s = nullptr;
    for (const PilotShooter& t : _shooters) {
        if (Pilot_Len(t.e->pos[0] - at.x, t.e->pos[1] - at.y) < 10.0f) s = &t;
    }
    if (!s) return Pilot_Fail("no shooter on " + Pilot_Cell(at.x, at.y));
    int seen = s->last_fire;
    for (int waited = 0; s->last_fire == seen || Pilot_ArrowOut(*s); waited++) {
        if (waited > WAIT_LIMIT)
            return Pilot_Fail("the shooter on " + Pilot_Cell(at.x, at.y) + " never fired");
        if (!Pilot_Step(0)) return 0;
    }
    return 1;
}

// ---- playing a route ----

static int Pilot_Command(const RouteCmd& cmd) {
    const std::vector<float>& a = cmd.args;
    switch (cmd.op) {
        case RouteOp_Walk: {
            std::vector<PilotPoint> path;
            for (size_t i = 0; i + 1 < a.size(); i += 2) {
                path.push_back({Pilot_CellCentre(a[i]), Pilot_CellCentre(a[i + 1])});
            }
            return Pilot_Walk(path);
        }
        case RouteOp_Push:
            return Pilot_Push({Pilot_CellCentre(a[0]), Pilot_CellCentre(a[1])},
                              {Pilot_CellCentre(a[2]), Pilot_CellCentre(a[3])});
        case RouteOp_Wait:
            for (int n = 0; n < static_cast<int>(a[0]); n++) {
                if (!Pilot_Step(0)) return 0;
            }
            return 1;
        case RouteOp_Shot: return Pilot_AwaitShot({Pilot_CellCentre(a[0]), Pilot_CellCentre(a[1])});
        case RouteOp_Save:
            if (game_level_point == static_cast<int>(a[0])) return 1;
            return Pilot_Fail("save point " + std::to_string(static_cast<int>(a[0])) + " was not touched");
    }
    return 0;
}

LevelOutcome Pilot_Play(const std::vector<RouteCmd>& route, size_t first, int max_steps,
                        std::vector<uint8_t>* keys, std::string* why) {
    _keys = keys;
    _why = why;
    why->clear();
    _step = 0;
    _max_steps = max_steps;
    Pilot_WatchShooters();
    size_t i = first;
    for (; i < route.size() && LevelSim_Outcome() == LevelOutcome_Playing; i++) {
        if (!LevelSim_Player()) return LevelSim_Outcome();
        if (!Pilot_Command(route[i])) break;
    }
    LevelOutcome outcome = LevelSim_Outcome();
    if (outcome == LevelOutcome_Playing && why->empty()) *why = "the route ended before the exit";
    if (outcome == LevelOutcome_Dead) {
        *why = "died at step " + std::to_string(_step) + " on " + Pilot_Cell(_last_pos[0], _last_pos[1]);
    }
    if (!why->empty() && i < route.size()) *why += " (route line " + std::to_string(route[i].line) + ")";
    return outcome;
}
