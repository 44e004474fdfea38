// Timing: how much time a level's proof leaves a human. Every stretch the player spends in an
// arrow lane (in the path of a shooter's arrows, no barrel between) is replayed with the move begun
// earlier and later than the proof begins it: the steps it could have started sooner and later and
// still lived make its window, and a player who waits for an arrow and reacts in a quarter of a
// second (15 steps) needs that window to hold the reaction and 15 steps to spare. Every push is told
// by where the barrel came to rest: against a wall, a rock or another barrel, in a hole or lava, or
// on open floor (an exact stop), and whether the player stood in a lane meanwhile.
// Used by timing-levels and the level tests.
#ifndef TIMING_H
#define TIMING_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Route.h"

// A player reacts to what he sees in about a quarter of a second.
static constexpr int TIMING_REACTION = 15;
// What a move under fire must leave beyond the reaction.
static constexpr int TIMING_SPARE = 15;
// The most steps sooner or later that are tried: more than a shooter's period tells nothing new.
static constexpr int TIMING_TRY = 61;

struct TimingCrossing {
    int shooter[2];  // the shooter's cell
    int from, to;    // the steps of the proof the player stood in its lane, first and last
    int at[2];       // the player's cell where it waited before the lane
    int sooner;      // steps the move could have begun sooner
    int later;       // steps it could have begun later
    int passed;      // steps since the last arrow passed the waiting player, -1 when none had
    // A player who waits for an arrow to pass and then moves, a reaction later (and no sooner than
    // the move can begin), has this many steps left before it would be too late.
    int spare() const {
        int start = passed < 0 ? -sooner : std::max(TIMING_REACTION - passed, -sooner);
        return later - start;
    }
};

enum TimingStop { TimingStop_Blocked, TimingStop_Taken, TimingStop_Open };

struct TimingPush {
    int from[2], to[2];  // the barrel's cells where the push began and where it came to rest
    int begin, end;      // the steps
    TimingStop stop;     // against something, into a hole or lava, or on open floor
    int under_fire;      // the player stood in an arrow lane while pushing
};

struct TimingReport {
    std::vector<TimingCrossing> crossings;
    std::vector<TimingPush> pushes;
    int steps;
};

// Plays `steps` on level `level` (the proofs' seed) and measures them. LevelSim_Init must have run.
// Returns 0, with the reason, when the level cannot be built or the proof does not win.
int Timing_Level(int level, const std::vector<uint8_t>& steps, TimingReport* out, std::string* why);

// How exactly a push of a route must stop on open floor: the pixels its barrel may rest short of
// the route's cell and past it with the rest of the route still won by the autopilot (tried at 2,
// 4, 8, 12 and 16 px; 16 means 16 or more).
struct TimingSlack {
    int line;      // the route's line
    float to[2];   // the cell the route pushes to
    int short_px;  // it may stop this far before it
    int past_px;   // and this far beyond
};

// Every push of `route` on level `level` that stops on open floor (not in a hole or lava, not
// against a wall), with its slack. Plays the route many times: seconds a level.
int Timing_Slack(int level, const std::vector<RouteCmd>& route, std::vector<TimingSlack>* out,
                 std::string* why);

// The least slack an open-floor stop may have either way: a quarter of a cell, about 20 steps of a
// steady push (a barrel creeps 0.41 px a step and stops when the player does).
static constexpr int TIMING_SLACK_MIN = 8;

// 1 when every stop has TIMING_SLACK_MIN either way; else 0 and the first one in *why.
int Timing_SlackFair(const std::vector<TimingSlack>& slack, std::string* why);

// 1 when the report holds to the rules: every crossing with TIMING_SPARE steps to spare, no push
// under fire that stops on open floor. Else 0 and the first fault in *why.
int Timing_Fair(const TimingReport& report, std::string* why);

#endif
