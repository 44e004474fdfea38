// GameMap: builds a level in the world from its text file, "data/level_NN.txt": a header with the
// grid's width and height, then one line per row, two characters per 32-pixel cell (the kind, then
// a parameter that only save points use). Called for a new game, a restored one, and after a death
// or a finished level. Files from outside are untrusted: the builder never reads past its line buffer
// and its work is bounded by the file's size.
#ifndef GAMEMAP_H
#define GAMEMAP_H

#include <cstddef>
#include <cstdio>

#include "Entity.h"

static constexpr int GAMEMAP_CELL = 32;
static constexpr int GAMEMAP_LINE = 1024;  // characters a line holds: 512 cells
// What one level may create: 512 x 256 cells, each a floor tile and a thing on it.
static constexpr int GAMEMAP_MAX_ENTITIES = 2 * 512 * 256;

int GameMap_CreateLevel(int level, int point);
// Builds the level in the named file; GameMap_CreateLevel names the file from the index.
int GameMap_CreateLevelFile(const char* filename, int point);
// The same from a level's text in memory (a level being edited, or one from a link); `name` labels
// what it reports.
int GameMap_CreateLevelText(const char* text, size_t size, const char* name, int point);
// One level played alone: while `text` is not null, GameMap_CreateLevel builds it for every index
// (a death, R or the next level rebuild it). The text must live until it is set back to null.
void GameMap_SetSoloLevel(const char* text, size_t size, const char* name);
// The file name of a level index.
void GameMap_LevelFileName(char* buf, int size, int level);

// ---- a level's title and author ----
// Two comment lines after the rows, "# title: ..." and "# author: ...", which the builder never
// reads (it stops after the header's rows) and a proof may follow. Their text is clean: printable
// ASCII, no control character, runs of spaces made one, at most these many characters.
static constexpr int GAMEMAP_TITLE_LEN = 60, GAMEMAP_AUTHOR_LEN = 40;
struct GameMapInfo {
    char title[GAMEMAP_TITLE_LEN + 1];
    char author[GAMEMAP_AUTHOR_LEN + 1];
};
// Reads them from a level's text, or from a file (only its first lines up to the proof are read);
// each is "" when the level has none. 1 when the level has either.
int GameMap_ReadInfo(const char* text, size_t size, GameMapInfo* info);
int GameMap_ReadInfoFile(const char* path, GameMapInfo* info);
// Any text made clean, as a title (max GAMEMAP_TITLE_LEN) or an author is kept: `out` holds max + 1.
void GameMap_CleanInfo(const char* in, char* out, int max);
// The lines that carry them, each ended by "\n", to follow the rows; "" when both are empty.
// Returns the length written (at most GAMEMAP_INFO_LINES - 1).
static constexpr int GAMEMAP_INFO_LINES = GAMEMAP_TITLE_LEN + GAMEMAP_AUTHOR_LEN + 32;
int GameMap_FormatInfo(const GameMapInfo* info, char* out, int size);
// What a level played alone is called: its title, else its file name without the folder.
void GameMap_PlayName(const char* path, const GameMapInfo* info, char* out, int size);

Entity* GameMapAux_CreateEnt(Entity* ent, int i, int j);
int GameMapAux_IsFloor(char c);
// Reads a line into `line` (GAMEMAP_LINE + 1 characters). Returns 0 at the end of a line, 1 when the
// line was cut after GAMEMAP_LINE characters (a line of exactly that many and its line end is whole),
// -1 at the end of the file with nothing read.
int Aux_Linea(FILE* f, char* line);
int GameMapAux_CreatePlayer(Entity* ent);
// The template a kind of cell builds, null for floor and void; and the floor tile under cell i of a
// row of w cells (its text, two characters a cell), null when the cell has no floor.
Entity* GameMap_Template(char kind);
Entity* GameMap_FloorFor(const char* line, int i, int w);

#endif
