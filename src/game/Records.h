// Records: what the player has done in each campaign level, kept in progress.txt beside game.save:
// whether the level was reached and completed, the best time in logic steps (60 a second) from
// entering the level to its exit, and the deaths in it. Unlike game.save, a new game (X) forgets
// none of it, so the level list can always offer the furthest level reached. A damaged or missing
// file is reported in one line and rebuilt from game.save's level.
//
// The file, one line a level after '#' comments: "<level> <reached> <completed> <best> <deaths>",
// best 0 while the level was never completed at full speed; a level completed at a slower game
// speed adds "<slower time> <speed>", its best time there and the slowest speed it was played at,
// which never count as the best time. Written through SafeFile_Replace whenever a level is
// reached or completed (never on every step). Main thread only.
#ifndef RECORDS_H
#define RECORDS_H

static constexpr int RECORDS_MAX_LEVELS = 100;  // level_00 to level_99

// Reads the file; if it is missing or damaged, rebuilds it from the saved level (levels before it
// completed, it reached), or from level 0 alone when no game was saved (`saved_level` < 0).
void Records_Load(const char* fname, int saved_level);
int Records_Save();

// ---- what play reports (the game screen calls these) ----
// The level is entered afresh (a new game, the next level, the level list): reached, timer from 0.
void Records_EnterLevel(int level);
// The game screen opens on this level: entered afresh unless it is the one already being timed.
void Records_ContinueLevel(int level);
// The game speed (percent) the level is being played at; the slowest since it was entered counts.
void Records_PlayedAt(int speed);
void Records_Step();  // a step played in the level (not while dead, paused or rewinding)
void Records_Died();
// The level entered was completed: its best time (or, played slower, its slower time) may improve; the next
// one is reached. Returns 0 when no level was entered (nothing recorded).
int Records_Completed();

// ---- queries, for the level list and the end screen ----
int Records_Reached(int level);
int Records_Done(int level);
int Records_Best(int level);  // steps at full speed; 0 never completed so
// The best time made at a slower game speed (0 none), and that speed into *speed.
int Records_SlowBest(int level, int* speed);
int Records_Deaths(int level);
int Records_Furthest();  // the highest level reached
// The sums over every level: best times of the completed levels, and deaths.
void Records_Totals(long* steps, long* deaths);
// Steps of the level's time so far, for the game screen.
int Records_LevelSteps();
// The slowest game speed (percent) the level being timed was played at since it was entered.
int Records_LevelSpeed();
// Steps as a time for people, "1:05.3".
void Records_FormatTime(long steps, char* out, int size);

#endif
