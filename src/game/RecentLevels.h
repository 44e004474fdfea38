// RecentLevels: the level files the player edited outside "levels/" (build/game --edit FILE), so
// that My levels lists them under "Recent" for as long as they are there. Kept, newest first, one
// full path a line, in "recent_levels.txt" beside game.save. The editor notes a file as it opens
// it; My levels reads the list. Main thread only.
#ifndef RECENTLEVELS_H
#define RECENTLEVELS_H

#include <string>
#include <vector>

static constexpr int RECENTLEVELS_MAX = 20;
// The player's own levels, beside game.save: what My levels lists first and the editor saves into.
static constexpr char RECENTLEVELS_OWN[] = "levels";
static constexpr char RECENTLEVELS_FILE[] = "recent_levels.txt";

// The full path of a file named from the working directory (no file need be there).
std::string RecentLevels_FullPath(const std::string& path);
// Notes `path` as edited now, unless it is in `folder` (the player's own levels); the list is
// written back with the files that are gone left out.
void RecentLevels_Note(const std::string& path, const std::string& folder);
// The files noted that are still regular files outside `folder`, newest first.
std::vector<std::string> RecentLevels_List(const std::string& folder);

#endif
