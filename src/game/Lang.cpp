/*
 * Translates the screens' texts, with the English text itself as the key. Lang_Init lets
 * Lang_Choose settle the language from the setting or the environment, reads that catalogue with
 * Lang_Parse, drops untranslated entries and sorts the rest; Lang_Text then finds a text by binary
 * search and falls back to the English it was given. Until Lang_Init has loaded a catalogue
 * everything stays English. Lang_ReadPo uses the same parser on tables of its own, so it doesn't
 * disturb the language in force.
 */
#include "Lang.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Log.h"

typedef std::vector<std::pair<std::string, std::string>> LangTable;

static const char* const _known[] = {"de", "es"};  // those with a catalogue in data/lang
static LangTable _table;                           // in force, sorted by the English
static std::string _code = "en";
static LangTable _read;  // Lang_ReadPo's last file
// Holds pointers into the strings of _read, so it is rebuilt after each parse. The next
// Lang_ReadPo invalidates what the last one returned.
static std::vector<LangEntry> _read_entries;

// ---- reading a .po file ----

// The text of a quoted line ("...") with its escapes undone; false when it is not one.
static bool Lang_Unquote(const char* p, std::string* out) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p++ != '"') return false;
    for (; *p && *p != '"'; p++) {
        if (*p != '\\') {
            *out += *p;
            continue;
        }
        p++;
        switch (*p) {
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            // A backslash at the very end: leaving here keeps the loop from stepping past the
            // terminator.
            case '\0': return false;
            default: *out += *p; break;  // \" and \\ stand for themselves
        }
    }
    // The loop also stops at the end of the line, so this tells a closed string from an open one.
    return *p == '"';
}

// Entries in the file's order; the header (empty msgid) and fuzzy entries are left out.
static int Lang_Parse(const char* path, LangTable* out) {
    // Returns 0 when the file can't be opened or has a malformed line. Reading goes on after such
    // a line, so one run logs them all.
    FILE* f = fopen(path, "rb");
    if (!f) {
        Log_Printf("Lang_Parse: Cannot open %s\n", path);
        return 0;
    }
    out->clear();
    // `into` is the string that quoted text is added to, which lets an id or a translation run
    // over several lines. While it is null such text is dropped.
    std::string id, str, *into = nullptr;
    bool fuzzy = false, in_entry = false, plural = false;
    auto finish = [&]() {
        // An entry with an empty translation is still kept here: Lang_Init removes it later, but
        // Lang_ReadPo passes it on.
        if (in_entry && !fuzzy && !id.empty() && !plural) out->emplace_back(id, str);
        id.clear(), str.clear(), into = nullptr, fuzzy = false, in_entry = false, plural = false;
    };
    char buf[4096];
    int line = 0, ok = 1;
    while (fgets(buf, sizeof(buf), f)) {
        line++;
        buf[strcspn(buf, "\r\n")] = '\0';
        const char* p = buf;
        if (*p == '#') {
            // The finished entry must be closed before the next test, because finish() clears the
            // fuzzy flag that this comment may be about to set for the entry below it.
            if (in_entry) finish();  // comments stand before the entry they belong to
            if (p[1] == ',' && strstr(p, "fuzzy")) fuzzy = true;
            continue;
        }
        if (strncmp(p, "msgid_plural ", 13) == 0) {
            plural = true;
            into = nullptr;
            continue;
        } else if (strncmp(p, "msgid ", 6) == 0) {
            // Only when an entry is open: finish() would otherwise wipe the fuzzy flag just read
            // from the comment above this msgid.
            if (in_entry) finish();
            in_entry = true, into = &id, p += 6;
        } else if (strncmp(p, "msgstr ", 7) == 0 || strncmp(p, "msgstr[0] ", 10) == 0) {
            // Index 6 is the character after "msgstr", a bracket or a space; it decides whether 10
            // or 7 characters are skipped to reach the quote.
            into = &str, p += p[6] == '[' ? 10 : 7;
        } else if (strncmp(p, "msgctxt ", 8) == 0) {
            if (in_entry) finish();
            continue;
        } else if (*p != '"') {
            while (*p == ' ' || *p == '\t') p++;
            if (*p) Log_Printf("Lang_Parse: %s:%d: not a catalogue line\n", path, line), ok = 0;
            continue;
        }
        std::string text;
        if (!Lang_Unquote(p, &text)) {
            Log_Printf("Lang_Parse: %s:%d: a string needs its quotes\n", path, line);
            ok = 0;
            continue;
        }
        if (into) *into += text;
    }
    // No further msgid or comment closes the last entry, so it is done here.
    finish();
    fclose(f);
    return ok;
}

const LangEntry* Lang_ReadPo(const char* path, int* n) {
    *n = 0;
    // On failure *n stays 0 and null is returned.
    if (!Lang_Parse(path, &_read)) return nullptr;
    _read_entries.clear();
    for (const auto& e : _read) _read_entries.push_back({e.first.c_str(), e.second.c_str()});
    *n = static_cast<int>(_read_entries.size());
    return _read_entries.data();
}

// ---- choosing ----

// "de" from "de_DE.UTF-8", "de-AT" or "de"; "" for C and POSIX.
static std::string Lang_Base(const char* name) {
    std::string s(name, strcspn(name, "_-.@"));
    // Lowered by hand for ASCII alone, so the result doesn't depend on the C locale.
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (s == "c" || s == "posix") return "";
    return s;
}

// Returns a literal or one of the caller's `known` pointers, never a pointer into `base`, which
// may be a temporary.
static const char* Lang_Known(const std::string& base, const char* const* known, int n_known) {
    if (base == "en") return "en";
    for (int i = 0; i < n_known; i++)
        if (base == known[i]) return known[i];
    return nullptr;
}

const char* Lang_Choose(const char* setting, const char* const* known, int n_known) {
    // A setting that isn't empty decides alone: when its language is unknown the answer is "en",
    // and the environment isn't asked.
    if (setting && *setting) {
        const char* k = Lang_Known(Lang_Base(setting), known, n_known);
        return k ? k : "en";
    }
    // As gettext does: LANGUAGE's list first, then the first of the others that is set.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const char* locale = nullptr;
    for (const char* name : names) {
        const char* v = getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // This comes before LANGUAGE is read, so with LANG=C a LANGUAGE of "de" has no effect. With no
    // locale set at all, LANGUAGE still counts.
    if (locale && Lang_Base(locale).empty()) return "en";  // C or POSIX: no translation at all
    const char* list = getenv("LANGUAGE");
    // The first known language in the list wins. With de and es known, "fr:de" fails on fr, steps
    // over the colon and returns "de".
    for (const char* p = list ? list : ""; *p;) {
        size_t n = strcspn(p, ":");
        const char* k = Lang_Known(Lang_Base(std::string(p, n).c_str()), known, n_known);
        if (k) return k;
        // The colon is skipped only if there is one; at the end of the list a further step would
        // pass the terminator.
        p += n + (p[n] ? 1 : 0);
    }
    const char* k = locale ? Lang_Known(Lang_Base(locale), known, n_known) : nullptr;
    return k ? k : "en";
}

// ---- in force ----

int Lang_Init(const char* setting, const char* folder) {
    _table.clear();
    _code = Lang_Choose(setting, _known, sizeof(_known) / sizeof(_known[0]));
    if (_code == "en") return 1;
    std::string path = std::string(folder) + "/" + _code + ".po";
    if (!Lang_Parse(path.c_str(), &_table)) {
        // A failed parse can leave the entries it did read, so they are thrown away rather than
        // showing a half-translated screen.
        _table.clear();
        _code = "en";
        return 0;
    }
    // An entry not yet translated stays English.
    _table.erase(std::remove_if(_table.begin(), _table.end(), [](const auto& e) { return e.second.empty(); }),
                 _table.end());
    // Lang_Text relies on this order. Pairs sort by their first string, byte by byte, just as
    // strcmp compares there.
    std::sort(_table.begin(), _table.end());
    Log_Printf("Lang_Init: The texts in %s, %d from %s.\n", _code.c_str(), static_cast<int>(_table.size()),
               path.c_str());
    return 1;
}

// A hit points into _table and lasts until the next Lang_Init; a miss hands back the caller's own
// pointer, null included.
const char* Lang_Text(const char* english) {
    if (_table.empty() || !english) return english;
    size_t lo = 0, hi = _table.size();
    // The match, if there is one, lies in [lo, hi). With 5 entries mid is 2; if that one sorts
    // before the text, lo becomes 3 and the upper two remain.
    while (lo < hi) {  // no string made per call: the screens ask every frame
        size_t mid = (lo + hi) / 2;
        int c = strcmp(_table[mid].first.c_str(), english);
        if (c == 0) return _table[mid].second.c_str();
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return english;
}

// The format is looked up before it is filled in, since only the unfilled text is a key. A
// translation must therefore keep the same conversions in the same order, or the arguments would
// be misread. The result is cut at 511 bytes.
std::string Lang_Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), Lang_Text(format), args);
    va_end(args);
    return line;
}

const char* Lang_Code() { return _code.c_str(); }
