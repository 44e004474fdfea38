#include "Progress.h"

#include <cstdint>
#include <cstdio>

#include "GameEnts.h"
#include "GameMap.h"
#include "Platform.h"
#include "Rewind.h"
#include "SafeFile.h"

int game_started = 0;
int game_level = 0;
int game_level_point = 1;
int game_level_reset = GameReset_Playing;

// The progress last written to game.save, so that a change is written once; and the save point
// lit when the rewind's history began, which no rewind may cross.
static int _saved_level = 0, _saved_point = 0, _saved = 0;
static Entity* _rewind_savepoint = nullptr;

// ---- the save file ----

// Replaces byte k of a little-endian 32-bit value.
static void SetByte(int* value, int k, unsigned char b) {
    uint32_t v = static_cast<uint32_t>(*value);
    v = (v & ~(0xFFu << (8 * k))) | (static_cast<uint32_t>(b) << (8 * k));
    *value = static_cast<int>(v);
}

void LoadGame(const char* fname) {
    SafeFileError err;
    char why[512];
    FILE* f = SafeFile_Open(fname, &err, why, sizeof(why));
    if (!f) {
        if (err != SafeFile_Missing) printf("LoadGame: %s; progress not read.\n", why);
        return;
    }
    unsigned char bytes[8];
    size_t n = fread(bytes, 1, sizeof(bytes), f);
    // A short file leaves the bytes it lacks as they were.
    for (size_t k = 0; k < n; k++) SetByte(k < 4 ? &game_level : &game_level_point, k % 4, bytes[k]);
    GameMap_CreateLevel(game_level, game_level_point);
    game_started = 1;
    fclose(f);
}

static void PutLE32(unsigned char* out, int value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; k++) out[k] = static_cast<unsigned char>(v >> (8 * k));
}

void SaveGame(const char* fname) {
    unsigned char bytes[8];
    PutLE32(bytes, game_level);
    PutLE32(bytes + 4, game_level_point);
    if (SafeFile_Replace(fname, bytes, sizeof(bytes))) {
        Platform_Saved(fname);
    } else {
        printf("SaveGame: Cannot write %s; progress not saved.\n", fname);
    }
}

void SaveGameOnChange() {
    if (_saved && game_level == _saved_level && game_level_point == _saved_point) return;
    SaveGame("game.save");
    Progress_MarkSaved();
}

void ForgetSavedProgress() { _saved = 0; }

void Progress_MarkSaved() {
    _saved_level = game_level;
    _saved_point = game_level_point;
    _saved = 1;
}

// ---- what the rewind keeps of the progress ----

static void Progress_Read(int* words) {
    words[0] = game_level;
    words[1] = game_level_point;
    words[2] = game_level_reset;
}

static void Progress_Write(const int* words) {
    game_level = words[0];
    game_level_point = words[1];
    game_level_reset = words[2];
}

static void Progress_Begin() { _rewind_savepoint = GameEnts_SavePoint(); }

// Another level or save point, an exit or the end, a save point lit: no way back past here.
static int Progress_Milestone(const int* start) {
    int left = game_level_reset != start[2] &&
               (game_level_reset == GameReset_LevelDone || game_level_reset == GameReset_GameDone);
    return game_level != start[0] || game_level_point != start[1] || left ||
           GameEnts_SavePoint() != _rewind_savepoint;
}

void Progress_RegisterRewind() {
    static const RewindGame game = {Progress_Read, Progress_Write, Progress_Begin, Progress_Milestone};
    Rewind_SetGame(&game);
}
