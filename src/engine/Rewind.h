// Rewind: the world's recent past, so that the game screen can run it backwards. After every
// played step Rewind_Record keeps what that step changed (the words of the records that changed,
// looked for among those the world says it wrote; the registry's new order, the top of the free
// list, the view, the progress and the world's clock); Rewind_Back undoes steps newest first and
// puts every record back at its own address, so that a world rewound and played on with the same
// keys is the world first played. A history holds at most 60 s in a ring of at most 32 MB (a huge
// room fills it sooner; the oldest steps go first) and starts anew at Rewind_Clear, a level build,
// an exit, the end point or a save point lit. It never runs a step itself, so nothing sounds while
// rewinding. Main thread only.
#ifndef REWIND_H
#define REWIND_H

#include <cstdint>

// What the game keeps beside the world, handed in by the game (the rewind knows nothing of it):
// REWIND_GAME_WORDS words copied after every step and put back with the world, and the moments
// past which no rewind may go.
constexpr int REWIND_GAME_WORDS = 3;
struct RewindGame {
    void (*read)(int* words);            // the game's words as they are now
    void (*write)(const int* words);     // puts back words read with the world being restored
    void (*begin)();                     // a history starts from the world as it is now
    int (*milestone)(const int* start);  // nonzero: start anew here (start: the words at begin)
};
// Null: the world alone. The game's block must live as long as the history does.
void Rewind_SetGame(const RewindGame* game);

// Drops the history; the next Rewind_Record starts a new one from the world as it is then.
void Rewind_Clear();
// Called after every played step, outside the world loop's stages.
void Rewind_Record();
// Undoes up to `steps` recorded steps; returns how many it undid (0 at the start of the history,
// when the world is left untouched).
int Rewind_Back(int steps);

// Writes the world back as the last Rewind_Record left it, undoing no step, and keeps the history:
// whatever ran since (a level built and played for a demonstration) is forgotten. Records that
// came from the heap meanwhile are not given back. 0 when there is no history.
int Rewind_Restore();

// ---- queries, for the game screen, the tests and the benchmark ----
int Rewind_Steps();      // steps that can be undone
int64_t Rewind_Bytes();  // memory held for the history and the copy of the world it undoes into
int Rewind_MaxSteps();

#endif
