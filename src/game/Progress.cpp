#include "Progress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Log.h"
#include "Platform.h"
#include "Rewind.h"
#include "SafeFile.h"

// The progress last written to game.save, so that a change is written once; and the save point
// lit when the rewind's history began, which no rewind may cross.
static int _saved_level = 0, _saved_point = 0, _saved = 0;
static Entity* _rewind_savepoint = nullptr;
// The bytes of game.save as this copy last read or wrote them (-1: there was no file). The disk
// holding anything else means another copy of the game, on the same save, wrote it since.
static unsigned char _disk[8];
static int _disk_size = -1;

// ---- the save file ----

// Replaces byte k of a little-endian 32-bit value.
static void SetByte(int* value, int k, unsigned char b) {
    uint32_t v = static_cast<uint32_t>(*value);
    v = (v & ~(0xFFu << (8 * k))) | (static_cast<uint32_t>(b) << (8 * k));
    *value = static_cast<int>(v);
}

static void Progress_Remember(const unsigned char* bytes, int size) {
    _disk_size = size < 0 ? -1 : size > 8 ? 8 : size;
    for (int k = 0; k < _disk_size; k++) _disk[k] = bytes[k];
}

static int _found_player = 0;
static int Progress_FindPlayer(Entity* e) {
    if (e->type != Ent_Player) return 1;
    _found_player = 1;
    return 0;
}

// A save naming a level file that is not there, or a save point the level lacks, would continue
// into a dark room with no figure: the file is kept aside for whoever wants it, and the title
// offers a new game. Nothing is written over it at the end unless a game is played.
static void Progress_PutAside(const char* fname, int built) {
    char bad[4096], level[64];
    snprintf(bad, sizeof(bad), "%s.bad", fname);
    GameMap_LevelFileName(level, sizeof(level), game_level);
    const char* where = rename(fname, bad) == 0 ? bad : "its place (it could not be moved)";
    if (built)
        Log_Printf(
            "LoadGame: %s names save point %d, which %s lacks; kept in %s, the title offers a new game.\n",
            fname, game_level_point, level, where);
    else
        Log_Printf("LoadGame: %s names %s, which cannot be read; kept in %s, the title offers a new game.\n",
                   fname, level, where);
    _disk_size = -1;
    game_started = 0;
    Progress_MarkSaved();
    Platform_Saved(fname);
    Platform_Saved(bad);
}

void LoadGame(const char* fname) {
    SafeFile_RemoveStrayTemps(fname, 8);
    SafeFileError err;
    char why[512];
    FILE* f = SafeFile_Open(fname, &err, why, sizeof(why));
    if (!f) {
        if (err != SafeFile_Missing) Log_Printf("LoadGame: %s; progress not read.\n", why);
        return;
    }
    unsigned char bytes[8];
    size_t n = fread(bytes, 1, sizeof(bytes), f);
    fclose(f);
    Progress_Remember(bytes, static_cast<int>(n));
    // A short file leaves the bytes it lacks as they were.
    for (size_t k = 0; k < n; k++) SetByte(k < 4 ? &game_level : &game_level_point, k % 4, bytes[k]);
    _found_player = 0;
    int built = GameMap_CreateLevel(game_level, game_level_point);
    if (built) GameLib_ForEachEnt(Progress_FindPlayer);
    game_started = 1;
    if (!_found_player) {
        Progress_PutAside(fname, built);
    } else if (n == sizeof(bytes)) {
        Progress_MarkSaved();  // a short file is written whole at the end
    }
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
        Progress_Remember(bytes, sizeof(bytes));
        Platform_Saved(fname);
    } else {
        Log_Printf("SaveGame: Cannot write %s; progress not saved.\n", fname);
    }
}

// Another copy of the game on the same save wrote it since this one last looked, and got further:
// its progress stays. On the same level the later write wins, as one copy's would.
static int Progress_DiskIsFurther(const char* fname) {
    size_t size = 0;
    unsigned char* now = SafeFile_ReadAll(fname, 64, &size, nullptr, nullptr, 0);
    int n = now ? static_cast<int>(size) : -1;
    int same = n == _disk_size;
    for (int k = 0; same && k < n; k++) same = now[k] == _disk[k];
    int further = 0;
    if (!same && n == 8) {
        int level = 0;
        for (int k = 0; k < 4; k++) SetByte(&level, k, now[k]);
        further = level > game_level;
        if (further)
            Log_Printf(
                "SaveGame: %s holds level %lld from another copy of the game; level %lld is not written "
                "over it.\n",
                fname, static_cast<long long>(level) + 1, static_cast<long long>(game_level) + 1);
    }
    free(now);
    return further;
}

void SaveGameOnChange() {
    if (_saved && game_level == _saved_level && game_level_point == _saved_point) return;
    if (!Progress_DiskIsFurther("game.save")) SaveGame("game.save");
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
