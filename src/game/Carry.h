// Carry: the player's progress as one file to take to another device or browser: the save, the
// records, the settings and My levels. Written by build/game --export FILE and the page's Progress
// button, read back by --import FILE and the same button. Reading merges into what is here: the
// further of the two saves, for each level the better time and the sum of the deaths, the file's
// settings, and every level of both (one of the same name and other content comes in beside it,
// under a new name). A file that is not one, or that was damaged on the way, changes nothing.
// It works on the files beside game.save, so it runs before the game reads them (the page loads
// itself again after an import); the format is in docs/formats.md.
#ifndef CARRY_H
#define CARRY_H

#include <string>

// The progress here as the file's bytes.
std::string Carry_Pack();

// Merges a progress file's bytes into the files here. 1 with *said one line saying what came in;
// 0 with *said one line saying why nothing changed (`name` names the file in it).
int Carry_Merge(const std::string& bytes, const char* name, std::string* said);

// build/game --export FILE and --import FILE: the file written or read, one line, 0 on success.
int Carry_ExportMain(const char* path);
int Carry_ImportMain(const char* path);

#endif
