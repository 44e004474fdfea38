#include "Solo.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "Draw.h"
#include "DrawLoop.h"
#include "GameLib.h"
#include "GameMap.h"
#include "GameScreen.h"
#include "Hint.h"
#include "Input.h"
#include "Lang.h"
#include "Log.h"
#include "Platform.h"
#include "ProgressState.h"
#include "Proof.h"
#include "Text.h"

// The run being recorded: the keys of each step forward, popped as steps are rewound. Only a run
// built fresh at save point 1 with the proofs' seed can be a proof; `valid` says this one is.
static std::vector<uint8_t> _keys;
static int _valid = 0, _done = 0;
static int _skip = 0;                   // the step that rebuilt the level belongs to the run before
static std::vector<uint8_t> _finished;  // the run as it stood when the level was done
static std::string _name;               // what the level is called: its title, else its file's name

static void Solo_Stepped() {
    if (_done || _skip) {
        _skip = 0;
        return;
    }
    unsigned keys = 0;
    // One bit a key, in the bit order Solution_Step also uses: keys 1 and 3 held give 2 + 8 = 10.
    // The step is stored as a byte, so InputKey_Continue must stay below 8.
    for (int k = 0; k <= InputKey_Continue; k++) {
        if (Input_GetKey(static_cast<InputKey>(k)) != InputKey_Released) keys |= 1u << k;
    }
    // Pushed before the outcome is tested, so the step that finishes the level is part of the run.
    _keys.push_back(static_cast<uint8_t>(keys));
    if (game_level_reset != GameReset_LevelDone && game_level_reset != GameReset_GameDone) return;
    _done = 1;
    // A copy, since a rebuild after the end clears _keys.
    if (_valid) _finished = _keys;
}

static void Solo_Undone(int steps) {
    if (_done) return;
    // Never takes off more than was recorded: 8 steps undone with 5 in _keys leave it empty.
    size_t n = static_cast<size_t>(steps) < _keys.size() ? static_cast<size_t>(steps) : _keys.size();
    _keys.resize(_keys.size() - n);
}

// A new run: from save point 1 it starts as a proof's replay does.
static void Solo_Rebuilt(int point) {
    _keys.clear();
    _skip = 1;
    _valid = point == 1;
    if (!_valid) return;
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    srand(PROOF_SEED);
}

int Solo_Play(const std::string& level, const char* name, int point, SoloResult* out, const char* line) {
    static GameSolo hooks = {Solo_Stepped, Solo_Undone, Solo_Rebuilt, "", nullptr};
    *out = SoloResult();
    _name = std::string(name).substr(0, SOLO_NAME_LEN);
    int saved[4] = {game_level, game_level_point, game_level_reset, game_started};
    Proof_Reset(PROOF_SEED);
    game_level_point = point;
    _keys.clear();
    _finished.clear();
    _done = _skip = 0;
    _valid = point == 1;
    GameMap_SetSoloLevel(level.data(), level.size(), name);
    GameMap_CreateLevel(0, point);
    int ok = Proof_Player() != nullptr;
    if (!ok) {
        out->why = "no save point " + std::to_string(point) + " to start on";
    } else {
        hooks.name = _name.c_str();
        hooks.line = line;
        GameScreen_SetSolo(&hooks);
        GameScreen_Loop();
        GameScreen_SetSolo(nullptr);
    }
    GameMap_SetSoloLevel(nullptr, 0, nullptr);
    out->won = _done;
    if (_done && !_valid) out->why = "the run began at a later save point; play it from save point 1";
    if (_done && _valid) {
        ProofFile file;
        file.level = level;
        file.has_proof = 1;
        file.steps = _finished;
        out->proven = Proof_Check(file, PROOF_NO_BUDGET, &out->why) == ProofVerdict_Pass;  // played here
        if (out->proven) out->proof = _finished;
        if (!out->proven) out->why = "the run did not replay (" + out->why + "): walk with the keys only";
    }
    game_level = saved[0];
    game_level_point = saved[1];
    game_level_reset = saved[2];
    game_started = saved[3];
    // The game's own level, as it was, for the screens that come next.
    if (game_started) GameMap_CreateLevel(game_level, game_level_point);
    return ok;
}

int Solo_VerifyMain(const char* path) {
    Platform_CatchQuitSignals();  // before SDL, which would turn them into an event nobody reads here
    LogRedirect was = Log_BeginRedirect(
        Log_Discard, nullptr);  // the engine's banners and a builder's complaints: the line says it all
    std::string why;
    ProofFile file;
    ProofVerdict verdict = ProofVerdict_Fail;
    if (!Proof_OpenHeadless(0)) {
        why = "no offscreen window to play it in";
    } else if (Proof_Load(path, &file, &why)) {
        verdict = Proof_Check(file, PROOF_BUDGET, &why);
    }
    Log_EndRedirect(was);
    static const char* const words[] = {"FAIL", "PASS", "TOO HEAVY", "STOPPED"};
    static const int status[] = {SOLO_VERIFY_FAIL, SOLO_VERIFY_PASS, SOLO_VERIFY_HEAVY, SOLO_VERIFY_STOPPED};
    Log_Printf("%s %s (%s)\n", path, words[verdict], why.c_str());
    return status[verdict];
}

int Solo_PlayMain(const char* path) {
    ProofFile file;
    std::string why;
    if (!Proof_Load(path, &file, &why)) {
        Log_Printf("Solo_PlayMain: %s\n", why.c_str());
        return 1;
    }
    GameMapInfo info;
    GameMap_ReadInfoFile(path, &info);
    char name[GAMEMAP_TITLE_LEN + 256];
    GameMap_PlayName(path, &info, name, sizeof(name));
    SoloResult result;
    if (!Solo_Play(file.level, name, 1, &result)) {
        Log_Printf("Solo_PlayMain: %s: %s.\n", path, result.why.c_str());
        return 1;
    }
    return 0;
}

// ---- a level from a link ----

// What a check plays in a frame: the screen stays drawn and answers while a proof is checked.
static constexpr long SOLO_SLICE_MS = 8;

static int _link_play = 0;
static std::string _link_lines[4];
static HintLine _link_keys = HintLine_LinkBack;  // the last line: its keys are named as it is drawn
static std::string _link_path;
static int _link_damaged = 0;  // its proof could not be read: the link was spoilt on its way
static ProofRun _link_run;     // the check of the link's proof, a frame's slice at a time

// The screen's lines once the check is decided, and the one line on the terminal.
static void Solo_LinkVerdict(ProofVerdict verdict, const std::string& why) {
    int proven = verdict == ProofVerdict_Pass, heavy = verdict == ProofVerdict_Heavy;
    _link_lines[0] = proven  ? Lang_Text("A shared level: PROVEN.")
                     : heavy ? Lang_Text("A shared level: TOO HEAVY TO CHECK.")
                             : Lang_Text("A shared level: NOT PROVEN.");
    std::string told = why;  // as a sentence
    if (!told.empty()) told[0] = static_cast<char>(toupper(static_cast<unsigned char>(told[0])));
    _link_lines[1] = proven          ? Lang_Format("Its proof %s.", why.c_str())
                     : _link_damaged ? Lang_Text("Its proof was damaged when the link was copied.")
                                     : told + ".";
    _link_lines[2] = proven  ? ""
                     : heavy ? Lang_Text("Its proof is too long to check here; it may not be won.")
                             : Lang_Text("Nobody has shown that it can be won.");
    _link_keys = proven ? HintLine_LinkPlay : HintLine_LinkPlayAnyway;
    if (Draw_TextLength(_link_lines[1].c_str()) > 76)
        _link_lines[2] =
            _link_lines[1].substr(Text_First(_link_lines[1].c_str(), 76).size()) + " " + _link_lines[2];
    Log_Printf("Solo_LinkMain: %s %s (%s)\n", _link_path.c_str(),
               proven  ? "PROVEN"
               : heavy ? "TOO HEAVY"
                       : "NOT PROVEN",
               why.c_str());
}

static int Solo_LinkProc() {
    if (_link_run.running) {
        Proof_Continue(&_link_run, SOLO_SLICE_MS);
        char line[96];
        snprintf(line, sizeof(line), Lang_Text("Checking its proof: %d%%"),
                 static_cast<int>(100 * Proof_Progress(_link_run)));
        _link_lines[1] = line;
        if (!_link_run.running && _link_run.verdict != ProofVerdict_Stopped)
            Solo_LinkVerdict(_link_run.verdict, _link_run.why);
    }
    _link_play = Input_GetMenuKey(InputKey_Jump) == InputKey_Pressed ||
                 Input_GetMenuKey(InputKey_Continue) == InputKey_Pressed;
    return !_link_play;
}

static std::string _link_title;  // "Title" by Author, or ""

static void Solo_LinkDraw() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawText(font, _link_title.c_str(), 16, 148);
    const float colours[4][3] = {
        {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.4f}, {1.0f, 1.0f, 0.4f}, {0.6f, 0.6f, 0.6f}};
    if (Text_Scale() > 1) {  // each line wrapped, the four stacked from higher up
        int y = 100;
        for (int i = 0; i < 4; i++) {
            Draw_SetColor(colours[i][0], colours[i][1], colours[i][2], 1.0f);
            const std::string text = i == 3 ? Hint_Line(_link_keys) : _link_lines[i];
            std::vector<std::string> lines = Text_Wrap(text.c_str(), Text_Columns(_width - 32));
            for (size_t k = 0; k < lines.size() && k < 3; k++, y += Text_Step())
                Text_Draw(lines[k].c_str(), 16, y);
            y += Text_Step() / 2;
        }
        return;
    }
    for (int i = 0; i < 4; i++) {
        Draw_SetColor(colours[i][0], colours[i][1], colours[i][2], 1.0f);
        const std::string text = i == 3 ? Hint_Line(_link_keys) : _link_lines[i];
        Draw_DrawText(font, Text_First(text.c_str(), 76).c_str(), 16, 180 + 24 * i);
    }
}

// Starts the check anew (the world it plays in was rebuilt by a game meanwhile), or says it is done.
static void Solo_LinkCheck(const ProofFile& file) {
    _link_lines[0] = Lang_Text("A shared level: checking its proof...");
    _link_lines[1] = _link_lines[2] = "";
    _link_keys = HintLine_LinkUnchecked;
    if (!Proof_Begin(&_link_run, file, PROOF_BUDGET)) Solo_LinkVerdict(_link_run.verdict, _link_run.why);
}

void Solo_LinkMain(const char* path) {
    ProofFile file;
    std::string why;
    _link_path = path;
    _link_run = ProofRun();
    GameMapInfo info;
    GameMap_ReadInfoFile(path, &info);
    _link_title = *info.title ? std::string("\"") + info.title + "\"" : "";
    if (*info.author)
        _link_title += *info.title ? Lang_Format(" by %s", info.author) : Lang_Format("By %s", info.author);
    // What the reader says names the file and its line: the log keeps it, and the player is told
    // what happened to the link, whose bytes only a copy can have spoilt.
    if (!Proof_Load(path, &file, &why)) {
        _link_lines[0] = Lang_Text("This link was damaged when it was copied; ask for it again.");
        _link_lines[1] = _link_lines[2] = "";
        _link_keys = HintLine_LinkBack;
        Log_Printf("Solo_LinkMain: %s NOT PROVEN (%s)\n", path, why.c_str());
        Draw_Loop(Solo_LinkProc, Solo_LinkDraw);
        return;
    }
    _link_damaged = !file.has_proof && file.no_proof.compare(0, _link_path.size() + 1, _link_path + ":") == 0;
    Solo_LinkCheck(file);
    for (;;) {
        _link_play = 0;
        Draw_Loop(Solo_LinkProc, Solo_LinkDraw);
        if (!_link_play) return;
        int unchecked = _link_run.running;
        _link_run = ProofRun();
        SoloResult result;
        Solo_Play(file.level, *info.title ? info.title : Lang_Text("A shared level"), 1, &result,
                  *info.title ? info.title : Lang_Text("Shared level"));
        if (unchecked) Solo_LinkCheck(file);
    }
}
