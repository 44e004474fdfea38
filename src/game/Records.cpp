#include "Records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "Platform.h"
#include "SafeFile.h"

struct RecordsLevel {
    int reached, done, best, deaths;
};

static RecordsLevel _levels[RECORDS_MAX_LEVELS];
static char _fname[512] = "progress.txt";
static int _level = -1;  // the level being played, -1 before one is entered
static int _steps = 0;   // its time so far

static constexpr size_t RECORDS_MAX_FILE = 64 << 10;

static int Records_Valid(int level) { return level >= 0 && level < RECORDS_MAX_LEVELS; }

// ---- the file ----

static void Records_Rebuild(int saved_level) {
    memset(_levels, 0, sizeof(_levels));
    if (saved_level >= RECORDS_MAX_LEVELS) saved_level = RECORDS_MAX_LEVELS - 1;
    for (int l = 0; l < saved_level; l++) _levels[l].reached = _levels[l].done = 1;
    _levels[saved_level < 0 ? 0 : saved_level].reached = 1;
}

// Parses the file's text; 0 with `why` at the first line that is not a level's record.
static int Records_Parse(char* text, char* why, size_t whysize) {
    memset(_levels, 0, sizeof(_levels));
    int lineno = 0;
    for (char* line = strtok(text, "\n"); line; line = strtok(nullptr, "\n")) {
        lineno++;
        if (line[0] == '#' || line[0] == '\r') continue;
        int level, reached, done, best, deaths;
        char extra;
        int n = sscanf(line, "%d %d %d %d %d %c", &level, &reached, &done, &best, &deaths, &extra);
        if (n != 5 || !Records_Valid(level) || (reached | done) & ~1 || best < 0 || deaths < 0) {
            snprintf(why, whysize, "line %d is not \"<level> <reached> <completed> <best> <deaths>\"",
                     lineno);
            return 0;
        }
        _levels[level] = {reached, done, best, deaths};
    }
    _levels[0].reached = 1;
    return 1;
}

void Records_Load(const char* fname, int saved_level) {
    snprintf(_fname, sizeof(_fname), "%s", fname);
    _level = -1;
    _steps = 0;
    SafeFileError err;
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(fname, RECORDS_MAX_FILE, &size, &err, why, sizeof(why));
    if (buf) {
        char* text = static_cast<char*>(realloc(buf, size + 1));
        if (text) {
            text[size] = '\0';
            int ok = strlen(text) == size && Records_Parse(text, why, sizeof(why));
            if (strlen(text) != size) snprintf(why, sizeof(why), "it holds a zero byte");
            free(text);
            if (ok) {
                // A save from before the records, or further on than they are: what it reached counts.
                for (int l = 0; l <= saved_level && l < RECORDS_MAX_LEVELS; l++) _levels[l].reached = 1;
                return;
            }
        } else {
            free(buf);
            snprintf(why, sizeof(why), "no memory to read it");
        }
        Log_Printf("Records_Load: %s is damaged (%s); rebuilt from game.save.\n", fname, why);
    } else if (err == SafeFile_Missing) {
        Log_Printf("Records_Load: %s is missing; rebuilt from game.save.\n", fname);
    } else {
        Log_Printf("Records_Load: %s; rebuilt from game.save.\n", why);
    }
    Records_Rebuild(saved_level);
    Records_Save();
}

int Records_Save() {
    static char text[RECORDS_MAX_LEVELS * 64 + 256];
    int len = snprintf(text, sizeof(text),
                       "# Umbra's records: <level> <reached> <completed> <best time in steps, 60 a second>"
                       " <deaths>\n");
    for (int l = 0; l < RECORDS_MAX_LEVELS; l++) {
        const RecordsLevel& r = _levels[l];
        if (!r.reached && !r.done && !r.deaths) continue;
        len += snprintf(text + len, sizeof(text) - len, "%d %d %d %d %d\n", l, r.reached, r.done, r.best,
                        r.deaths);
    }
    if (!SafeFile_Replace(_fname, text, len)) {
        Log_Printf("Records_Save: Cannot write %s; the records are not kept.\n", _fname);
        return 0;
    }
    Platform_Saved(_fname);
    return 1;
}

// ---- play ----

void Records_EnterLevel(int level) {
    _level = Records_Valid(level) ? level : -1;
    _steps = 0;
    if (_level < 0 || _levels[_level].reached) return;
    _levels[_level].reached = 1;
    Records_Save();
}

void Records_ContinueLevel(int level) {
    if (level != _level) Records_EnterLevel(level);
}

void Records_Step() {
    if (_level >= 0 && _steps < 0x7FFFFFFF) _steps++;
}

// Deaths reach the disk with the next level reached or completed, or on the way out.
void Records_Died() {
    if (_level >= 0) _levels[_level].deaths++;
}

int Records_Completed() {
    if (_level < 0) return 0;
    RecordsLevel& r = _levels[_level];
    r.done = 1;
    if (!r.best || _steps < r.best) r.best = _steps;
    int next = _level + 1;
    if (Records_Valid(next)) _levels[next].reached = 1;
    Records_Save();
    _level = -1;
    return 1;
}

// ---- queries ----

int Records_Reached(int level) { return Records_Valid(level) && _levels[level].reached; }
int Records_Done(int level) { return Records_Valid(level) && _levels[level].done; }
int Records_Best(int level) { return Records_Valid(level) ? _levels[level].best : 0; }
int Records_Deaths(int level) { return Records_Valid(level) ? _levels[level].deaths : 0; }

int Records_Furthest() {
    int furthest = 0;
    for (int l = 0; l < RECORDS_MAX_LEVELS; l++) {
        if (_levels[l].reached) furthest = l;
    }
    return furthest;
}

void Records_Totals(long* steps, long* deaths) {
    *steps = *deaths = 0;
    for (int l = 0; l < RECORDS_MAX_LEVELS; l++) {
        if (_levels[l].done) *steps += _levels[l].best;
        *deaths += _levels[l].deaths;
    }
}

int Records_LevelSteps() { return _steps; }

void Records_FormatTime(long steps, char* out, int size) {
    long tenths = steps / 6;  // 60 steps a second
    snprintf(out, size, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
}
