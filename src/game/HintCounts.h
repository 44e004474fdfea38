// HintCounts: how many hints the player took in each campaign level (every press of H that showed a
// goal, rewound to the proof's way or played the solution), for the level list beside the deaths.
// Kept in hints.txt beside progress.txt, whose lines older copies of the game read strictly: "#"
// comments, then "<level> <hints>" a line. A line that is not that is dropped with one line; a
// missing file is no fault. Written through SafeFile_Replace on every hint taken. Main thread only.
#ifndef HINTCOUNTS_H
#define HINTCOUNTS_H

void HintCounts_Load(const char* fname);
// A hint taken in the level: counted and written.
void HintCounts_Used(int level);
int HintCounts_Of(int level);

#endif
