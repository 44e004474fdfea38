/*
 * Keeps a count of hints for each level in memory and mirrors it to a small text file.
 * HintCounts_Load fills the array and remembers the file's name; HintCounts_Used raises one count
 * and rewrites the whole file from the array. Load therefore has to come first, or the first hint
 * taken would replace the stored counts with the empty array.
 */
#include "HintCounts.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Log.h"
#include "Platform.h"
#include "Records.h"
#include "SafeFile.h"

static constexpr size_t HINTCOUNTS_MAX_FILE = 64 << 10;

static char _fname[512] = "hints.txt";
static int _hints[RECORDS_MAX_LEVELS];

// One line "<level> <hints>", both in range, nothing after them.
static int HintCounts_ParseLine(const char* line, int* level, int* hints) {
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so an old value would reject
    // a good line.
    errno = 0;
    long l = strtol(line, &end, 10);
    if (end == line || errno || l < 0 || l >= RECORDS_MAX_LEVELS) return 0;
    const char* at = end;
    long h = strtol(at, &end, 10);
    if (end == at || errno || h < 0 || h > INT_MAX) return 0;
    while (*end == ' ' || *end == '\t' || *end == '\r') end++;
    // "3 7" passes, while "3 7 x" stops at the x. The outputs are set only after every check, so a
    // bad line leaves them untouched.
    if (*end) return 0;
    *level = static_cast<int>(l);
    *hints = static_cast<int>(h);
    return 1;
}

void HintCounts_Load(const char* fname) {
    snprintf(_fname, sizeof(_fname), "%s", fname);
    // Cleared before reading, so a missing or unreadable file leaves all counts at 0.
    memset(_hints, 0, sizeof(_hints));
    size_t size = 0;
    SafeFileError err;
    char why[512];
    unsigned char* buf = SafeFile_ReadAll(fname, HINTCOUNTS_MAX_FILE, &size, &err, why, sizeof(why));
    if (!buf) {
        if (err != SafeFile_Missing) Log_Printf("HintCounts_Load: %s; the hint counts start from 0.\n", why);
        return;
    }
    std::string text(reinterpret_cast<const char*>(buf), size);
    free(buf);
    size_t at = 0;
    for (int n = 1; at < text.size(); n++) {
        size_t eol = text.find('\n', at);
        // The last line may lack its newline.
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        int level = 0, hints = 0;
        if (line.empty() || line[0] == '#' || line == "\r") continue;
        // A zero byte would end c_str() early and hide whatever follows it from the parser. When a
        // level appears twice, the later line wins.
        if (line.find('\0') == std::string::npos && HintCounts_ParseLine(line.c_str(), &level, &hints)) {
            _hints[level] = hints;
        } else {
            Log_Printf("HintCounts_Load: %s:%d: not \"<level> <hints>\"; the line is dropped.\n", fname, n);
        }
    }
}

static void HintCounts_Save() {
    // A line needs at most 22 characters, two numbers of up to ten digits, a space and a newline,
    // so 32 a level is enough; the 128 holds the heading.
    static char text[RECORDS_MAX_LEVELS * 32 + 128];
    int len = snprintf(text, sizeof(text), "# Umbra's hints taken: <level> <hints>\n");
    for (int l = 0; l < RECORDS_MAX_LEVELS; l++) {
        // Levels at 0 are left out; Load gives them 0 again.
        if (_hints[l]) len += snprintf(text + len, sizeof(text) - len, "%d %d\n", l, _hints[l]);
    }
    // On failure the counts stay in memory, and the next hint tries to write them all again.
    if (!SafeFile_Replace(_fname, text, len)) {
        Log_Printf("HintCounts_Save: Cannot write %s; the hint counts are not kept.\n", _fname);
        return;
    }
    Platform_Saved(_fname);
}

void HintCounts_Used(int level) {
    if (level < 0 || level >= RECORDS_MAX_LEVELS) return;
    // Stops at INT_MAX, since going past it would overflow.
    if (_hints[level] < INT_MAX) _hints[level]++;
    HintCounts_Save();
}

int HintCounts_Of(int level) { return level >= 0 && level < RECORDS_MAX_LEVELS ? _hints[level] : 0; }
