#include "StepKeys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Audio.h"
#include "Draw.h"
#include "Input.h"
#include "Log.h"

// One step of sound at 60 steps a second: 44100 / 60 frames of 16-bit stereo, as the disk driver
// writes them.
static constexpr int STEPKEYS_SOUND_FRAMES = 735;

static struct {
    FILE* in = nullptr;                               // the key file while it lasts
    std::string name;                                 // its name, for the lines that name a bad line
    int line = 0;                                     // the line last read
    long left = 0;                                    // steps left of the run being played
    int run[STEPKEYS_MAX_PRESSES] = {}, n_run = 0;    // the keys of that run
    int held[STEPKEYS_MAX_PRESSES] = {}, n_held = 0;  // the keys of the step being played
    long step = 0;                                    // steps played
    int stepped = 0;                                  // this frame played one
    FILE* sound = nullptr;                            // where each step's sound goes
    int paused = 0;                                   // the device paused by us while we mix
} _sk;

int StepKeys_Options(int* argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        int keys = strcmp(argv[i], "--keys") == 0, sound = strcmp(argv[i], "--sound") == 0;
        if (!keys && !sound) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= *argc) {
            Log_Printf("StepKeys_Options: %s wants a file.\n", argv[i]);
            return 0;
        }
        const char* file = argv[++i];
        FILE* f = keys && strcmp(file, "-") == 0 ? stdin : fopen(file, keys ? "r" : "wb");
        if (!f) {
            Log_Printf("StepKeys_Options: Cannot open %s.\n", file);
            return 0;
        }
        if (keys) {
            _sk.in = f;
            _sk.name = file;
            Input_SetScript(StepKeys_Running, StepKeys_Down);  // its keys in place of the keyboard's
        } else {
            _sk.sound = f;
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    return 1;
}

int StepKeys_Running() { return _sk.in != nullptr || _sk.left > 0; }

int StepKeys_Down(int sym) {
    if (!StepKeys_Running()) return 0;
    for (int i = 0; i < _sk.n_held; i++) {
        if (_sk.held[i] == sym) return 1;
    }
    return 0;
}

[[noreturn]] static void StepKeys_Bad(const std::string& why) {
    Log_Printf("StepKeys: %s:%d: %s.\n", _sk.name.c_str(), _sk.line, why.c_str());
    exit(2);
}

// A key of a run: the replay's letters (U D L R Z X J C) name the game's keys as bound now, any
// other word SDL's name of a key, with '_' for its spaces ("left_alt").
static void StepKeys_AddKeys(const std::string& part) {
    static const char letters[] = "ZXUDLRJC";  // in the order of InputKey
    std::vector<int> syms;
    if (!part.empty() && part.find_first_not_of(letters) == std::string::npos) {
        for (char c : part) {
            int bound[INPUT_MAX_BINDING];
            if (Input_GetBinding(static_cast<InputKey>(strchr(letters, c) - letters), bound) > 0)
                syms.push_back(bound[0]);
        }
    } else {
        std::string name = part;
        for (char& c : name) c = c == '_' ? ' ' : c;
        int sym = Input_KeyByName(name.c_str());
        if (!sym) StepKeys_Bad("\"" + part + "\" is not a key");
        syms.push_back(sym);
    }
    for (int sym : syms) {
        if (_sk.n_run == STEPKEYS_MAX_PRESSES) StepKeys_Bad("more keys than a step may hold");
        _sk.run[_sk.n_run++] = sym;
    }
}

// Writes `text` to a new file beside `path` and renames it into place, so a reader never sees half.
static void StepKeys_WriteWhole(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0 ||
        rename(tmp.c_str(), path.c_str()) != 0)
        Log_Printf("StepKeys: Cannot write %s.\n", path.c_str());
}

// One line of the key file: a run of steps, or what to write at this point.
static void StepKeys_Line(const std::string& text) {
    std::string line = text.substr(0, text.find('#'));
    char word[256], arg[4096];
    int n = sscanf(line.c_str(), "%255s %4095s", word, arg);
    if (n <= 0) return;
    if (n == 2 && strcmp(word, "shot") == 0) {
        Draw_SaveScreenshoot(arg);
    } else if (n == 2 && strcmp(word, "state") == 0) {
        StepKeys_WriteWhole(arg, "step " + std::to_string(_sk.step) + "\n");
    } else if (n == 2 && word[strspn(word, "0123456789")] == '\0' && strlen(word) < 9 && atol(word) > 0) {
        _sk.n_run = 0;
        if (strcmp(arg, "-") != 0) {
            std::string keys = arg;
            for (size_t at = 0; at <= keys.size();) {
                size_t plus = keys.find('+', at);
                if (plus == std::string::npos) plus = keys.size();
                StepKeys_AddKeys(keys.substr(at, plus - at));
                at = plus + 1;
            }
        }
        _sk.left = atol(word);
    } else {
        StepKeys_Bad("want \"<steps> <keys>\", \"shot FILE\" or \"state FILE\"");
    }
}

// Reads on until a run has steps left or the file ends.
static void StepKeys_Advance() {
    char buf[8192];
    while (_sk.left == 0 && _sk.in) {
        if (!fgets(buf, sizeof(buf), _sk.in)) {
            if (_sk.in != stdin) fclose(_sk.in);
            _sk.in = nullptr;
            break;
        }
        _sk.line++;
        StepKeys_Line(buf);
    }
}

// The file over: the real keys and the device's own sound again.
static void StepKeys_End() {
    _sk.n_held = 0;
    if (_sk.sound) fclose(_sk.sound);
    _sk.sound = nullptr;
    if (_sk.paused) SDL_PauseAudio(0);
    _sk.paused = 0;
}

static int StepKeys_IsHeld(const int* keys, int n, int sym) {
    for (int i = 0; i < n; i++) {
        if (keys[i] == sym) return 1;
    }
    return 0;
}

int StepKeys_BeginFrame(SDL_Event* presses) {
    _sk.stepped = 0;
    if (_sk.sound && !_sk.paused && StepKeys_Running()) {
        SDL_PauseAudio(1);  // the steps' sound is mixed here, step by step, instead
        _sk.paused = 1;
    }
    if (_sk.left == 0) StepKeys_Advance();  // only before the first step: EndFrame reads on after each
    if (!StepKeys_Running()) {
        if (_sk.n_held || _sk.sound || _sk.paused) StepKeys_End();
        return -1;
    }
    int before[STEPKEYS_MAX_PRESSES], n_before = _sk.n_held;
    memcpy(before, _sk.held, sizeof(before));
    memcpy(_sk.held, _sk.run, sizeof(_sk.held));
    _sk.n_held = _sk.n_run;
    _sk.left--;
    _sk.step++;
    _sk.stepped = 1;
    int mod = 0;
    if (StepKeys_Down(SDLK_LALT) || StepKeys_Down(SDLK_RALT)) mod |= KMOD_ALT;
    if (StepKeys_Down(SDLK_LCTRL) || StepKeys_Down(SDLK_RCTRL)) mod |= KMOD_CTRL;
    if (StepKeys_Down(SDLK_LSHIFT) || StepKeys_Down(SDLK_RSHIFT)) mod |= KMOD_SHIFT;
    int n = 0;
    for (int i = 0; i < _sk.n_held; i++) {
        if (StepKeys_IsHeld(before, n_before, _sk.held[i])) continue;
        SDL_Event& e = presses[n++];
        memset(&e, 0, sizeof(e));
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = static_cast<SDLKey>(_sk.held[i]);
        e.key.keysym.mod = static_cast<SDLMod>(mod);
        if (_sk.held[i] >= 32 && _sk.held[i] < 127) e.key.keysym.unicode = static_cast<Uint16>(_sk.held[i]);
    }
    return n;
}

void StepKeys_EndFrame() {
    if (!_sk.stepped) return;
    if (_sk.sound) {
        Sint16 buf[2 * STEPKEYS_SOUND_FRAMES];
        Audio_MixerCallback(nullptr, reinterpret_cast<Uint8*>(buf), sizeof(buf));
        if (fwrite(buf, sizeof(buf), 1, _sk.sound) != 1) Log_Printf("StepKeys: Cannot write the sound.\n");
        fflush(_sk.sound);
    }
    StepKeys_Advance();
}
