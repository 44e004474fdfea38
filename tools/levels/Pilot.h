// Pilot: the autopilot of the level tools. Plays a built level from a route (see Route.h) on the
// real world loop, closed-loop: every step it reads the player, the barrels and the arrows and picks
// the keys a careful player would hold, and records them. It crosses arrow lanes only in a window
// it has seen: it learns a shooter's phase by watching it fire, never from the shooter's counter.
// Used by record-replay to write proofs and by verify-levels to try routes under other seeds.
#ifndef PILOT_H
#define PILOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Route.h"

// The world's figures the autopilot and the timing check both plan with, as the catalogue sets them.
constexpr int PILOT_SHOOTER_PERIOD = 61;  // steps between two arrows of one shooter
constexpr float PILOT_ARROW_SPEED = 4.0f;
constexpr int PILOT_ARROW_LIFE = 120;
constexpr float PILOT_ARROW_RADIUS = 4.0f;
constexpr float PILOT_PLAYER_RADIUS = 16.0f;

// Plays route[first..] on the level LevelSim_Start built, at most max_steps steps, appending the
// keys of every step to *keys. Returns the outcome; when it is not the exit or the end point, *why
// says what went wrong.
LevelOutcome Pilot_Play(const std::vector<RouteCmd>& route, size_t first, int max_steps,
                        std::vector<uint8_t>* keys, std::string* why);

#endif
