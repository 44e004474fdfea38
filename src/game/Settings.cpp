#include "Settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Audio.h"
#include "Draw.h"
#include "Log.h"
#include "Platform.h"
#include "SafeFile.h"
#include "Text.h"

// Read up to here; a larger file is moved aside whole and its first lines kept.
static constexpr size_t SETTINGS_MAX_FILE = 1 << 20;

struct SettingsInt {
    const char* name;
    int value, def, min, max;
    int step;                  // the values lie this far apart from min (0: every whole number)
    const char* const* words;  // a value written as a word, words[value - min]; null for a number
};

static const char* const _palettes[] = {"normal", "clear", "contrast"};

struct SettingsKey {
    const char* name;
    InputKey key;
    std::string text;  // as the file gave it, until Settings_Apply reads the names
    // 1 while text holds names not bound yet; Settings_Save then writes that text instead of the
    // binding in force.
    int pending;
};

static SettingsInt _ints[] = {
    {"volume", 100, 100, 0, 100, 0, nullptr}, {"music_volume", 100, 100, 0, 100, 0, nullptr},
    {"scale", 0, 0, 0, 8, 0, nullptr},        {"fullscreen", 0, 0, 0, 1, 0, nullptr},
    {"vsync", 0, 0, 0, 1, 0, nullptr},        {"text_scale", 1, 1, 1, TEXT_MAX_SCALE, 0, nullptr},
    {"palette", 0, 0, 0, 2, 0, _palettes},    {"game_speed", 100, 100, 50, 100, 10, nullptr}};
static SettingsKey _keys[] = {
    {"key_up", InputKey_Up, "", 0},           {"key_down", InputKey_Down, "", 0},
    {"key_left", InputKey_Left, "", 0},       {"key_right", InputKey_Right, "", 0},
    {"key_jump", InputKey_Jump, "", 0},       {"key_continue", InputKey_Continue, "", 0},
    {"key_restart", InputKey_Restart, "", 0}, {"key_rewind", InputKey_Rewind, "", 0},
    {"key_mute", InputKey_Mute, "", 0},       {"key_pause", InputKey_Pause, "", 0}};
static constexpr int SETTINGS_INTS = sizeof(_ints) / sizeof(_ints[0]);
static constexpr int SETTINGS_KEYS = sizeof(_keys) / sizeof(_keys[0]);
static const char* const _names[] = {
    "volume",   "music_volume", "scale",       "fullscreen", "vsync",    "text_scale",
    "palette",  "game_speed",   "key_up",      "key_down",   "key_left", "key_right",
    "key_jump", "key_continue", "key_restart", "key_rewind", "key_mute", "key_pause"};
// The file's lines as read, written back with the known values replaced, each on its last line.
static std::vector<std::string> _lines;
static char _fname[512] = "settings.ini";
static int _keep_file = 0;  // too large and could not be moved aside: never written over
// The level server's address: no screen shows it, so its line is written back as the file gave it.
static std::string _levels_server;
// The language's code ("de"), or empty for the environment's; written back as the file gave it.
static std::string _language;

// ---- lookups ----

static SettingsInt* Settings_FindInt(const char* name) {
    for (int i = 0; i < SETTINGS_INTS; i++) {
        if (strcmp(_ints[i].name, name) == 0) return &_ints[i];
    }
    return nullptr;
}

static SettingsKey* Settings_FindKey(const char* name) {
    for (int i = 0; i < SETTINGS_KEYS; i++) {
        if (strcmp(_keys[i].name, name) == 0) return &_keys[i];
    }
    return nullptr;
}

int Settings_Int(const char* name) {
    SettingsInt* s = Settings_FindInt(name);
    return s ? s->value : -1;
}

const char* Settings_Text(const char* name) {
    SettingsInt* s = Settings_FindInt(name);
    if (s && s->words) return s->words[s->value - s->min];
    if (strcmp(name, "language") == 0) return _language.c_str();
    return strcmp(name, "levels_server") == 0 ? _levels_server.c_str() : "";
}

int Settings_SetInt(const char* name, int value) {
    SettingsInt* s = Settings_FindInt(name);
    if (!s) return -1;
    s->value = value < s->min ? s->min : value > s->max ? s->max : value;
    if (s->step > 1) s->value = s->min + (s->value - s->min) / s->step * s->step;
    return s->value;
}

int Settings_Range(const char* name, int* min, int* max) {
    SettingsInt* s = Settings_FindInt(name);
    if (!s) return 0;
    *min = s->min;
    *max = s->max;
    return 1;
}

InputKey Settings_KeyOf(const char* name) {
    SettingsKey* k = Settings_FindKey(name);
    return k ? k->key : InputKey_Max;
}

const char* const* Settings_Names(int* n) {
    *n = static_cast<int>(sizeof(_names) / sizeof(_names[0]));
    return _names;
}

// ---- reading ----

// The text without the blanks at its ends.
static std::string Settings_Trim(const std::string& t) {
    size_t a = t.find_first_not_of(" \t\r\v\f"), b = t.find_last_not_of(" \t\r\v\f");
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

// Splits "name = value"; 0 for a blank line, a comment or a line without '='.
static int Settings_Split(const std::string& line, std::string* name, std::string* value) {
    size_t first = line.find_first_not_of(" \t\r\v\f");
    size_t eq = line.find('=');
    if (first == std::string::npos || line[first] == '#' || eq == std::string::npos) return 0;
    *name = Settings_Trim(line.substr(0, eq));
    *value = Settings_Trim(line.substr(eq + 1));
    return 1;
}

// A word's setting: one of its words, or the line is reported and the value kept.
static void Settings_ReadWord(SettingsInt* s, const std::string& value, int lineno) {
    std::string all;
    for (int v = s->min; v <= s->max; v++) {
        if (value == s->words[v - s->min]) {
            s->value = v;
            return;
        }
        all += std::string(v > s->min ? ", " : "") + s->words[v - s->min];
    }
    Log_Printf("Settings_Load: %s:%d: %s = \"%.60s\" is none of %s; %s is used.\n", _fname, lineno, s->name,
               value.c_str(), all.c_str(), s->words[s->value - s->min]);
}

static void Settings_ReadInt(SettingsInt* s, const std::string& value, int lineno) {
    if (s->words) {
        Settings_ReadWord(s, value, lineno);
        return;
    }
    char* end = nullptr;
    errno = 0;
    long v = strtol(value.c_str(), &end, 10);
    if (value.empty() || *end || errno == ERANGE) {
        Log_Printf("Settings_Load: %s:%d: %s = \"%.60s\" is not a whole number; %d is used.\n", _fname,
                   lineno, s->name, value.c_str(), s->value);
        return;
    }
    long kept = v < s->min ? s->min : v > s->max ? s->max : v;
    if (kept != v) {
        Log_Printf("Settings_Load: %s:%d: %s = %s is outside %d to %d; %ld is used.\n", _fname, lineno,
                   s->name, value.c_str(), s->min, s->max, kept);
    }
    if (s->step > 1 && (kept - s->min) % s->step) {
        long down = s->min + (kept - s->min) / s->step * s->step;
        Log_Printf("Settings_Load: %s:%d: %s goes in steps of %d from %d; %ld is used.\n", _fname, lineno,
                   s->name, s->step, s->min, down);
        kept = down;
    }
    s->value = static_cast<int>(kept);
}

// Appends `word` to a one-line list, up to a length a line can show.
static void Settings_Note(std::string* list, const std::string& word) {
    if (list->size() > 200) return;
    *list += (list->empty() ? "" : ", ") + word.substr(0, 60);
    if (list->size() > 200) *list += ", ...";
}

// The whole file, or its first SETTINGS_MAX_FILE bytes cut after a line: 0 when it cannot be read.
static int Settings_ReadText(const char* fname, std::string* text, long* size, int* missing) {
    SafeFileError err;
    char why[512];
    *missing = 0;
    FILE* f = SafeFile_Open(fname, &err, why, sizeof(why));
    if (!f) {
        *missing = err == SafeFile_Missing;
        if (!*missing) Log_Printf("Settings_Load: %s; the default settings are used.\n", why);
        return 0;
    }
    struct stat st;
    *size = fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : 0;
    text->resize(SETTINGS_MAX_FILE + 1);
    text->resize(fread(&(*text)[0], 1, text->size(), f));
    fclose(f);
    if (text->size() > SETTINGS_MAX_FILE) {
        size_t cut = text->rfind('\n', SETTINGS_MAX_FILE - 1);
        text->resize(cut == std::string::npos ? 0 : cut + 1);
    }
    return 1;
}

// A file too large to read whole: moved aside, and its first lines written back in its place.
static void Settings_PutAside(long size, size_t read, int lines_read) {
    std::string bad = std::string(_fname) + ".bad";
    if (rename(_fname, bad.c_str()) != 0) {
        _keep_file = 1;
        Log_Printf(
            "Settings_Load: %s is %ld bytes; only the first %zu (%d lines) are read, and it cannot "
            "be moved aside, so the settings are not written over it.\n",
            _fname, size, read, lines_read);
        return;
    }
    Log_Printf(
        "Settings_Load: %s is %ld bytes; only the first %zu (%d lines) are read; the whole file is "
        "kept as %s.\n",
        _fname, size, read, lines_read, bad.c_str());
    int pending[SETTINGS_KEYS];
    for (int i = 0; i < SETTINGS_KEYS; i++) pending[i] = _keys[i].pending;
    Settings_Save();
    for (int i = 0; i < SETTINGS_KEYS; i++) _keys[i].pending = pending[i];  // not applied yet
}

static int Settings_Read(const char* fname, int quiet) {
    snprintf(_fname, sizeof(_fname), "%s", fname);
    _lines.clear();
    _keep_file = 0;
    _levels_server.clear();
    _language.clear();
    std::string text;
    long size = 0;
    int missing = 0;
    if (!Settings_ReadText(fname, &text, &size, &missing)) return missing;
    std::string unknown, twice;
    std::vector<int> last(SETTINGS_INTS + SETTINGS_KEYS, 0);
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        _lines.push_back(line);
        int lineno = static_cast<int>(_lines.size());
        std::string name, value;
        if (!Settings_Split(line, &name, &value)) {
            size_t first = line.find_first_not_of(" \t\r\v\f");
            if (first != std::string::npos && line[first] != '#') Settings_Note(&unknown, line.substr(first));
            continue;
        }
        int known = -1;
        if (SettingsInt* s = Settings_FindInt(name.c_str())) {
            Settings_ReadInt(s, value, lineno);
            known = static_cast<int>(s - _ints);
        } else if (SettingsKey* k = Settings_FindKey(name.c_str())) {
            k->text = value;
            k->pending = 1;
            known = SETTINGS_INTS + static_cast<int>(k - _keys);
        } else if (name == "levels_server") {
            _levels_server = value;
        } else if (name == "language") {
            _language = value;
        } else {
            Settings_Note(&unknown, name);
        }
        if (known < 0) continue;
        if (last[known])
            Settings_Note(&twice, name + " (lines " + std::to_string(last[known]) + " and " +
                                      std::to_string(lineno) + ")");
        last[known] = lineno;
    }
    if (quiet) return 1;
    if (!unknown.empty())
        Log_Printf("Settings_Load: %s: unknown, kept as written: %s.\n", _fname, unknown.c_str());
    if (!twice.empty())
        Log_Printf(
            "Settings_Load: %s sets a name twice: %s; the last line is used, and the settings screen "
            "writes that one.\n",
            _fname, twice.c_str());
    if (static_cast<unsigned long>(size) > text.size()) {
        Settings_PutAside(size, text.size(), static_cast<int>(_lines.size()));
    }
    return 1;
}

int Settings_Load(const char* fname) { return Settings_Read(fname, 0); }

// ---- applying ----

void Settings_ApplyBeforeWindow() {
    char factor[16];
    // setenv without overwriting: a variable the player set wins over the file.
    if (Settings_Int("scale") > 0) {
        // With scale at 0, automatic, nothing is set here; on Linux Platform_BeforeVideoMode then
        // picks a factor from the desktop's size, unless the variable already exists.
        snprintf(factor, sizeof(factor), "%d", Settings_Int("scale"));
        setenv("SDL12COMPAT_WINDOW_SCALING", factor, 0);
    }
    if (Settings_Int("vsync") == 1) setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
}

// The action that makes a pair with `key`, moving one way and the other, or InputKey_Max.
static InputKey Settings_Partner(InputKey key) {
    switch (key) {
        case InputKey_Up: return InputKey_Down;
        case InputKey_Down: return InputKey_Up;
        case InputKey_Left: return InputKey_Right;
        case InputKey_Right: return InputKey_Left;
        default: return InputKey_Max;
    }
}

// "Up" for key_up: the action as the settings screen names it.
static std::string Settings_NameOf(InputKey key) {
    for (const SettingsKey& k : _keys) {
        if (k.key != key) continue;
        std::string name = k.name + 4;
        name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
        return name;
    }
    return "?";
}

// 1 when `key` may have these keys: at least one, none of them its partner's (the two would cancel
// out and the player could not move that way); else *why says so.
static int Settings_BindingOk(InputKey key, const int* syms, int n, std::string* why) {
    if (n == 0) {
        *why = Settings_NameOf(key) + " would have no key";
        return 0;
    }
    InputKey partner = Settings_Partner(key);
    if (partner == InputKey_Max) return 1;
    int theirs[INPUT_MAX_BINDING];
    int m = Input_GetBinding(partner, theirs);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < m; j++) {
            if (syms[i] != theirs[j]) continue;
            *why = std::string(Input_KeyName(syms[i])) + " is " + Settings_NameOf(partner) + "'s key; " +
                   Settings_NameOf(key) + " and " + Settings_NameOf(partner) + " need keys of their own";
            return 0;
        }
    }
    return 1;
}

// Binds a key from the file's comma-separated names; names SDL does not know are reported.
static void Settings_ReadKey(SettingsKey* k) {
    int syms[INPUT_MAX_BINDING], n = 0;
    std::string bad;
    for (size_t at = 0; at <= k->text.size();) {
        size_t comma = k->text.find(',', at);
        if (comma == std::string::npos) comma = k->text.size();
        std::string name = Settings_Trim(k->text.substr(at, comma - at));
        at = comma + 1;
        if (name.empty()) continue;
        int sym = Input_KeyByName(name.c_str());
        if (!sym) {
            Settings_Note(&bad, name);
        } else if (n < INPUT_MAX_BINDING) {
            syms[n++] = sym;
        }
    }
    std::string why;
    if (!bad.empty()) Log_Printf("Settings_Apply: %s: no key is called %s.\n", k->name, bad.c_str());
    if (!n) {
        Log_Printf("Settings_Apply: %s keeps its default keys.\n", k->name);
    } else if (!Settings_BindingOk(k->key, syms, n, &why)) {
        Log_Printf("Settings_Apply: %s = %s: %s; it keeps its default keys.\n", k->name, k->text.c_str(),
                   why.c_str());
        n = 0;
    }
    Input_SetBinding(k->key, syms, n);
    k->pending = 0;
}

void Settings_Apply() {
    Audio_SetVolume(Settings_Int("volume"));
    Text_SetScale(Settings_Int("text_scale"));
    if (Settings_Int("fullscreen") == 1 && !Draw_IsFullscreen()) Draw_ToggleFullscreen();
    for (int i = 0; i < SETTINGS_KEYS; i++) {
        if (_keys[i].pending) Settings_ReadKey(&_keys[i]);
    }
}

void Settings_KeyText(InputKey key, char* out, int size) {
    int syms[INPUT_MAX_BINDING];
    int n = Input_GetBinding(key, syms);
    out[0] = '\0';
    for (int i = 0; i < n; i++) {
        int len = static_cast<int>(strlen(out));
        snprintf(out + len, size - len, "%s%s", i ? ", " : "", Input_KeyName(syms[i]));
    }
}

int Settings_BindKey(InputKey key, int sym, std::string* why) {
    std::string said;
    if (!Settings_BindingOk(key, &sym, 1, why ? why : &said)) return 0;
    Input_SetBinding(key, &sym, 1);
    return 1;
}

void Settings_ResetKey(InputKey key) { Input_SetBinding(key, nullptr, 0); }

// ---- writing ----

// The value of a known name as it is now.
static std::string Settings_Value(const char* name) {
    if (SettingsInt* s = Settings_FindInt(name))
        return s->words ? s->words[s->value - s->min] : std::to_string(s->value);
    SettingsKey* k = Settings_FindKey(name);
    if (!k) return "";
    if (k->pending) return k->text;
    char keys[256];
    Settings_KeyText(k->key, keys, sizeof(keys));
    return keys;
}

int Settings_Save() {
    if (_keep_file) {
        Log_Printf(
            "Settings_Save: %s was too large to read whole and stays as it is; the settings are not "
            "kept.\n",
            _fname);
        return 0;
    }
    int n_names = 0;
    const char* const* names = Settings_Names(&n_names);
    // Each known name is written on the line that is read last, so that it is the one in force.
    std::vector<int> last(static_cast<size_t>(n_names), -1);
    std::vector<int> of(_lines.size(), -1);
    for (size_t i = 0; i < _lines.size(); i++) {
        std::string name, value;
        if (!Settings_Split(_lines[i], &name, &value)) continue;
        for (int k = 0; k < n_names; k++) {
            if (name == names[k]) last[k] = static_cast<int>(i), of[i] = k;
        }
    }
    std::string text;
    if (_lines.empty()) text = "# Umbra's settings: name = value. See the README.\n";
    for (size_t i = 0; i < _lines.size(); i++) {
        int k = of[i];
        text += k >= 0 && last[k] == static_cast<int>(i)
                    ? std::string(names[k]) + " = " + Settings_Value(names[k])
                    : _lines[i];
        text += "\n";
    }
    for (int k = 0; k < n_names; k++) {
        if (last[k] < 0) text += std::string(names[k]) + " = " + Settings_Value(names[k]) + "\n";
    }
    if (!SafeFile_Replace(_fname, text.data(), text.size())) {
        Log_Printf("Settings_Save: Cannot write %s; the settings are not kept.\n", _fname);
        return 0;
    }
    Platform_Saved(_fname);
    // What was written is now what the file holds, so a second save keeps the same lines; the keys
    // in it are the ones in force.
    char fname[sizeof(_fname)];
    snprintf(fname, sizeof(fname), "%s", _fname);
    Settings_Read(fname, 1);
    for (int i = 0; i < SETTINGS_KEYS; i++) _keys[i].pending = 0;
    return 1;
}
