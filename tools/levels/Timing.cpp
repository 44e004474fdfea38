#include "Timing.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "GameEnts.h"
#include "GameMap.h"
#include "LevelSim.h"
#include "Pilot.h"

static constexpr float TIMING_ARROW_REACH = PILOT_ARROW_LIFE * PILOT_ARROW_SPEED;
static constexpr float TIMING_BARREL_RADIUS = 16.0f;
static constexpr float TIMING_MOVING = 0.05f;  // px a step: a barrel slower than this is at rest
static constexpr float TIMING_NUDGE = 8.0f;    // a barrel moved less than this was only touched

static int Timing_Cell(float px) { return static_cast<int>(px) / GAMEMAP_CELL; }

// The point `at` seen from `from` along the unit vector `dir`: how far ahead and how far aside.
static void Timing_Along(const float* from, const float* dir, const float* at, float* along, float* across) {
    float dx = at[0] - from[0], dy = at[1] - from[1];
    *along = dx * dir[0] + dy * dir[1];
    *across = std::fabs(dx * dir[1] - dy * dir[0]);
}

// Whether the player stands where the arrows of shooter `s` reach it: ahead of it, close enough to
// the arrows' path to be hit, within their flight and with no wall or barrel in between.
static int Timing_InLane(const Entity* s, const Entity* p) {
    float len = std::hypot(s->child->vel[0], s->child->vel[1]);
    float dir[2] = {s->child->vel[0] / len, s->child->vel[1] / len};
    float along, across;
    Timing_Along(s->pos, dir, p->pos, &along, &across);
    if (along <= 0.0f || along > TIMING_ARROW_REACH + p->radius || across >= p->radius + PILOT_ARROW_RADIUS)
        return 0;
    for (Entity* e : LevelSim_Entities(-1)) {
        if (e->type != Ent_Column && e->type != Ent_Barrel) continue;
        float a, c;
        Timing_Along(s->pos, dir, e->pos, &a, &c);
        if (a > 0.0f && a < along && c < e->radius + PILOT_ARROW_RADIUS) return 0;
    }
    return 1;
}

// Whether a barrel at rest at `pos`, last moving along `dir`, lies against something that stops it.
static int Timing_Blocked(const Entity* barrel, const float* dir) {
    for (Entity* e : LevelSim_Entities(-1)) {
        if (e == barrel || (e->type != Ent_Column && e->type != Ent_ArrowShooter && e->type != Ent_Barrel))
            continue;
        float along, across;
        Timing_Along(barrel->pos, dir, e->pos, &along, &across);
        float touch = TIMING_BARREL_RADIUS + e->radius;
        if (along > 0.0f && along < touch + 4.0f && across < touch - 2.0f) return 1;
    }
    return 0;
}

struct TimingMove {
    int begin;
    float from[2], dir[2];
};

// The push episodes of the barrels, followed step by step by how far each moved.
struct TimingBarrels {
    std::map<Entity*, TimingMove> moving;
    std::map<Entity*, std::pair<float, float>> last;  // where each stood after the step before
    std::vector<TimingPush> pushes;

    void end(Entity* e, const TimingMove& m, int step, TimingStop stop) {
        float to[2] = {e ? e->pos[0] : m.from[0], e ? e->pos[1] : m.from[1]};
        if (e && std::hypot(to[0] - m.from[0], to[1] - m.from[1]) < TIMING_NUDGE) return;
        TimingPush p = {{Timing_Cell(m.from[0]), Timing_Cell(m.from[1])},
                        {Timing_Cell(to[0]), Timing_Cell(to[1])},
                        m.begin,
                        step,
                        stop,
                        0};
        if (!e) p.to[0] = p.to[1] = -1;
        pushes.push_back(p);
    }

    void watch(int step) {
        std::map<Entity*, std::pair<float, float>> now;
        for (Entity* e : LevelSim_Entities(Ent_Barrel)) {
            now[e] = {e->pos[0], e->pos[1]};
            auto was = last.find(e);
            if (was == last.end()) continue;
            float dx = e->pos[0] - was->second.first, dy = e->pos[1] - was->second.second;
            float speed = std::hypot(dx, dy);
            auto it = moving.find(e);
            if (it == moving.end()) {
                if (speed > TIMING_MOVING)
                    moving[e] = {step, {was->second.first, was->second.second}, {0, 0}};
                it = moving.find(e);
                if (it == moving.end()) continue;
            }
            if (speed > TIMING_MOVING) {  // the way it goes, to the nearest axis
                int x = std::fabs(dx) >= std::fabs(dy);
                it->second.dir[0] = x ? (dx > 0 ? 1.0f : -1.0f) : 0.0f;
                it->second.dir[1] = x ? 0.0f : (dy > 0 ? 1.0f : -1.0f);
                continue;
            }
            end(e, it->second, step,
                Timing_Blocked(e, it->second.dir) ? TimingStop_Blocked : TimingStop_Open);
            moving.erase(it);
        }
        for (auto it = moving.begin(); it != moving.end();) {
            if (now.count(it->first)) {
                ++it;
                continue;
            }
            end(nullptr, it->second, step, TimingStop_Taken);  // a hole or lava took it
            it = moving.erase(it);
        }
        last = now;
    }
};

// What the play of the proof saw, step by step.
struct TimingShooter {
    const Entity* e;
    float dir[2];
    int fired = -1;            // the step after which its first arrow was seen, -1 before
    float first = 0.0f;        // how far out of the shooter that arrow was then
    std::vector<float> reach;  // [step]: how far its arrows fly before a wall or barrel stops them
    std::vector<char> lane;    // [step]: the player in its lane after the step
};

struct TimingTrace {
    std::vector<TimingShooter> shooters;
    std::vector<float> x, y;  // the player after each step
};

// How far an arrow of `s` flies before a wall or a barrel stops it.
static float Timing_Reach(const TimingShooter& s) {
    float best = TIMING_ARROW_REACH;
    for (Entity* e : LevelSim_Entities(-1)) {
        if (e->type != Ent_Column && e->type != Ent_Barrel) continue;
        float along, across;
        Timing_Along(s.e->pos, s.dir, e->pos, &along, &across);
        float r = e->radius + PILOT_ARROW_RADIUS;
        if (along > 0.0f && across < r) best = std::min(best, along - std::sqrt(r * r - across * across));
    }
    return best;
}

// The first arrow of each shooter, seen just out of it.
static void Timing_Watch(TimingTrace* tr, int step) {
    for (TimingShooter& s : tr->shooters) {
        if (s.fired >= 0) continue;
        for (Entity* a : LevelSim_Entities(Ent_Arrow)) {
            float along, across;
            Timing_Along(s.e->pos, s.dir, a->pos, &along, &across);
            if (across < 1.0f && along > 0.0f && along <= PILOT_ARROW_SPEED * 2) {
                s.fired = step;
                s.first = along;
            }
        }
    }
}

// Plays the proof once, recording the player, the shooters' rhythm, the lanes and the pushes.
static int Timing_Trace(int level, const std::vector<uint8_t>& steps, TimingTrace* tr, TimingReport* out,
                        std::string* why) {
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) {
        *why = "no level file";
        return 0;
    }
    for (Entity* e : LevelSim_Entities(Ent_ArrowShooter)) {
        TimingShooter s;
        float len = std::hypot(e->child->vel[0], e->child->vel[1]);
        s.e = e;
        s.dir[0] = e->child->vel[0] / len;
        s.dir[1] = e->child->vel[1] / len;
        tr->shooters.push_back(s);
    }
    TimingBarrels barrels;
    size_t t = 0;
    for (; t < steps.size() && LevelSim_Outcome() == LevelOutcome_Playing; t++) {
        LevelSim_Step(steps[t]);
        Entity* p = LevelSim_Player();
        tr->x.push_back(p ? p->pos[0] : 0.0f);
        tr->y.push_back(p ? p->pos[1] : 0.0f);
        Timing_Watch(tr, static_cast<int>(t));
        for (TimingShooter& s : tr->shooters) {
            s.reach.push_back(Timing_Reach(s));
            s.lane.push_back(static_cast<char>(p && Timing_InLane(s.e, p)));
        }
        barrels.watch(static_cast<int>(t));
    }
    if (LevelSim_Outcome() == LevelOutcome_Dead || LevelSim_Outcome() == LevelOutcome_Playing) {
        *why = LevelSim_Outcome() == LevelOutcome_Dead ? "the proof dies at step " + std::to_string(t)
                                                       : "the proof does not win";
        return 0;
    }
    out->steps = static_cast<int>(t);
    for (TimingPush& p : barrels.pushes) {
        for (const TimingShooter& s : tr->shooters) {
            for (int k = p.begin; k <= p.end && k < out->steps; k++) p.under_fire |= s.lane[k];
        }
    }
    out->pushes = barrels.pushes;
    return 1;
}

// Whether the player's moves of the steps from..to, made `shift` steps later (sooner when negative)
// with the shooter keeping its rhythm, meet one of its arrows. Arrows fly 4 px a step from where the
// first was seen, one every 61 steps, 120 steps long or to the first wall or barrel.
static int Timing_Hit(const TimingTrace& tr, const TimingShooter& s, int from, int to, int shift) {
    if (s.fired < 0) return 0;  // it never fired while the proof played
    for (int t = from; t <= to; t++) {
        float at[2] = {tr.x[t], tr.y[t]};
        float along, across;
        Timing_Along(s.e->pos, s.dir, at, &along, &across);
        if (across >= PILOT_PLAYER_RADIUS + PILOT_ARROW_RADIUS) continue;
        int u = t + shift;  // when the player stands there
        for (int f = s.fired; f <= u; f += PILOT_SHOOTER_PERIOD) {
            float arrow = s.first + PILOT_ARROW_SPEED * static_cast<float>(u - f);
            if (u - f >= PILOT_ARROW_LIFE || arrow > s.reach[t]) continue;
            if (std::fabs(arrow - along) < PILOT_PLAYER_RADIUS + PILOT_ARROW_RADIUS) return 1;
        }
    }
    return 0;
}

// Steps from the last arrow of `s` passing the player standing at step `wait` (or stopping before
// it), no later than step `until`, to the step `wait`; -1 when none had.
static int Timing_Passed(const TimingTrace& tr, const TimingShooter& s, int wait, int until) {
    if (s.fired < 0) return -1;
    float at[2] = {tr.x[wait], tr.y[wait]};
    float along, across;
    Timing_Along(s.e->pos, s.dir, at, &along, &across);
    along = std::min(along, s.reach[wait]);
    int steps = static_cast<int>(std::ceil((along - s.first) / PILOT_ARROW_SPEED));
    int last = -1;
    for (int f = s.fired; f + steps <= until; f += PILOT_SHOOTER_PERIOD) last = f + steps;
    return last < 0 ? -1 : wait - last;
}

int Timing_Level(int level, const std::vector<uint8_t>& steps, TimingReport* out, std::string* why) {
    *out = TimingReport();
    TimingTrace tr;
    if (!Timing_Trace(level, steps, &tr, out, why)) return 0;
    for (size_t k = 0; k < tr.shooters.size(); k++) {
        const TimingShooter& s = tr.shooters[k];
        for (int t = 0; t < out->steps; t++) {
            if (!s.lane[t]) continue;
            int end = t;
            while (end + 1 < out->steps && s.lane[end + 1]) end++;
            TimingCrossing c = {{Timing_Cell(s.e->pos[0]), Timing_Cell(s.e->pos[1])},
                                t,
                                end,
                                {Timing_Cell(tr.x[t > 0 ? t - 1 : 0]), Timing_Cell(tr.y[t > 0 ? t - 1 : 0])},
                                0,
                                0,
                                -1};
            if (Timing_Hit(tr, s, t, end, 0)) {
                *why = "the arrows of the shooter at (" + std::to_string(c.shooter[0]) + ", " +
                       std::to_string(c.shooter[1]) + ") are not where they were seen at step " +
                       std::to_string(t);
                return 0;
            }
            c.sooner = c.later = TIMING_TRY;
            for (int d = 1; d <= TIMING_TRY; d++) {
                if (Timing_Hit(tr, s, t, end, -d)) {
                    c.sooner = d - 1;
                    break;
                }
            }
            for (int d = 1; d <= TIMING_TRY; d++) {
                if (Timing_Hit(tr, s, t, end, d)) {
                    c.later = d - 1;
                    break;
                }
            }
            c.passed = Timing_Passed(tr, s, t > 0 ? t - 1 : 0, t + c.later);
            out->crossings.push_back(c);
            t = end;
        }
    }
    return 1;
}

// Whether something of `type` (-1: a wall or shooter) stands on cell (x, y) of the level as built.
static int Timing_CellHas(float x, float y, int type) {
    for (Entity* e : LevelSim_Entities(-1)) {
        if (Timing_Cell(e->pos[0]) != static_cast<int>(std::lround(x)) ||
            Timing_Cell(e->pos[1]) != static_cast<int>(std::lround(y)))
            continue;
        if (type < 0 ? (e->type == Ent_Column || e->type == Ent_ArrowShooter) : e->type == type) return 1;
    }
    return 0;
}

static int Timing_Wins(int level, const std::vector<RouteCmd>& route) {
    LevelSim_Start(level, 1, LEVELSIM_SEED);
    std::vector<uint8_t> keys;
    std::string lost;
    LevelOutcome outcome = Pilot_Play(route, 0, 5 * 60 * 60, &keys, &lost);
    return outcome == LevelOutcome_Exit || outcome == LevelOutcome_End;
}

// Moves the stop of the push route[i] by (mx, my) cells, and the later pushes of that barrel with
// it: each begins where the barrel now rests and goes straight on from there, as a player lines up
// behind it; its stop moves across its line, not along it.
static void Timing_MoveStop(std::vector<RouteCmd>* route, size_t i, float mx, float my) {
    std::vector<RouteCmd>& r = *route;
    float at[2] = {r[i].args[2], r[i].args[3]};  // where the route meant the barrel to rest
    r[i].args[2] += mx;
    r[i].args[3] += my;
    for (size_t j = i + 1; j < r.size(); j++) {
        std::vector<float>& a = r[j].args;
        if (r[j].op != RouteOp_Push || std::fabs(a[0] - at[0]) > 0.01f || std::fabs(a[1] - at[1]) > 0.01f)
            continue;
        int vertical = std::fabs(a[2] - a[0]) < 0.01f;
        at[0] = a[2];
        at[1] = a[3];
        a[0] += mx;
        a[1] += my;
        if (vertical) {
            a[2] += mx;
            my = 0.0f;
        } else {
            a[3] += my;
            mx = 0.0f;
        }
    }
}

int Timing_Slack(int level, const std::vector<RouteCmd>& route, std::vector<TimingSlack>* out,
                 std::string* why) {
    out->clear();
    if (!Timing_Wins(level, route)) {
        *why = "the route does not win";
        return 0;
    }
    static const int tries[] = {2, 4, 8, 12, 16};
    for (size_t i = 0; i < route.size(); i++) {
        const RouteCmd& c = route[i];
        if (c.op != RouteOp_Push) continue;
        float dx = c.args[2] - c.args[0], dy = c.args[3] - c.args[1];
        float sx = dx > 0 ? 1.0f : (dx < 0 ? -1.0f : 0.0f), sy = dy > 0 ? 1.0f : (dy < 0 ? -1.0f : 0.0f);
        LevelSim_Start(level, 1, LEVELSIM_SEED);
        if (Timing_CellHas(c.args[2], c.args[3], Ent_Hole_Spiked) ||
            Timing_CellHas(c.args[2], c.args[3], Ent_Hole_Lava) ||
            Timing_CellHas(c.args[2] + sx, c.args[3] + sy, -1))
            continue;
        TimingSlack slack = {c.line, {c.args[2], c.args[3]}, 0, 0};
        for (int side = -1; side <= 1; side += 2) {
            int ok = 0;
            for (int px : tries) {
                std::vector<RouteCmd> tried = route;
                float mx = sx * side * px / GAMEMAP_CELL, my = sy * side * px / GAMEMAP_CELL;
                Timing_MoveStop(&tried, i, mx, my);
                if (!Timing_Wins(level, tried)) break;
                ok = px;
            }
            (side < 0 ? slack.short_px : slack.past_px) = ok;
        }
        out->push_back(slack);
    }
    return 1;
}

int Timing_Fair(const TimingReport& report, std::string* why) {
    for (const TimingCrossing& c : report.crossings) {
        if (c.spare() >= TIMING_SPARE) continue;
        *why = "the lane of the shooter at (" + std::to_string(c.shooter[0]) + ", " +
               std::to_string(c.shooter[1]) + "), entered at step " + std::to_string(c.from) + ", leaves " +
               std::to_string(c.spare()) + " steps to spare after a reaction (the move could begin " +
               std::to_string(c.sooner) + " sooner, " + std::to_string(c.later) + " later)";
        return 0;
    }
    for (const TimingPush& p : report.pushes) {
        if (p.stop != TimingStop_Open || !p.under_fire) continue;
        *why = "the push of the barrel from (" + std::to_string(p.from[0]) + ", " +
               std::to_string(p.from[1]) + ") stops on open floor at (" + std::to_string(p.to[0]) + ", " +
               std::to_string(p.to[1]) + ") under fire";
        return 0;
    }
    return 1;
}

int Timing_SlackFair(const std::vector<TimingSlack>& slack, std::string* why) {
    for (const TimingSlack& k : slack) {
        if (k.short_px >= TIMING_SLACK_MIN && k.past_px >= TIMING_SLACK_MIN) continue;
        char buf[160];
        snprintf(buf, sizeof(buf),
                 "the push of route line %d must stop on (%g, %g) within %d px short and %d px past", k.line,
                 k.to[0], k.to[1], k.short_px, k.past_px);
        *why = buf;
        return 0;
    }
    return 1;
}
