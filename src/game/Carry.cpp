/*
 * Packs the save, the records, the settings and the level files into one string of bytes, and
 * merges such a string back into the files of the working directory. Carry_Pack frames each file
 * with a line giving its name and size and closes with a hash; Carry_Unpack takes the frames apart
 * again. Carry_Merge first unpacks and checks every file that came in, then works out the new
 * contents as a list of writes, and only then touches the disk, so a refused file leaves
 * everything as it was. The command line and page functions at the end move bytes between a file
 * and these two and pass on the line that Carry_Merge composed.
 */
#include "Carry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Log.h"
#include "Platform.h"
#include "Records.h"
#include "SafeFile.h"

// The trailing space is part of the mark: the version follows it directly, so a file's first line
// reads "umbra progress 1".
static const char CARRY_MAGIC[] = "umbra progress ";
static const char CARRY_VERSION[] = "1";
static const char CARRY_LEVELS[] = "levels/";
// Carry_Pack reads with this limit and Carry_Unpack checks against it, so no file is packed that
// would be refused for its size on the way back.
static constexpr size_t CARRY_MAX_FILE = 4u << 20;    // one file inside: far past any level or settings
static constexpr size_t CARRY_MAX_TOTAL = 64u << 20;  // the whole progress file
static constexpr int64_t CARRY_MAX_NUMBER = 0x7FFFFFFF;

struct CarryFile {
    std::string name;  // "game.save", "progress.txt", "settings.ini" or "levels/NAME.txt"
    std::string bytes;
};

struct CarryRecord {
    int reached = 0, done = 0;
    int64_t best = 0, deaths = 0;  // best 0: never completed
};

// FNV-1a: what tells a file damaged on the way from the one written.
static uint64_t Carry_Hash(const char* p, size_t n) {
    // The product wraps modulo 2^64, as unsigned arithmetic does. The cast to unsigned char keeps
    // bytes from 0x80 up from being sign-extended where char is signed, so every device gets the
    // same hash.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// A level's name as My levels lists it: a plain .txt name in levels/, nothing that climbs or hides.
static int Carry_LevelName(const std::string& n) {
    // The length test comes first because n[0] and n.size() - 4 rely on it. The shortest name let
    // through has five characters, such as "a.txt"; ".txt" alone is refused.
    if (n.size() <= 4 || n.size() > 200 || n[0] == '.' || n.compare(n.size() - 4, 4, ".txt") != 0) return 0;
    for (unsigned char c : n) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return 0;
    }
    return 1;
}

// On failure *out keeps what it held; Carry_Merge counts on that, since a missing game.save must
// leave its string empty.
static int Carry_ReadFile(const std::string& path, std::string* out, size_t max = CARRY_MAX_FILE) {
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path.c_str(), max, &size, nullptr, nullptr, 0);
    if (!buf) return 0;
    out->assign(reinterpret_cast<const char*>(buf), size);
    free(buf);
    return 1;
}

// The names in levels/ as My levels lists them, sorted.
static std::vector<std::string> Carry_LocalLevels() {
    std::vector<std::string> names;
    DIR* d = opendir("levels");
    // Without a levels folder d is null, the loop never starts and the list is empty. stat follows
    // links, so a link to a regular file counts as a level, while a folder named "x.txt" does not.
    for (struct dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
        struct stat st;
        std::string n = e->d_name;
        if (Carry_LevelName(n) && stat((CARRY_LEVELS + n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(n);
    }
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the file ----

std::string Carry_Pack() {
    // The order is fixed and the levels come sorted, so the same files give the same bytes. One
    // that is absent or cannot be read is left out.
    std::vector<std::string> paths = {"game.save", "progress.txt", "settings.ini"};
    for (const std::string& n : Carry_LocalLevels()) paths.push_back(CARRY_LEVELS + n);
    std::string out = std::string(CARRY_MAGIC) + CARRY_VERSION + "\n";
    for (const std::string& p : paths) {
        std::string bytes;
        if (!Carry_ReadFile(p, &bytes)) continue;
        // The size lets the contents hold anything, newlines and lines like "end " included. The
        // newline after them is not counted in it: an 8-byte save becomes "file game.save 8", a
        // newline, the 8 bytes and a newline.
        out += "file " + p + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
    }
    char end[32];
    // The hash covers all bytes before this line, the first line and the frames included.
    snprintf(end, sizeof(end), "end %016llx\n",
             static_cast<unsigned long long>(Carry_Hash(out.data(), out.size())));
    return out + end;
}

// The files in `b`: 1; 0 when damaged, -1 when not a progress file at all, -2 when of a later version.
static int Carry_Unpack(const std::string& b, std::vector<CarryFile>* files) {
    size_t magic = sizeof(CARRY_MAGIC) - 1;
    if (b.compare(0, magic, CARRY_MAGIC) != 0) return -1;
    size_t nl = b.find('\n');
    if (nl == std::string::npos) return 0;
    // The version is judged before the frames and the hash, so a later format is reported as such
    // and not as damage. The whole rest of the line is compared: "10" is not "1".
    if (b.compare(magic, nl - magic, CARRY_VERSION) != 0) return -2;
    for (size_t at = nl + 1; at < b.size();) {
        nl = b.find('\n', at);
        if (nl == std::string::npos) return 0;
        std::string line = b.substr(at, nl - at);
        if (line.compare(0, 4, "end ") == 0) {
            char want[32];
            snprintf(want, sizeof(want), "end %016llx",
                     static_cast<unsigned long long>(Carry_Hash(b.data(), at)));
            // `at` is where the end line starts, so the hash runs over the same bytes as in
            // Carry_Pack. Nothing may follow the end line, not even an empty line.
            return line == want && nl + 1 == b.size();
        }
        // The last space divides name from size, because names may hold spaces: "file levels/room
        // (2).txt 120" gives "levels/room (2).txt" and "120".
        size_t space = line.rfind(' ');
        if (line.compare(0, 5, "file ") != 0 || space <= 5 || space + 1 == line.size()) return 0;
        std::string name = line.substr(5, space - 5), digits = line.substr(space + 1);
        // Nine digits at most, so atol cannot overflow even where long has 32 bits.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
        size_t size = static_cast<size_t>(atol(digits.c_str()));
        // The byte after the contents must exist and be the newline Carry_Pack put there; the
        // bounds test has to stand before the b[...] that reads it.
        if (size > CARRY_MAX_FILE || nl + 1 + size >= b.size() || b[nl + 1 + size] != '\n') return 0;
        int known = name == "game.save" || name == "progress.txt" || name == "settings.ini" ||
                    (name.compare(0, sizeof(CARRY_LEVELS) - 1, CARRY_LEVELS) == 0 &&
                     Carry_LevelName(name.substr(sizeof(CARRY_LEVELS) - 1)));
        // A name that occurs twice is refused, so Carry_Merge meets each of the three fixed files
        // at most once.
        for (const CarryFile& f : *files) known = known && f.name != name;
        if (!known) return 0;
        files->push_back({name, b.substr(nl + 1, size)});
        at = nl + 2 + size;
    }
    return 0;  // no end line: cut short
}

// ---- records ----

// One line of progress.txt: 1 a record, 0 a comment or a blank line, -1 anything else.
static int Carry_RecordLine(std::string line, int* level, CarryRecord* r) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return 0;
    // The highest value of each field, in the line's order: level, reached, completed, best time,
    // deaths.
    const int64_t top[5] = {RECORDS_MAX_LEVELS - 1, 1, 1, CARRY_MAX_NUMBER, CARRY_MAX_NUMBER};
    int64_t v[5];
    const char* p = line.c_str() + first;
    for (int i = 0; i < 5; i++) {
        char* end = nullptr;
        errno = 0;
        long long n = strtoll(p, &end, 10);
        // Refuses a field with no digits, one that overflows (errno), one out of range, and one
        // with something stuck to it, as in "3x".
        if (end == p || errno || n < 0 || n > top[i] || (*end && *end != ' ' && *end != '\t')) return -1;
        v[i] = n;
        p = end;
    }
    // Only blanks may follow the fifth number; a sixth value makes the line no record.
    if (p[strspn(p, " \t")]) return -1;
    *level = static_cast<int>(v[0]);
    *r = {static_cast<int>(v[1]), static_cast<int>(v[2]), v[3], v[4]};
    return 1;
}

// The records of `text` into `out`, merged with what is there; the lines that are none go to *kept
// when given (the game's own reader deals with them), else make the text unreadable (0).
static int Carry_Records(const std::string& text, std::map<int, CarryRecord>* out, std::string* kept) {
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        int level = 0;
        CarryRecord r;
        int got = Carry_RecordLine(line, &level, &r);
        if (got < 0 && !kept) return 0;
        if (got < 0) *kept += line + "\n";
        // Comments and blank lines are dropped here and not put in *kept; Carry_Merge writes a
        // heading of its own.
        if (got <= 0) continue;
        CarryRecord& m = (*out)[level];
        m.reached |= r.reached;
        m.done |= r.done;
        // 0 means never completed, so a plain minimum would let it win: 0 and 500 give 500, 700
        // and 500 give 500.
        m.best = !m.best ? r.best : !r.best ? m.best : std::min(m.best, r.best);
        // The sum is made in 64 bits and then capped, so the number written is one that
        // Carry_RecordLine accepts when it is read back.
        m.deaths = std::min(m.deaths + r.deaths, CARRY_MAX_NUMBER);
    }
    return 1;
}

// ---- merging ----

// A save's level and save point as one number that grows as the game goes on; -1 for no save.
static int64_t Carry_SaveOrder(const std::string& save) {
    int32_t level = 0, point = 0;
    if (save.size() != 8) return -1;
    memcpy(&level, save.data(), 4);
    memcpy(&point, save.data() + 4, 4);
    if (level < 0 || point < 0) return -1;
    // The level fills the upper half, so it outweighs any save point: level 2, point 0 ranks above
    // level 1, point 9. Refusing negative points above keeps a sign from spreading into the
    // level's bits.
    return static_cast<int64_t>(level) << 32 | point;
}

// A name in levels/ that is free: "room.txt", else "room (2).txt", "room (3).txt", ...
static std::string Carry_FreeName(const std::string& name, const std::vector<std::string>& taken) {
    std::string stem = name.substr(0, name.size() - 4), n = name;
    for (int k = 2; std::find(taken.begin(), taken.end(), n) != taken.end(); k++)
        n = stem + " (" + std::to_string(k) + ").txt";
    return n;
}

int Carry_Merge(const std::string& bytes, const char* name, std::string* said) {
    std::vector<CarryFile> files;
    int got = Carry_Unpack(bytes, &files);
    std::string file = name;
    if (got < 0) {
        *said =
            file +
            (got == -1 ? " is not a progress file of this game" : " comes from a later version of the game") +
            "; nothing was changed.";
        return 0;
    }
    if (!got) {
        *said = file + " was damaged on the way (cut short or changed); nothing was changed.";
        return 0;
    }
    std::map<int, CarryRecord> records;
    std::string kept, local, save, taken;
    for (const CarryFile& f : files) {
        // The text files may hold no zero byte. The save is binary and full of them, so its own
        // test replaces this one.
        int fine = f.bytes.find('\0') == std::string::npos;
        if (f.name == "game.save") fine = Carry_SaveOrder(f.bytes) >= 0;
        // With no place for odd lines, a single one refuses the whole import. `records` holds just
        // the incoming records after this loop.
        if (f.name == "progress.txt") fine = fine && Carry_Records(f.bytes, &records, nullptr);
        if (!fine) {
            *said = file + ": its " + f.name + " cannot be read; nothing was changed.";
            return 0;
        }
    }

    // Everything read: now what comes in, then the writes.
    std::vector<CarryFile> writes;
    // `contents` may be shorter than `levels` when a level cannot be read; it is searched by
    // content only, so the indexes need not match.
    std::vector<std::string> levels = Carry_LocalLevels(), contents;
    for (const std::string& n : levels) {
        std::string held;
        if (Carry_ReadFile(CARRY_LEVELS + n, &held)) contents.push_back(held);
    }
    // Counted before the local records join the map, so the message tells how many came in.
    int n_records = static_cast<int>(records.size()), n_levels = 0, n_renamed = 0, took_save = 0,
        took_settings = 0;
    for (const CarryFile& f : files) {
        if (f.name == "game.save") {
            Carry_ReadFile("game.save", &save);
            // A missing or malformed local save ranks -1 and loses to any that came in; on a tie
            // the local one stays.
            took_save = Carry_SaveOrder(f.bytes) > Carry_SaveOrder(save);  // the further one
            if (took_save) writes.push_back(f), taken = f.bytes;
        } else if (f.name == "progress.txt") {
            // Local lines that are no records are collected in `kept` and written back after the
            // records.
            if (Carry_ReadFile("progress.txt", &local)) Carry_Records(local, &records, &kept);
            std::string text =
                "# Umbra's records: <level> <reached> <completed> <best time in steps, 60 a second>"
                " <deaths>\n";
            for (const auto& r : records)
                text += std::to_string(r.first) + " " + std::to_string(r.second.reached) + " " +
                        std::to_string(r.second.done) + " " + std::to_string(r.second.best) + " " +
                        std::to_string(r.second.deaths) + "\n";
            writes.push_back({f.name, text + kept});
        } else if (f.name == "settings.ini") {
            took_settings = 1;
            writes.push_back(f);
        } else {
            std::string n = f.name.substr(sizeof(CARRY_LEVELS) - 1);
            if (std::find(contents.begin(), contents.end(), f.bytes) != contents.end())
                continue;  // here already
            std::string free = Carry_FreeName(n, levels);
            n_renamed += free != n;
            n_levels++;
            // Added levels count as present for those that follow. With another room.txt here, an
            // incoming "room (2).txt" keeps its name and the incoming "room.txt" then becomes
            // "room (3).txt".
            levels.push_back(free);
            contents.push_back(f.bytes);
            writes.push_back({CARRY_LEVELS + free, f.bytes});
        }
    }
    if (n_levels) mkdir("levels", 0755);
    // Each file is replaced on its own, in the order packed. A failure stops the loop and does not
    // undo the earlier writes, which is why the message says that they are in.
    for (const CarryFile& w : writes) {
        if (!SafeFile_Replace(w.name.c_str(), w.bytes.data(), w.bytes.size())) {
            *said = "Cannot write " + w.name + " here; what came before it from " + file + " is in.";
            return 0;
        }
        Platform_Saved(w.name.c_str());
    }
    std::vector<std::string> parts;
    if (took_save) {
        // `taken` has passed Carry_SaveOrder, so it is exactly 8 bytes. Levels are shown from 1:
        // level 2, point 3 reads "3.3".
        int32_t level = 0, point = 0;
        memcpy(&level, taken.data(), 4);
        memcpy(&point, taken.data() + 4, 4);
        parts.push_back("the save at level " + std::to_string(static_cast<int64_t>(level) + 1) + "." +
                        std::to_string(point));
    }
    if (n_records) parts.push_back(std::to_string(n_records) + " level records merged");
    if (took_settings) parts.push_back("the settings");
    if (n_levels)
        parts.push_back(std::to_string(n_levels) + (n_levels == 1 ? " level" : " levels") +
                        (n_renamed ? " (" + std::to_string(n_renamed) + " under a new name)" : ""));
    std::string list;
    // Gives "a", "a and b" or "a, b and c".
    for (size_t i = 0; i < parts.size(); i++)
        list += (i ? i + 1 == parts.size() ? " and " : ", " : "") + parts[i];
    *said = "Imported from " + file + ": " + (list.empty() ? "nothing new" : list) + ".";
    return 1;
}

// ---- the command line ----

int Carry_ExportMain(const char* path) {
    std::string bytes = Carry_Pack();
    if (!SafeFile_Replace(path, bytes.data(), bytes.size())) {
        Log_Printf("Carry_ExportMain: Cannot write %s.\n", path);
        return 1;
    }
    Log_Printf("Exported the save, the records, the settings and My levels to %s.\n", path);
    return 0;
}

// Returns a process exit status, so Carry_Merge's 1 for success becomes 0.
int Carry_ImportMain(const char* path) {
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path, CARRY_MAX_TOTAL, &size, nullptr, why, sizeof(why));
    if (!buf) {
        Log_Printf("Carry_ImportMain: %s; nothing was changed.\n", why);
        return 1;
    }
    std::string said;
    int ok = Carry_Merge(std::string(reinterpret_cast<const char*>(buf), size), path, &said);
    free(buf);
    Log_Printf(ok ? "%s\n" : "Carry_ImportMain: %s\n", said.c_str());
    return ok ? 0 : 1;
}

// ---- the page ----

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Kept outside the functions because Carry_WebSaid hands out a pointer into it; the page must read
// the line before the next export or import changes it.
static std::string _web_said;

// The page's Progress button (web/touch.js): the file written to /umbra-progress.txt, or merged from
// /umbra-import.txt, in the page's memory. 1 or 0; Carry_WebSaid() is the line to show.
extern "C" EMSCRIPTEN_KEEPALIVE int Carry_WebExport() {
    std::string bytes = Carry_Pack();
    int ok = SafeFile_Replace("/umbra-progress.txt", bytes.data(), bytes.size());
    _web_said =
        ok ? "The file holds the save, the records, the settings and My levels." : "Cannot make the file.";
    return ok;
}

extern "C" EMSCRIPTEN_KEEPALIVE int Carry_WebImport(const char* name) {
    std::string bytes;
    // The limit for a whole progress file has to be passed here, as the default is the one for a
    // single file inside.
    if (!Carry_ReadFile("/umbra-import.txt", &bytes, CARRY_MAX_TOTAL)) {
        _web_said = std::string(name) + " cannot be read; nothing was changed.";
        return 0;
    }
    int ok = Carry_Merge(bytes, name, &_web_said);
    Log_Printf("Carry_WebImport: %s\n", _web_said.c_str());
    return ok;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* Carry_WebSaid() { return _web_said.c_str(); }
#endif
