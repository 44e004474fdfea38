// LevelNames: the campaign's level names, read from data/levels.txt ("<number> <name>" lines, '#'
// comments), the one place they are written; and how many levels data/ holds. The level list, the
// game screen and the end screen read them. Main thread only.
#ifndef LEVELNAMES_H
#define LEVELNAMES_H

static constexpr int LEVELNAMES_MAX = 100;  // level_00 to level_99
static constexpr int LEVELNAMES_LEN = 48;

// Reads the names (a missing or unreadable file leaves every level unnamed, reported in one line).
void LevelNames_Load(const char* fname);
// The name of a level, or "" when it has none.
const char* LevelNames_Get(int level);
// The number of level files in data/, from level_00 up to the first missing one.
int LevelNames_CountLevels();

#endif
