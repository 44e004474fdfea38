/*
 * Gives each content test a fresh world: SetUp makes a scratch folder with generated pictures and
 * sounds, and TearDown removes the entities and the folder. A test then writes a level with
 * WriteLevel, builds it with Start and drives it with Hold, which sets the keys and runs one logic
 * step at a time. OfType, Player and TemplateOf look at the entities left in GameLib's shared
 * list. Frames takes another route, through SDL's key state and the game screen.
 */
#include "game_fixture.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Audio.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "GameScreen.h"
#include "Progress.h"
#include "TitleScreen.h"

static const char* const _pictures[] = {"barrel",
                                        "barrel2",
                                        "floor",
                                        "floor_left",
                                        "floor_right",
                                        "floor_center",
                                        "column",
                                        "column_faded",
                                        "rock",
                                        "lamp",
                                        "hole_spiked",
                                        "hole_lava",
                                        "player_up",
                                        "player_down",
                                        "player_left",
                                        "player_right",
                                        "save_point",
                                        "save_point_active",
                                        "exit_point",
                                        "end_point",
                                        "arrowshooter_up",
                                        "arrowshooter_down",
                                        "arrowshooter_left",
                                        "arrowshooter_right",
                                        "arrow_up",
                                        "arrow_down",
                                        "arrow_left",
                                        "arrow_right",
                                        "fire",
                                        "player_broken"};
static const char* const _sounds[] = {"Hit_Hurt10", "Powerup10",  "Powerup30",  "Laser_Shoot2",
                                      "Explosion2", "Hit_Hurt16", "Explosion16"};

// One megabyte at 4 bytes a stereo frame is 262144 frames, nearly 6 seconds at 44100 Hz, which
// sets the longest sound that is sure to end here. The second call is needed because a channel
// that finishes in one mix is recycled only in the next.
void GameTest::DrainMixer() {
    std::vector<Uint8> buf(1 << 20);
    MixLocked(buf.data(), static_cast<int>(buf.size()));
    MixLocked(buf.data(), static_cast<int>(buf.size()));
}

void GameTest::SetUp() {
    OpenTestWindow();
    SDL_PauseAudio(1);
    dir = new ScratchDir("game");
    mkdir("data", 0755);
    // Each picture is 6 x 2 pixels of 4 bytes, hence the 48 bytes, all 255: opaque white.
    for (const char* p : _pictures) {
        WriteFile(std::string("data/") + p + ".bmp", MakeBmp32(6, 2, std::vector<uint8_t>(48, 255)));
    }
    for (const char* s : _sounds) WriteFile(std::string("data/") + s + ".wav", MakeWav16({1, 2, 3}));
    // The catalogue and the rewind registration outlive a single test, so they are made by the
    // first SetUp in the process, after the files above exist.
    static bool built = false;
    if (!built) {
        GameEnts_Init();
        Progress_RegisterRewind();
        built = true;
    }
    GameLib_DelEnts();
    GameLib_KeepCopies(1);  // as the game steps its world
    Input_Init();
    DrainMixer();
    // A fixed seed makes rand() give the same sequence in every test, whatever ran before.
    srand(7);
}

void GameTest::TearDown() {
    GameLib_DelEnts();
    delete dir;
}

// Puts eol after the header and after each row, the last included, so a test can pass another line
// ending. The name comes from the game's own function, so the file lies where the level loader
// looks.
void GameTest::WriteLevel(int n, const std::string& header, const std::vector<std::string>& rows,
                          const char* eol) {
    std::string text = header + eol;
    for (const std::string& r : rows) text += r + eol;
    char name[64];
    GameMap_LevelFileName(name, sizeof(name), n);
    WriteFile(name, text);
}

void GameTest::Start(int n, int point) {
    game_level = n;
    game_level_point = point;
    game_level_reset = GameReset_Playing;
    play = GamePlay_Game;
    int origin[2] = {0, 0};
    GameLib_SetPos(origin);
    // A failed assertion returns from Start only, not from the test calling it, and then
    // GameLib_Begin is not reached.
    ASSERT_EQ(GameMap_CreateLevel(n, point), 1);
    GameLib_Begin(ProcGame, PostProcGame, nullptr);
}

// Sets every key on each call: those named in the string go down, all others go up. A letter's
// index is its InputKey value, so 'L' at index 4 is key 4, and the string must keep the order of
// the enum.
static void SetKeys(const char* keys) {
    static const char letters[InputKey_Max + 1] = "ZXUDLRJC";
    for (int k = 0; k < InputKey_Max; k++) {
        bool down = false;
        for (const char* p = keys; *p; p++) down = down || *p == letters[k];
        Input_SetKey(static_cast<InputKey>(k), down);
    }
}

// The condition is checked after a step, so one step runs even if it held beforehand; met in the
// third step, it returns 3. The keys stay as last set on return, and Hold("", 1) releases them.
int GameTest::Hold(const char* keys, int steps, bool (*until)()) {
    for (int i = 0; i < steps; i++) {
        SetKeys(keys);
        GameLib_ProcLoop();
        if (until && until()) return i + 1;
    }
    return steps;
}

// Slots may be null and are skipped. The pointers still belong to GameLib and are not to be
// deleted by the test.
std::vector<Entity*> GameTest::OfType(int type) {
    std::vector<Entity*> out;
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        if (e && e->type == type) out.push_back(e);
    }
    return out;
}

Entity* GameTest::Player() {
    std::vector<Entity*> p = OfType(Ent_Player);
    return p.empty() ? nullptr : p[0];
}

int GameTest::Playing(AudioSnd snd) { return Audio_CountPlaying(snd); }

// Names the first template whose type, picture and animation all equal the entity's, or "?" if
// none does. The table is filled on each call from the ent_ pointers, which must be set by then
// because each one compared is dereferenced.
std::string GameTest::TemplateOf(const Entity* e) {
    struct Named {
        const char* name;
        Entity* t;
    } all[] = {{"player", ent_player},
               {"barrel", ent_barrel},
               {"column", ent_column},
               {"column_faded", ent_column_faded},
               {"rock", ent_rock},
               {"lamp", ent_lamp},
               {"floor", ent_floor},
               {"floor_left", ent_floor_left},
               {"floor_right", ent_floor_right},
               {"floor_center", ent_floor_center},
               {"hole_spiked", ent_hole_spiked},
               {"hole_filled", ent_hole_filled},
               {"hole_lava", ent_hole_lava},
               {"savepoint", ent_savepoint},
               {"exitpoint", ent_exitpoint},
               {"endpoint", ent_endpoint},
               {"shooter_up", ent_arrowshooter_up},
               {"shooter_down", ent_arrowshooter_down},
               {"shooter_left", ent_arrowshooter_left},
               {"shooter_right", ent_arrowshooter_right},
               {"fire", ent_fire},
               {"broken", ent_player_broken}};
    for (const Named& n : all) {
        if (e->type == n.t->type && e->anim.img == n.t->anim.img && e->anim.anim == n.t->anim.anim)
            return n.name;
    }
    return "?";
}

void Frames(int sym, int steps) {
    // SDL returns its own internal array, so writing to it makes the key look held to later
    // readers.
    Uint8* keys = SDL_GetKeyState(nullptr);
    for (int i = 0; i < steps; i++) {
        if (sym) keys[sym] = 1;
        Input_Frame();
        GameScreen_Step();
    }
    // No Input_Frame follows the release, so the input code can see it only in the next frame.
    if (sym) keys[sym] = 0;
}
