// The generated stress rooms of the benchmarks: the same text for the same size, so that the world
// benchmark and the benchmark of the real game measure the same room.
#ifndef STRESS_ROOM_H
#define STRESS_ROOM_H

#include <string>

// A walled room of w x h cells: columns every fourth cell, a lamp in place of every ninth of them,
// and at random about 5 % barrels, 2 % lava and 1 % arrow shooters; the player starts near the
// top-left corner.
std::string StressRoom_Text(int w, int h);

#endif
