/*
 * Turns replay text into one byte of key bits for each logic step, and such bytes back into text.
 * Loading reads the whole file, then parses it line by line, expanding each run into that many
 * equal bytes; saving folds equal neighbours into runs again. The parsing functions return 1 or 0
 * and hand a reason upwards, to which Replay_Parse adds name and line number. Both directions
 * share one pair of letter and bit tables, so what is written reads back as the same steps.
 */
#include "Replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Log.h"
#include "SafeFile.h"

static const char REPLAY_LETTERS[] = "UDLRZXJC";
// Parallel to REPLAY_LETTERS: entry i is the bit of letter i, so the two must change together,
// along with the 8 in Replay_KeyNames.
static const unsigned REPLAY_BITS[] = {LevelKey_Up, LevelKey_Down, LevelKey_Left, LevelKey_Right,
                                       LevelKey_Z,  LevelKey_X,    LevelKey_Jump, LevelKey_Continue};

std::string Replay_KeyNames(unsigned keys) {
    std::string s;
    for (int i = 0; i < 8; i++) {
        if (keys & REPLAY_BITS[i]) s += REPLAY_LETTERS[i];
    }
    return s.empty() ? "-" : s;
}

std::vector<std::string> Replay_Words(std::string line) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Digits only, so a sign or a decimal point is refused. Length is judged before value: "1000000"
// has 7 digits and passes, while 8 characters, even "00000001", count as too large.
static int Replay_ParseCount(const std::string& word, long* count, std::string* why) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) {
        *why = "the count \"" + word + "\" is not a whole number";
        return 0;
    }
    *count = word.size() > 7 ? REPLAY_MAX_RUN + 1 : std::stol(word);  // stol cannot overflow then
    if (*count < 1 || *count > REPLAY_MAX_RUN) {
        *why = "the count " + word + " is not between 1 and " + std::to_string(REPLAY_MAX_RUN);
        return 0;
    }
    return 1;
}

static int Replay_ParseKeys(const std::string& word, unsigned* keys, std::string* why) {
    *keys = 0;
    if (word == "-") return 1;
    for (char c : word) {
        const char* at = strchr(REPLAY_LETTERS, c);
        // strchr also finds the string's terminator, so a zero byte in the file would otherwise
        // index past the end of REPLAY_BITS.
        if (c == '\0' || !at) {
            *why = std::string("'") + c + "' is not a key (want U D L R Z X J C or -)";
            return 0;
        }
        unsigned bit = REPLAY_BITS[at - REPLAY_LETTERS];
        if (*keys & bit) {
            *why = std::string("the key ") + c + " is named twice";
            return 0;
        }
        *keys |= bit;
    }
    return 1;
}

static int Replay_ParseLine(const std::string& line, std::vector<uint8_t>* steps, std::string* why) {
    std::vector<std::string> words = Replay_Words(line);
    if (words.empty()) return 1;
    if (words.size() != 2) {
        *why = "want \"<count> <keys>\", found " + std::to_string(words.size()) + " words";
        return 0;
    }
    long count;
    unsigned keys;
    if (!Replay_ParseCount(words[0], &count, why) || !Replay_ParseKeys(words[1], &keys, why)) return 0;
    // Checked before the insert, so an excessive total is refused without allocating for it;
    // exactly REPLAY_MAX_STEPS still passes.
    if (static_cast<long>(steps->size()) + count > REPLAY_MAX_STEPS) {
        *why = "the replay passes " + std::to_string(REPLAY_MAX_STEPS) + " steps in all";
        return 0;
    }
    steps->insert(steps->end(), count, static_cast<uint8_t>(keys));
    return 1;
}

// Empty text succeeds with no steps. On failure, `steps` keeps the runs before the bad line, so
// use it only after a 1.
int Replay_Parse(const std::string& text, const std::string& name, std::vector<uint8_t>* steps,
                 std::string* err) {
    steps->clear();
    std::istringstream in(text);
    int lineno = 0;
    for (std::string line; std::getline(in, line);) {
        lineno++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        if (!Replay_ParseLine(line, steps, &why)) {
            *err = name + ":" + std::to_string(lineno) + ": " + why;
            return 0;
        }
    }
    return 1;
}

int Replay_ReadText(const std::string& path, std::string* text, std::string* err) {
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path.c_str(), REPLAY_MAX_FILE, &size, nullptr, why, sizeof(why));
    if (!buf) {
        *err = std::string(why) + "; cannot be read";
        return 0;
    }
    text->assign(reinterpret_cast<const char*>(buf), size);
    free(buf);
    return 1;
}

int Replay_Load(const std::string& path, std::vector<uint8_t>* steps, std::string* err) {
    std::string text;
    return Replay_ReadText(path, &text, err) && Replay_Parse(text, path, steps, err);
}

std::string Replay_Format(const std::vector<uint8_t>& steps, const std::string& header) {
    std::string out;
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) out += "# " + line + "\n";
    // Each pass takes one maximal run from i up to j: steps 4, 4, 0 become "2 U" and "1 -".
    for (size_t i = 0; i < steps.size();) {
        size_t j = i;
        while (j < steps.size() && steps[j] == steps[i]) j++;
        out += std::to_string(j - i) + " " + Replay_KeyNames(steps[i]) + "\n";
        i = j;
    }
    return out;
}

int Replay_Save(const std::string& path, const std::vector<uint8_t>& steps, const std::string& header) {
    std::ofstream out(path, std::ios::binary);
    out << Replay_Format(steps, header);
    // Closing flushes the buffer, so a write that fails only then is still caught by the test
    // below.
    out.close();
    if (!out) {
        Log_Printf("Replay_Save: Cannot write %s.\n", path.c_str());
        return 0;
    }
    return 1;
}
