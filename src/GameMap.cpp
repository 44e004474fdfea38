/*
 * Builds a level from a text file into the GameLib registry. The header gives width and height;
 * then each line is a row in which a cell takes two characters, the first for its kind and the
 * second for a save point's number. A row is turned into floor pieces and objects copied from the
 * template entities. The player comes last, because the save points must exist before one can be
 * chosen as the start.
 */
#include "GameMap.h"

#include <cstring>

#include "GameEnts.h"
#include "GameLib.h"

static int _startpoint = 0;

void GameMap_LevelFileName(char* buf, int size, int level) {
    snprintf(buf, size, "data/level_%02d.txt", level);
}

int GameMap_CreateLevel(int level, int point) {
    char filename[64];
    GameMap_LevelFileName(filename, sizeof(filename), level);
    return GameMap_CreateLevelFile(filename, point);
}

Entity* GameMapAux_CreateEnt(Entity* ent, int i, int j) {
    Entity* e = Entity_Copy(ent);
    // Positions are cell centres, hence the half cell added to each coordinate.
    vec2_set(e->pos, static_cast<float>(GAMEMAP_CELL * i + GAMEMAP_CELL / 2),
             static_cast<float>(GAMEMAP_CELL * j + GAMEMAP_CELL / 2));
    GameLib_AddEntity(e);
    return e;
}

// strchr also finds the terminator of its string, so without the first test an empty cell would
// count as floor. The hole kinds '|' and 'L' are left out, so no floor is laid under them.
int GameMapAux_IsFloor(char c) { return c != '\0' && strchr(".#mrlBSEF><VA", c) != nullptr; }

int Aux_Linea(FILE* f, char* line) {
    memset(line, 0, GAMEMAP_LINE + 1);
    int n = 0;
    while (n < GAMEMAP_LINE) {
        int c = fgetc(f);
        // A last line without a newline still counts as a row; only an end of file with nothing
        // read gives -1.
        if (c == EOF) return n ? 0 : -1;
        if (c == '\n') return 0;
        if (c == '\r') continue;
        line[n++] = static_cast<char>(c);
    }
    // The buffer is full and the rest of the line is still in the file, where the next call goes
    // on reading. The memset left a zero after the last character.
    return 1;
}

// Called for each entity until it returns 0. Stopping at the first save point that matches
// _startpoint means one player at most, and none if no number matches.
int GameMapAux_CreatePlayer(Entity* ent) {
    if (ent->type != Ent_SavePoint || ent->A != _startpoint) return 1;
    Entity* player = Entity_Copy(ent_player);
    vec2_copy(player->pos, ent->pos);
    GameLib_AddEntity(player);
    return 0;
}

static Entity* GameMap_Template(char kind) {
    switch (kind) {
        case '#': return ent_column;
        case 'm': return ent_column_faded;
        case 'r': return ent_rock;
        case 'l': return ent_lamp;
        case 'B': return ent_barrel;
        case '|': return ent_hole_spiked;
        case 'L': return ent_hole_lava;
        case 'S': return ent_savepoint;
        case 'E': return ent_exitpoint;
        case 'F': return ent_endpoint;
        case '>': return ent_arrowshooter_right;
        case '<': return ent_arrowshooter_left;
        case 'V': return ent_arrowshooter_down;
        case 'A': return ent_arrowshooter_up;
        default: return nullptr;
    }
}

// The kind of cell i; cells past the line buffer read as empty.
static char GameMap_Kind(const char* line, int i) { return 2 * i < GAMEMAP_LINE ? line[2 * i] : '\0'; }

static Entity* GameMap_FloorFor(const char* line, int i, int w) {
    // The bits are 4 for the left neighbour, 2 for the cell and 1 for the right one. Floor on the
    // left and here but not on the right gives 6, the right-hand edge piece. Without bit 2 there
    // is no floor, whatever the neighbours are.
    int mask = 0;
    if (i > 0 && GameMapAux_IsFloor(GameMap_Kind(line, i - 1))) mask += 4;
    if (GameMapAux_IsFloor(GameMap_Kind(line, i))) mask += 2;
    if (i < w - 1 && GameMapAux_IsFloor(GameMap_Kind(line, i + 1))) mask += 1;
    switch (mask) {
        case 7: return ent_floor;
        case 6: return ent_floor_right;
        case 3: return ent_floor_left;
        case 2: return ent_floor_center;
        default: return nullptr;
    }
}

static void GameMap_BuildRow(const char* line, int j, int w) {
    for (int i = 0; i < w; i++) {
        Entity* floor = GameMap_FloorFor(line, i, w);
        if (floor) GameMapAux_CreateEnt(floor, i, j);
        char kind = GameMap_Kind(line, i);
        Entity* tmpl = GameMap_Template(kind);
        if (!tmpl) continue;
        Entity* e = GameMapAux_CreateEnt(tmpl, i, j);
        // The digit after the kind is the save point's number: "S3" gives 3.
        if (kind == 'S') e->A = static_cast<unsigned char>(line[2 * i + 1]) - '0';
    }
}

// Reads the header; a header that is not two sizes, or one wider than a line holds, is reported once
// and then read as far as it makes sense.
static int GameMap_ReadHeader(FILE* f, const char* filename, int* w, int* h) {
    char line[GAMEMAP_LINE + 1];
    Aux_Linea(f, line);
    *w = *h = 0;
    if (sscanf(line, "%d %d", w, h) != 2 || *w < 0 || *h < 0) {
        printf("GameMap_CreateLevel: Bad header in %s: want width and height.\n", filename);
        *w = *h = 0;
        return 1;
    }
    if (*w > GAMEMAP_LINE / 2) {
        printf("GameMap_CreateLevel: %s is %d cells wide; a row holds %d.\n", filename, *w, GAMEMAP_LINE / 2);
        *w = GAMEMAP_LINE / 2;  // the cells beyond read as empty anyway
        return 1;
    }
    return 0;
}

int GameMap_CreateLevelFile(const char* filename, int point) {
    FILE* f = fopen(filename, "r");
    if (!f) return 0;
    // The old world is cleared only once the file is open, so a missing level leaves it intact.
    GameLib_DelEnts();
    int w, h;
    int warned = GameMap_ReadHeader(f, filename, &w, &h);  // one line a file is enough
    char line[GAMEMAP_LINE + 1];
    // Rows missing at the end are empty and build nothing, so the build stops at the end of the file.
    for (int j = 0; j < h; j++) {
        int r = Aux_Linea(f, line);
        if (r < 0) break;
        if (r == 1 && !warned) {
            printf("GameMap_CreateLevel: %s has a line of %d characters or more.\n", filename, GAMEMAP_LINE);
            warned = 1;
        }
        GameMap_BuildRow(line, j, w);
    }
    fclose(f);
    // Must be set before the walk, since GameMapAux_CreatePlayer compares against it.
    _startpoint = point;
    GameLib_ForEachEnt(GameMapAux_CreatePlayer);
    return 1;
}
