#include "Records.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Log.h"
#include "Platform.h"
#include "SafeFile.h"

struct RecordsLevel {
    int reached, done, best, deaths;
    int slow, slow_speed;  // the best time at a slower game speed, and that speed; 0 for none
};

static RecordsLevel _levels[RECORDS_MAX_LEVELS];
static char _fname[512] = "progress.txt";
static int _level = -1;     // the level being played, -1 before one is entered
static int _keep_file = 0;  // a file that is no records and could not be moved aside: never written over
static int _steps = 0;      // its time so far
static int _speed = 100;    // the slowest game speed it was played at since it was entered

static constexpr size_t RECORDS_MAX_FILE = 64 << 10;

static int Records_Valid(int level) { return level >= 0 && level < RECORDS_MAX_LEVELS; }

// ---- the file ----

// One number of a record in [lo, hi]; 0 with *why naming the field when it is not one or does not fit.
static int Records_Field(const char** p, const char* what, long lo, long hi, long* out, std::string* why) {
    while (**p == ' ' || **p == '\t') (*p)++;
    const char* start = *p;
    while ((**p >= '0' && **p <= '9') || (*p == start && **p == '-')) (*p)++;
    std::string word(start, static_cast<size_t>(*p - start));
    if (word.empty() || word == "-" || (**p && **p != ' ' && **p != '\t' && **p != '\r')) {
        *why = std::string("the ") + what + " is not a number";
        return 0;
    }
    errno = 0;
    long v = strtol(word.c_str(), nullptr, 10);
    if (errno == ERANGE || v < lo || v > hi) {
        *why = std::string("the ") + what + " " + word.substr(0, 24) + " is not " +
               (hi == 1 ? "0 or 1" : "from " + std::to_string(lo) + " to " + std::to_string(hi));
        return 0;
    }
    *out = v;
    return 1;
}

// One line of the file: 1 for a record (into *r, its level into *level), -1 for a comment or a blank
// line, 0 with *why for anything else.
static int Records_Line(const std::string& line, int* level, RecordsLevel* r, std::string* why) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return -1;
    if (line.find('\0') != std::string::npos) {
        *why = "it holds a zero byte";
        return 0;
    }
    const char* p = line.c_str();
    long v[7] = {0, 0, 0, 0, 0, 0, 0};
    if (!Records_Field(&p, "level", 0, RECORDS_MAX_LEVELS - 1, &v[0], why) ||
        !Records_Field(&p, "reached mark", 0, 1, &v[1], why) ||
        !Records_Field(&p, "completed mark", 0, 1, &v[2], why) ||
        !Records_Field(&p, "best time", 0, 0x7FFFFFFF, &v[3], why) ||
        !Records_Field(&p, "death count", 0, 0x7FFFFFFF, &v[4], why))
        return 0;
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    // Two more for a record made at a slower game speed: its time and that speed, below 100.
    if (*p && (!Records_Field(&p, "slower time", 1, 0x7FFFFFFF, &v[5], why) ||
               !Records_Field(&p, "slower speed", 1, 99, &v[6], why)))
        return 0;
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    if (*p) {
        *why = "it holds more than seven numbers";
        return 0;
    }
    *level = static_cast<int>(v[0]);
    *r = {static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]),
          static_cast<int>(v[4]), static_cast<int>(v[5]), static_cast<int>(v[6])};
    return 1;
}

// Reads the records of the text; the lines that are none are left out and listed in *bad, each after
// a comment with its number and why. The number of such lines.
static int Records_Parse(const std::string& text, std::string* bad, std::string* first_why) {
    memset(_levels, 0, sizeof(_levels));
    int lineno = 0, n_bad = 0;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at), why;
        at = nl + 1;
        lineno++;
        int level = 0;
        RecordsLevel r;
        int got = Records_Line(line, &level, &r, &why);
        if (got > 0) _levels[level] = r;
        if (got != 0) continue;
        if (!n_bad++) *first_why = std::to_string(lineno) + ": " + why;
        *bad += "# " + std::string(_fname) + ":" + std::to_string(lineno) + ": " + why + "\n" + line + "\n";
    }
    return n_bad;
}

// A level the save is past or at has been reached, and one before it completed when the record that
// said so was lost (`lost`) or is missing from an older file.
static void Records_FromSave(int saved_level, int lost) {
    if (saved_level >= RECORDS_MAX_LEVELS) saved_level = RECORDS_MAX_LEVELS - 1;
    for (int l = 0; l <= saved_level; l++) {
        RecordsLevel& r = _levels[l];
        if (lost && l < saved_level && !r.reached && !r.done) r.done = 1;
        r.reached = 1;
    }
    _levels[0].reached = 1;
}

// The bad lines appended to progress.txt.bad; 0 when they could not be kept.
static int Records_KeepAside(const std::string& bad) {
    std::string path = std::string(_fname) + ".bad";
    std::string old;
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path.c_str(), RECORDS_MAX_FILE, &size, nullptr, nullptr, 0);
    if (buf) old.assign(reinterpret_cast<char*>(buf), size), free(buf);
    std::string all = old + bad;
    return SafeFile_Replace(path.c_str(), all.data(), all.size());
}

void Records_Load(const char* fname, int saved_level) {
    snprintf(_fname, sizeof(_fname), "%s", fname);
    _keep_file = 0;
    _level = -1;
    _steps = 0;
    SafeFileError err;
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(fname, RECORDS_MAX_FILE, &size, &err, why, sizeof(why));
    if (buf) {
        std::string text(reinterpret_cast<const char*>(buf), size), bad, first;
        free(buf);
        int n_bad = Records_Parse(text, &bad, &first);
        Records_FromSave(saved_level, n_bad > 0);
        if (!n_bad) return;
        int kept = Records_KeepAside(bad);
        std::string others = n_bad > 1 ? " (and " + std::to_string(n_bad - 1) + " more lines)" : "";
        std::string aside = kept ? "kept in " + std::string(fname) + ".bad with the reason"
                                 : "left in the file, as " + std::string(fname) + ".bad cannot be written";
        Log_Printf("Records_Load: %s:%s%s; not a record: %s; every other record is kept.\n", fname,
                   first.c_str(), others.c_str(), aside.c_str());
        if (kept) Records_Save();
        return;
    }
    if (err == SafeFile_Missing) {
        Log_Printf("Records_Load: %s is missing; rebuilt from game.save.\n", fname);
    } else {
        // Too large to be records, or no file at all: moved aside whole, not written over.
        std::string bad = std::string(fname) + ".bad";
        int aside = rename(fname, bad.c_str()) == 0;
        Log_Printf("Records_Load: %s; %s, rebuilt from game.save.\n", why,
                   aside ? ("kept as " + bad).c_str() : "left as it is and not written over");
        if (!aside) {
            memset(_levels, 0, sizeof(_levels));
            Records_FromSave(saved_level < 0 ? 0 : saved_level, 1);
            _keep_file = 1;
            return;
        }
    }
    memset(_levels, 0, sizeof(_levels));
    Records_FromSave(saved_level < 0 ? 0 : saved_level, 1);
    Records_Save();
}

int Records_Save() {
    if (_keep_file) return 0;
    static char text[RECORDS_MAX_LEVELS * 64 + 256];
    int len = snprintf(text, sizeof(text),
                       "# Umbra's records: <level> <reached> <completed> <best time in steps, 60 a second>"
                       " <deaths>\n");
    for (int l = 0; l < RECORDS_MAX_LEVELS; l++) {
        const RecordsLevel& r = _levels[l];
        if (!r.reached && !r.done && !r.deaths) continue;
        len += snprintf(text + len, sizeof(text) - len, "%d %d %d %d %d", l, r.reached, r.done, r.best,
                        r.deaths);
        if (r.slow) len += snprintf(text + len, sizeof(text) - len, " %d %d", r.slow, r.slow_speed);
        len += snprintf(text + len, sizeof(text) - len, "\n");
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
    _speed = 100;
    if (_level < 0 || _levels[_level].reached) return;
    _levels[_level].reached = 1;
    Records_Save();
}

void Records_ContinueLevel(int level) {
    if (level != _level) Records_EnterLevel(level);
}

void Records_PlayedAt(int speed) {
    if (speed < _speed) _speed = speed;
}

void Records_Step() {
    // Stops at the largest int instead of overflowing.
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
    if (_speed < 100 && (!r.slow || _steps < r.slow)) {
        r.slow = _steps > 0 ? _steps : 1;
        r.slow_speed = _speed;
    }
    if (_speed >= 100 && (!r.best || _steps < r.best)) r.best = _steps;
    int next = _level + 1;
    if (Records_Valid(next)) _levels[next].reached = 1;
    Records_Save();
    _level = -1;
    return 1;
}

// ---- queries ----

int Records_LevelSpeed() { return _speed; }

int Records_Reached(int level) { return Records_Valid(level) && _levels[level].reached; }
int Records_Done(int level) { return Records_Valid(level) && _levels[level].done; }
int Records_Best(int level) { return Records_Valid(level) ? _levels[level].best : 0; }
int Records_Deaths(int level) { return Records_Valid(level) ? _levels[level].deaths : 0; }
int Records_SlowBest(int level, int* speed) {
    if (speed) *speed = Records_Valid(level) ? _levels[level].slow_speed : 0;
    return Records_Valid(level) ? _levels[level].slow : 0;
}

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
        // A completed level that was rebuilt has best 0 and adds no time. Deaths count for
        // unfinished levels too.
        if (_levels[l].done) *steps += _levels[l].best;
        *deaths += _levels[l].deaths;
    }
}

int Records_LevelSteps() { return _steps; }

void Records_FormatTime(long steps, char* out, int size) {
    // Rounds down to tenths: 3918 steps give 653, shown as 653 / 600 = 1 minute, 65 % 60 = 05
    // seconds and 3 tenths, "1:05.3".
    long tenths = steps / 6;  // 60 steps a second
    snprintf(out, size, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
}
