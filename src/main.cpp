#include "main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "Platform.h"
#include "Rewind.h"
#include "SafeFile.h"

int play = 0;
DrawImg img_logo = nullptr;
DrawImg img_end = nullptr;
DrawFnt font = nullptr;

int game_started = 0;
int game_level = 0;
int game_level_point = 1;
int game_level_reset = 0;

// The progress last written to game.save, so that a change is written once.
static int _saved_level = 0, _saved_point = 0, _saved = 0;

// ---- title and end screens ----

static int Pressed(InputKey key) { return Input_GetKey(key) == InputKey_Pressed; }

int ProcTitle() {
    if (Pressed(InputKey_Jump) || Pressed(InputKey_Continue)) {
        play = 1;
        return 0;
    }
    if ((Pressed(InputKey_Action1) || Pressed(InputKey_Action2)) && game_started) {
        play = 1;
        game_started = 0;
        return 0;
    }
    return 1;
}

void DrawTitle() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawImg(img_logo, 170, 100);
    if (!game_started) {
        Draw_DrawText(font, "Press [Space] to Start.", 300, 300);
    } else {
        Draw_DrawText(font, "Press [Space] to Continue.", 300, 300);
        Draw_DrawText(font, "Press [X] to Start.", 300, 316);
    }
    Draw_DrawText(font, "By Tromvelt (JTN)", 200, 440);
}

int ProcEnd() { return !(Pressed(InputKey_Jump) || Pressed(InputKey_Continue)); }

void DrawEnd() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawImg(img_end, 170, 100);
    Draw_DrawText(font, "Congratulations you saved the kittie!", 250, 320);
    Draw_DrawText(font, "Thanks for playing!", 250, 350);
    Draw_DrawText(font, "Press [Space] to Title.", 300, 400);
}

// ---- game screen ----

static int _rewinding = 0;  // the rewind key held in the game screen: the world runs backwards

void ProcGame() {}

// R rebuilds the level at the save point it restarts from, as a death does, without dying. Not
// once the level is left: the progress already names the next one.
static void RestartLevel() {
    if (game_level_reset == 2 || game_level_reset == 3) return;
    if (GameMap_CreateLevel(game_level, game_level_point)) game_level_reset = 0;
}

// One logic step of the game screen: the world steps and the step is recorded, or, while the rewind
// key is held, two recorded steps are undone, so the past plays backwards at twice the speed.
int GameScreen_Step() {
    _rewinding = Input_GetKey(InputKey_Rewind) != InputKey_Released;
    if (_rewinding) {
        Rewind_Back(2);
        return GameLib_Running();
    }
    int running = GameLib_ProcLoop();
    Rewind_Record();
    return running;
}

// The world loop with the game screen's hooks and its step, which may run the world backwards.
void GameScreen_Loop() {
    Rewind_Clear();
    _rewinding = 0;
    GameLib_Begin(ProcGame, PostProcGame, DrawGame);
    Draw_Loop(GameScreen_Step, GameLib_DrawLoop);
    if (gamelib_debug) GameLib_PrintProfile();
}

void PostProcGame() {
    SaveGameOnChange();
    if (Input_GetKey(InputKey_Restart) == InputKey_Pressed) {
        RestartLevel();
        return;
    }
    if (game_level_reset == 0 || !Input_AnyKey()) return;
    if (GameMap_CreateLevel(game_level, game_level_point)) {
        if (game_level_reset == 2) {
            int pos[2] = {0, 0};
            GameLib_SetPos(pos);
        }
        game_level_reset = 0;
    } else {
        play = 2;
        GameLib_BreakLoop();
    }
}

// A line with its half-transparent shadow one pixel right and down.
static void DrawGame_Text(const char* text, int x, int y, float r, float g, float b) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    Draw_DrawText(font, text, x + 1, y + 1);
    Draw_SetColor(r, g, b, 1.0f);
    Draw_DrawText(font, text, x, y);
}

// While the world runs backwards: washed in faded brown, with a double triangle top right.
static void DrawGame_Rewinding() {
    int size[2];
    GameLib_GetSize(size);
    Draw_SetColor(0.45f, 0.38f, 0.25f, 0.28f);
    Draw_FillRect(0, 0, size[0], size[1]);
    DrawGame_Text("\x1b\x1b", size[0] - 32, 16, 1.0f, 1.0f, 1.0f);
}

void DrawGame() {
    if (_rewinding) DrawGame_Rewinding();
    char line[64];
    // Saved values are not validated: the sum is taken wide so any of them shows.
    snprintf(line, sizeof(line), "Level: %lld.%d", static_cast<long long>(game_level) + 1, game_level_point);
    DrawGame_Text(line, 16, 16, 1.0f, 1.0f, 1.0f);
    if (game_level_reset == 2) {
        DrawGame_Text("Level Complete.", 300, 300, 1.0f, 1.0f, 0.0f);
    } else if (game_level_reset == 1) {
        DrawGame_Text("You are dead.", 300, 300, 1.0f, 0.0f, 0.0f);
    } else if (game_level_reset == 3) {
        play = 2;
        GameLib_BreakLoop();
    }
}

// ---- progress and save file ----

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

// Where the folder takes no new file, the 8 bytes go into the old file itself: one write of a few
// bytes at its start is never left half done. A link or anything but a regular file is not written.
static int SaveGame_InPlace(const char* fname, const unsigned char* bytes, size_t size) {
    int fd = open(fname, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    int ok = pwrite(fd, bytes, size, 0) == static_cast<ssize_t>(size) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// Written to a new file beside the old one and renamed over it, so a crash or a full disk never
// leaves it cut, and a link in its place is replaced rather than written through.
void SaveGame(const char* fname) {
    unsigned char bytes[8];
    PutLE32(bytes, game_level);
    PutLE32(bytes + 4, game_level_point);
    char tmp[4096];
    int fd = SafeFile_CreateTemp(fname, tmp, sizeof(tmp));
    int ok;
    if (fd < 0) {
        ok = SaveGame_InPlace(fname, bytes, sizeof(bytes));
    } else {
        ok = SafeFile_WriteClose(fd, bytes, sizeof(bytes)) && rename(tmp, fname) == 0;
        if (!ok) remove(tmp);
    }
    if (ok) Platform_Saved(fname);
    if (!ok) printf("SaveGame: Cannot write %s; progress not saved.\n", fname);
}

void SaveGameOnChange() {
    if (_saved && game_level == _saved_level && game_level_point == _saved_point) return;
    SaveGame("game.save");
    _saved_level = game_level;
    _saved_point = game_level_point;
    _saved = 1;
}

void ForgetSavedProgress() { _saved = 0; }

// ---- program entry ----

#ifndef GAME_NO_MAIN
static void NewGame() {
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    game_level = 0;
    game_level_point = 1;
    game_level_reset = 0;
    GameMap_CreateLevel(game_level, game_level_point);
    game_started = 1;
    ForgetSavedProgress();
    SaveGameOnChange();
}

static void RunScreens() {
    do {
        play = 0;
        Draw_Loop(ProcTitle, DrawTitle);
        if (play == 1) {
            if (!game_started) NewGame();
            GameScreen_Loop();
        }
        if (play == 2) Draw_Loop(ProcEnd, DrawEnd);
    } while (play != 0 || !Platform_CanQuit());
}

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // diagnostics as they happen, even through a pipe
    srand(static_cast<unsigned>(time(nullptr)));
    if (argc > 1 && strcmp(argv[1], "debug") == 0) {
        gamelib_debug = 1;
        printf("Debug Mode Activated!\n");
    }
    Platform_CatchQuitSignals();
    if (!GameLib_Init(640, 480, "Game", 60)) {
        printf("main: No window could be opened; the game cannot run.\n");
        return 1;
    }
    GameLib_KeepCopies(1);  // the game changes its entities between steps only by building levels
    img_logo = Draw_LoadImage("data/logo.bmp");
    img_end = Draw_LoadImage("data/end.bmp");
    font = Draw_DefaultFont(255, 255, 255, 255);
    GameEnts_Init();
    LoadGame("game.save");
    if (game_started) {
        // What the file holds now needs no second write.
        _saved_level = game_level;
        _saved_point = game_level_point;
        _saved = 1;
    }
    RunScreens();
    SaveGame("game.save");
    return 0;
}
#endif
