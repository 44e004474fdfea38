#include "GameMap.h"

#include <strings.h>

#include <cstring>

#include "GameEnts.h"
#include "GameLib.h"
#include "Log.h"
#include "SafeFile.h"

static int _startpoint = 0;
// One level played alone: while set, every level index builds this text instead of its file.
static const char* _solo_text = nullptr;
static size_t _solo_size = 0;
static const char* _solo_name = nullptr;

void GameMap_LevelFileName(char* buf, int size, int level) {
    snprintf(buf, size, "data/level_%02d.txt", level);
}

int GameMap_CreateLevel(int level, int point) {
    if (_solo_text) return GameMap_CreateLevelText(_solo_text, _solo_size, _solo_name, point);
    char filename[64];
    GameMap_LevelFileName(filename, sizeof(filename), level);
    return GameMap_CreateLevelFile(filename, point);
}

void GameMap_SetSoloLevel(const char* text, size_t size, const char* name) {
    _solo_text = text;
    _solo_size = size;
    _solo_name = name;
}

Entity* GameMapAux_CreateEnt(Entity* ent, int i, int j) {
    Entity* e = Entity_Copy(ent);
    vec2_set(e->pos, static_cast<float>(GAMEMAP_CELL * i + GAMEMAP_CELL / 2),
             static_cast<float>(GAMEMAP_CELL * j + GAMEMAP_CELL / 2));
    GameLib_AddEntity(e);
    return e;
}

int GameMapAux_IsFloor(char c) { return c != '\0' && strchr(".#mrlBSEF><VA", c) != nullptr; }

// Reads one line into `line` and ends it with two NULs, so that a cell and its right neighbour past
// the end read as empty; *len is the characters stored. A line of GAMEMAP_LINE characters and its
// line end is one row; a longer one is cut there and the rest read as the next line.
static int GameMap_ReadLine(FILE* f, char* line, int* len) {
    int n = 0, c = 0, r = 1;
    while (n < GAMEMAP_LINE) {
        c = getc_unlocked(f);
        if (c == EOF || c == '\n') break;
        if (c != '\r') line[n++] = static_cast<char>(c);
    }
    if (c == EOF) {
        r = n ? 0 : -1;
    } else if (c == '\n') {
        r = 0;
    } else {
        while ((c = getc_unlocked(f)) == '\r') {
        }
        if (c == '\n' || c == EOF) {
            r = 0;
        } else {
            ungetc(c, f);
        }
    }
    line[n] = line[n + 1] = '\0';
    *len = n;
    return r;
}

int Aux_Linea(FILE* f, char* line) {
    char buf[GAMEMAP_LINE + 2];
    int len;
    int r = GameMap_ReadLine(f, buf, &len);
    memset(line, 0, GAMEMAP_LINE + 1);
    memcpy(line, buf, len);
    return r;
}

int GameMapAux_CreatePlayer(Entity* ent) {
    if (ent->type != Ent_SavePoint || GameEnts_PointNumber(ent) != _startpoint) return 1;
    Entity* player = Entity_Copy(ent_player);
    vec2_copy(player->pos, ent->pos);
    GameLib_AddEntity(player);
    return 0;
}

Entity* GameMap_Template(char kind) {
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

Entity* GameMap_FloorFor(const char* line, int i, int w) {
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

// Builds the cells of one row that its text reaches: cells past the end are empty and get no floor
// tile, so a short or empty row costs nothing. Returns the entities made, or -1 when the next one
// would pass `room` (the level's limit).
static int GameMap_BuildRow(const char* line, int len, int j, int w, int room) {
    int cells = (len + 1) / 2 < w ? (len + 1) / 2 : w;
    int made = 0;
    for (int i = 0; i < cells; i++) {
        Entity* floor = GameMap_FloorFor(line, i, w);
        char kind = GameMap_Kind(line, i);
        Entity* tmpl = GameMap_Template(kind);
        if (made + (floor != nullptr) + (tmpl != nullptr) > room) return -1;
        if (floor) GameMapAux_CreateEnt(floor, i, j);
        made += (floor != nullptr) + (tmpl != nullptr);
        if (!tmpl) continue;
        Entity* e = GameMapAux_CreateEnt(tmpl, i, j);
        if (kind == 'S') GameEnts_PointNumber(e) = static_cast<unsigned char>(line[2 * i + 1]) - '0';
    }
    return made;
}

// Reads the header; a header that is not two sizes, or one wider than a line holds, is reported once
// and then read as far as it makes sense.
static int GameMap_ReadHeader(FILE* f, const char* filename, int* w, int* h) {
    char line[GAMEMAP_LINE + 1];
    Aux_Linea(f, line);
    *w = *h = 0;
    if (sscanf(line, "%d %d", w, h) != 2 || *w < 0 || *h < 0) {
        Log_Printf("GameMap_CreateLevel: Bad header in %s: want width and height.\n", filename);
        *w = *h = 0;
        return 1;
    }
    if (*w > GAMEMAP_LINE / 2) {
        Log_Printf("GameMap_CreateLevel: %s is %d cells wide; a row holds %d.\n", filename, *w,
                   GAMEMAP_LINE / 2);
        *w = GAMEMAP_LINE / 2;  // the cells beyond read as empty anyway
        return 1;
    }
    return 0;
}

// Builds the level read from `f` and closes it.
static void GameMap_Build(FILE* f, const char* filename, int point) {
    GameLib_DelEnts();
    GameLib_BeginBuild();
    int w, h;
    int warned = GameMap_ReadHeader(f, filename, &w, &h);  // one line a file is enough
    char line[GAMEMAP_LINE + 2];
    int room = GAMEMAP_MAX_ENTITIES;
    // Rows missing at the end are empty and build nothing, so the build stops at the end of the file.
    for (int j = 0; j < h; j++) {
        int len;
        int r = GameMap_ReadLine(f, line, &len);
        if (r < 0) break;
        if (r == 1 && !warned) {
            Log_Printf("GameMap_CreateLevel: %s has a line longer than %d characters.\n", filename,
                       GAMEMAP_LINE);
            warned = 1;
        }
        int made = GameMap_BuildRow(line, len, j, w, room);
        if (made < 0) {
            Log_Printf("GameMap_CreateLevel: %s makes more than %d entities; stopped in row %d.\n", filename,
                       GAMEMAP_MAX_ENTITIES, j + 1);
            break;
        }
        room -= made;
    }
    fclose(f);
    _startpoint = point;
    GameLib_ForEachEnt(GameMapAux_CreatePlayer);
    GameLib_EndBuild();
}

int GameMap_CreateLevelFile(const char* filename, int point) {
    SafeFileError err;
    char why[512];
    FILE* f = SafeFile_Open(filename, &err, why, sizeof(why));
    if (!f) {
        // A missing level is the end of the game, not a fault; anything else in its place is.
        if (err != SafeFile_Missing) Log_Printf("GameMap_CreateLevel: %s; not built.\n", why);
        return 0;
    }
    GameMap_Build(f, filename, point);
    return 1;
}

int GameMap_CreateLevelText(const char* text, size_t size, const char* name, int point) {
    static const char empty[] = "\n";  // a stream over no bytes at all is refused by some C libraries
    FILE* f =
        size ? fmemopen(const_cast<char*>(text), size, "r") : fmemopen(const_cast<char*>(empty), 1, "r");
    if (!f) {
        Log_Printf("GameMap_CreateLevelText: Cannot read %s from memory; not built.\n", name);
        return 0;
    }
    GameMap_Build(f, name, point);
    return 1;
}

// ---- a level's title and author ----

void GameMap_CleanInfo(const char* in, char* out, int max) {
    int n = 0, gap = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p && n < max; p++) {
        unsigned char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            gap = n > 0;
            continue;
        }
        if (c < 32 || c > 126) continue;  // a control byte, or one no level file may hold
        if (gap) out[n++] = ' ';
        gap = 0;
        if (n < max) out[n++] = static_cast<char>(c);
    }
    while (n > 0 && out[n - 1] == ' ') n--;
    out[n] = '\0';
}

// "# title: ..." (any case, the colon optional): the text after the word, else null. "# titles" is
// no title.
static const char* GameMap_InfoLine(const char* line, const char* word) {
    const char* p = line + strspn(line, " \t");
    if (*p++ != '#') return nullptr;
    p += strspn(p, " \t");
    size_t n = strlen(word);
    if (strncasecmp(p, word, n) != 0) return nullptr;
    p += n;
    if (*p && *p != ':' && *p != ' ' && *p != '\t') return nullptr;
    p += strspn(p, " \t");
    return *p == ':' ? p + 1 : p;
}

// "# proof seed N", after which come the proof's keys.
static int GameMap_IsProofMarker(const char* line) {
    const char* rest = GameMap_InfoLine(line, "proof");
    unsigned long seed;
    char more[2];
    return rest && sscanf(rest, " seed %lu %1s", &seed, more) == 1;
}

// Reads the lines after the header's rows, as the builder would have read the rows, up to the proof;
// closes `f`.
static int GameMap_ReadInfoFrom(FILE* f, GameMapInfo* info) {
    memset(info, 0, sizeof(*info));
    char line[GAMEMAP_LINE + 2];
    int len, w = 0, h = 0;
    int r = GameMap_ReadLine(f, line, &len);
    if (r >= 0 && sscanf(line, "%d %d", &w, &h) == 2 && h >= 0) {
        for (int j = 0; j < h && r >= 0; j++) r = GameMap_ReadLine(f, line, &len);
        while (r >= 0 && (r = GameMap_ReadLine(f, line, &len)) >= 0 && !GameMap_IsProofMarker(line)) {
            const char* title = GameMap_InfoLine(line, "title");
            const char* author = GameMap_InfoLine(line, "author");
            if (title && !info->title[0]) GameMap_CleanInfo(title, info->title, GAMEMAP_TITLE_LEN);
            if (author && !info->author[0]) GameMap_CleanInfo(author, info->author, GAMEMAP_AUTHOR_LEN);
        }
    }
    fclose(f);
    return info->title[0] || info->author[0];
}

int GameMap_ReadInfo(const char* text, size_t size, GameMapInfo* info) {
    memset(info, 0, sizeof(*info));
    FILE* f = size ? fmemopen(const_cast<char*>(text), size, "r") : nullptr;
    return f ? GameMap_ReadInfoFrom(f, info) : 0;
}

int GameMap_ReadInfoFile(const char* path, GameMapInfo* info) {
    memset(info, 0, sizeof(*info));
    SafeFileError err;
    FILE* f = SafeFile_Open(path, &err, nullptr, 0);
    return f ? GameMap_ReadInfoFrom(f, info) : 0;
}

int GameMap_FormatInfo(const GameMapInfo* info, char* out, int size) {
    GameMapInfo clean;
    GameMap_CleanInfo(info->title, clean.title, GAMEMAP_TITLE_LEN);
    GameMap_CleanInfo(info->author, clean.author, GAMEMAP_AUTHOR_LEN);
    int n = 0;
    out[0] = '\0';
    if (clean.title[0]) n += snprintf(out, size, "# title: %s\n", clean.title);
    if (clean.author[0] && n < size) n += snprintf(out + n, size - n, "# author: %s\n", clean.author);
    return n < size ? n : size - 1;
}

void GameMap_PlayName(const char* path, const GameMapInfo* info, char* out, int size) {
    const char* slash = strrchr(path, '/');
    snprintf(out, size, "%s", info && info->title[0] ? info->title : slash ? slash + 1 : path);
}
