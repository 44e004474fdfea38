/*
 * Keeps the level names in a table indexed by level number, cleared and refilled by each load and
 * translated on each lookup. Counting levels ignores the table and opens the level files
 * themselves, so a level can count without having a name.
 */
#include "LevelNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GameMap.h"
#include "Lang.h"
#include "Log.h"
#include "SafeFile.h"

static char _names[LEVELNAMES_MAX][LEVELNAMES_LEN];

void LevelNames_Load(const char* fname) {
    memset(_names, 0, sizeof(_names));
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(fname, 64 << 10, &size, nullptr, why, sizeof(why));
    if (!buf) {
        Log_Printf("LevelNames_Load: %s; the levels are shown without names.\n", why);
        return;
    }
    // The extra byte holds the terminator strtok needs; a failed realloc leaves buf allocated,
    // hence the free.
    char* text = static_cast<char*>(realloc(buf, size + 1));
    if (!text) {
        free(buf);
        return;
    }
    text[size] = '\0';
    for (char* line = strtok(text, "\n"); line; line = strtok(nullptr, "\n")) {
        int level, at = 0;
        // %n is not counted in the result, so 1 means a number was read: "3 The Pit" gives level 3
        // and at 2, where the name starts.
        if (line[0] == '#' || sscanf(line, "%d %n", &level, &at) != 1 || level < 0 || level >= LEVELNAMES_MAX)
            continue;
        snprintf(_names[level], LEVELNAMES_LEN, "%s", line + at);
        size_t n = strlen(_names[level]);
        while (n && (_names[level][n - 1] == '\r' || _names[level][n - 1] == ' ')) _names[level][--n] = '\0';
    }
    free(text);
}

// In the player's language: the catalogues hold the names too.
const char* LevelNames_Get(int level) {
    return level >= 0 && level < LEVELNAMES_MAX ? Lang_Text(_names[level]) : "";
}

int LevelNames_CountLevels() {
    int n = 0;
    for (; n < LEVELNAMES_MAX; n++) {
        char name[64];
        GameMap_LevelFileName(name, sizeof(name), n);
        SafeFileError err;
        FILE* f = SafeFile_Open(name, &err, nullptr, 0);
        if (!f) break;
        fclose(f);
    }
    return n;
}
