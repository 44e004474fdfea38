#include "Settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Audio.h"
#include "Draw.h"
#include "Log.h"
#include "Platform.h"
#include "SafeFile.h"

static constexpr int SETTINGS_MAX_LINES = 256;
static constexpr int SETTINGS_LINE = 256;
static constexpr size_t SETTINGS_MAX_FILE = SETTINGS_MAX_LINES * SETTINGS_LINE;
static constexpr int SETTINGS_KEY_TEXT = 128;

struct SettingsInt {
    const char* name;
    int value, def, min, max;
};

struct SettingsKey {
    const char* name;
    InputKey key;
    char text[SETTINGS_KEY_TEXT];  // as the file gave it, until Settings_Apply reads the names
    int pending;
};

static SettingsInt _ints[] = {{"volume", 100, 100, 0, 100},
                              {"music_volume", 100, 100, 0, 100},
                              {"scale", 0, 0, 0, 8},
                              {"fullscreen", 0, 0, 0, 1},
                              {"vsync", 0, 0, 0, 1}};
static SettingsKey _keys[] = {
    {"key_up", InputKey_Up, "", 0},           {"key_down", InputKey_Down, "", 0},
    {"key_left", InputKey_Left, "", 0},       {"key_right", InputKey_Right, "", 0},
    {"key_jump", InputKey_Jump, "", 0},       {"key_continue", InputKey_Continue, "", 0},
    {"key_restart", InputKey_Restart, "", 0}, {"key_rewind", InputKey_Rewind, "", 0},
    {"key_mute", InputKey_Mute, "", 0},       {"key_pause", InputKey_Pause, "", 0}};
static constexpr int SETTINGS_INTS = sizeof(_ints) / sizeof(_ints[0]);
static constexpr int SETTINGS_KEYS = sizeof(_keys) / sizeof(_keys[0]);
static const char* const _names[] = {"volume",       "music_volume", "scale",      "fullscreen", "vsync",
                                     "key_up",       "key_down",     "key_left",   "key_right",  "key_jump",
                                     "key_continue", "key_restart",  "key_rewind", "key_mute",   "key_pause"};
// The file's lines as read, written back with the known values replaced.
static char _lines[SETTINGS_MAX_LINES][SETTINGS_LINE];
static int _n_lines = 0;
static char _fname[512] = "settings.ini";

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

int Settings_SetInt(const char* name, int value) {
    SettingsInt* s = Settings_FindInt(name);
    if (!s) return -1;
    s->value = value < s->min ? s->min : value > s->max ? s->max : value;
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

// Cuts the blanks off both ends, in place.
static char* Settings_Trim(char* s) {
    while (isspace(static_cast<unsigned char>(*s))) s++;
    size_t n = strlen(s);
    while (n && isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = '\0';
    return s;
}

// Splits "name = value" in place; 0 for a blank line, a comment or a line without '='.
static int Settings_Split(char* line, char** name, char** value) {
    char* eq = strchr(line, '=');
    char* t = Settings_Trim(line);
    if (!*t || *t == '#' || !eq) return 0;
    *eq = '\0';
    *name = Settings_Trim(t);
    *value = Settings_Trim(eq + 1);
    return 1;
}

static void Settings_ReadInt(SettingsInt* s, const char* value, int lineno) {
    char* end = nullptr;
    long v = strtol(value, &end, 10);
    if (!*value || *end) {
        Log_Printf("Settings_Load: %s:%d: %s = \"%s\" is not a whole number; %d is used.\n", _fname, lineno,
                   s->name, value, s->value);
        return;
    }
    long kept = v < s->min ? s->min : v > s->max ? s->max : v;
    if (kept != v) {
        Log_Printf("Settings_Load: %s:%d: %s = %s is outside %d to %d; %ld is used.\n", _fname, lineno,
                   s->name, value, s->min, s->max, kept);
    }
    s->value = static_cast<int>(kept);
}

// Appends `word` to the one line of unknown names.
static void Settings_Note(char* list, size_t size, const char* word) {
    size_t n = strlen(list);
    snprintf(list + n, size - n, "%s%s", n ? ", " : "", word);
}

static int Settings_Read(const char* fname, int quiet) {
    snprintf(_fname, sizeof(_fname), "%s", fname);
    _n_lines = 0;
    SafeFileError err;
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(fname, SETTINGS_MAX_FILE, &size, &err, why, sizeof(why));
    if (!buf) {
        if (err == SafeFile_Missing) return 1;
        Log_Printf("Settings_Load: %s; the default settings are used.\n", why);
        return 0;
    }
    char unknown[SETTINGS_LINE] = "";
    const char* p = reinterpret_cast<const char*>(buf);
    const char* end = p + size;
    for (int lineno = 1; p < end && _n_lines < SETTINGS_MAX_LINES; lineno++) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', end - p));
        size_t len = (nl ? nl : end) - p;
        char* line = _lines[_n_lines++];
        snprintf(line, SETTINGS_LINE, "%.*s", static_cast<int>(len), p);
        size_t n = strlen(line);
        if (n && line[n - 1] == '\r') line[n - 1] = '\0';
        p = nl ? nl + 1 : end;
        char copy[SETTINGS_LINE], *name, *value;
        memcpy(copy, line, SETTINGS_LINE);
        if (!Settings_Split(copy, &name, &value)) {
            const char* t = Settings_Trim(copy);
            if (*t && *t != '#') Settings_Note(unknown, sizeof(unknown), t);
            continue;
        }
        if (SettingsInt* s = Settings_FindInt(name)) {
            Settings_ReadInt(s, value, lineno);
        } else if (SettingsKey* k = Settings_FindKey(name)) {
            snprintf(k->text, sizeof(k->text), "%s", value);
            k->pending = 1;
        } else {
            Settings_Note(unknown, sizeof(unknown), name);
        }
    }
    free(buf);
    if (*unknown && !quiet) Log_Printf("Settings_Load: %s: unknown, kept as written: %s.\n", _fname, unknown);
    return 1;
}

int Settings_Load(const char* fname) { return Settings_Read(fname, 0); }

// ---- applying ----

void Settings_ApplyBeforeWindow() {
    char factor[16];
    // setenv without overwriting: a variable the player set wins over the file.
    if (Settings_Int("scale") > 0) {
        snprintf(factor, sizeof(factor), "%d", Settings_Int("scale"));
        setenv("SDL12COMPAT_WINDOW_SCALING", factor, 0);
    }
    if (Settings_Int("vsync") == 1) setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
}

// Binds a key from the file's comma-separated names; names SDL does not know are reported.
static void Settings_ReadKey(SettingsKey* k) {
    int syms[INPUT_MAX_BINDING], n = 0;
    char text[SETTINGS_KEY_TEXT], bad[SETTINGS_LINE] = "";
    snprintf(text, sizeof(text), "%s", k->text);
    for (char* tok = strtok(text, ","); tok; tok = strtok(nullptr, ",")) {
        char* name = Settings_Trim(tok);
        if (!*name) continue;
        int sym = Input_KeyByName(name);
        if (!sym) {
            Settings_Note(bad, sizeof(bad), name);
        } else if (n < INPUT_MAX_BINDING) {
            syms[n++] = sym;
        }
    }
    if (*bad) Log_Printf("Settings_Apply: %s: no key is called %s.\n", k->name, bad);
    if (!n) Log_Printf("Settings_Apply: %s keeps its default keys.\n", k->name);
    Input_SetBinding(k->key, syms, n);
    k->pending = 0;
}

void Settings_Apply() {
    Audio_SetVolume(Settings_Int("volume"));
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

void Settings_BindKey(InputKey key, int sym) { Input_SetBinding(key, &sym, 1); }

void Settings_ResetKey(InputKey key) { Input_SetBinding(key, nullptr, 0); }

// ---- writing ----

// The value of a known name as it is now.
static void Settings_Value(const char* name, char* out, int size) {
    if (SettingsInt* s = Settings_FindInt(name)) {
        snprintf(out, size, "%d", s->value);
    } else if (SettingsKey* k = Settings_FindKey(name)) {
        if (k->pending) {
            snprintf(out, size, "%s", k->text);
        } else {
            Settings_KeyText(k->key, out, size);
        }
    }
}

static void Settings_Put(char* text, size_t size, size_t* len, const char* line) {
    int n = snprintf(text + *len, size - *len, "%s\n", line);
    if (n > 0) *len += static_cast<size_t>(n) < size - *len ? static_cast<size_t>(n) : size - *len - 1;
}

int Settings_Save() {
    static char text[SETTINGS_MAX_FILE + 4096];
    size_t len = 0;
    int n_names = 0, written[32] = {0};
    const char* const* names = Settings_Names(&n_names);
    if (!_n_lines)
        Settings_Put(text, sizeof(text), &len, "# Umbra's settings: name = value. See the README.");
    for (int i = 0; i < _n_lines; i++) {
        char copy[SETTINGS_LINE], *name, *value, line[SETTINGS_LINE + 64];
        memcpy(copy, _lines[i], SETTINGS_LINE);
        int known = -1;
        if (Settings_Split(copy, &name, &value)) {
            for (int k = 0; k < n_names; k++) {
                if (strcmp(names[k], name) == 0) known = k;
            }
        }
        if (known < 0 || written[known]) {
            Settings_Put(text, sizeof(text), &len, _lines[i]);
            continue;
        }
        char v[SETTINGS_KEY_TEXT];
        Settings_Value(name, v, sizeof(v));
        snprintf(line, sizeof(line), "%s = %s", name, v);
        Settings_Put(text, sizeof(text), &len, line);
        written[known] = 1;
    }
    for (int k = 0; k < n_names; k++) {
        if (written[k]) continue;
        char v[SETTINGS_KEY_TEXT], line[SETTINGS_LINE];
        Settings_Value(names[k], v, sizeof(v));
        snprintf(line, sizeof(line), "%s = %s", names[k], v);
        Settings_Put(text, sizeof(text), &len, line);
    }
    if (!SafeFile_Replace(_fname, text, len)) {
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
