#include "Proof.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Input.h"
#include "SafeFile.h"

static const char PROOF_LETTERS[] = "UDLRZXJC";
static const unsigned PROOF_BITS[] = {1u << InputKey_Up,    1u << InputKey_Down,    1u << InputKey_Left,
                                      1u << InputKey_Right, 1u << InputKey_Action1, 1u << InputKey_Action2,
                                      1u << InputKey_Jump,  1u << InputKey_Continue};

void Proof_KeyNames(unsigned keys, char* out) {
    int n = 0;
    for (int i = 0; i < 8; i++) {
        if (keys & PROOF_BITS[i]) out[n++] = PROOF_LETTERS[i];
    }
    if (!n) out[n++] = '-';
    out[n] = '\0';
}

// The words of a line, its '#' comment cut off; at most `max`, and the count of all of them.
static int Proof_Words(char* line, char** words, int max) {
    char* hash = strchr(line, '#');
    if (hash) *hash = '\0';
    int n = 0;
    for (char* w = strtok(line, " \t\v\f\r"); w; w = strtok(nullptr, " \t\v\f\r")) {
        if (n < max) words[n] = w;
        n++;
    }
    return n;
}

static int Proof_Count(const char* word, long* count, char* why, size_t size) {
    size_t len = strlen(word);
    if (!len || strspn(word, "0123456789") != len) {
        snprintf(why, size, "the count \"%s\" is not a whole number", word);
        return 0;
    }
    *count = len > 7 ? PROOF_MAX_RUN + 1 : strtol(word, nullptr, 10);  // cannot overflow then
    if (*count < 1 || *count > PROOF_MAX_RUN) {
        snprintf(why, size, "the count %s is not between 1 and %ld", word, PROOF_MAX_RUN);
        return 0;
    }
    return 1;
}

static int Proof_Keys(const char* word, unsigned* keys, char* why, size_t size) {
    *keys = 0;
    if (strcmp(word, "-") == 0) return 1;
    for (const char* c = word; *c; c++) {
        const char* at = strchr(PROOF_LETTERS, *c);
        if (!at) {
            snprintf(why, size, "'%c' is not a key (want U D L R Z X J C or -)", *c);
            return 0;
        }
        unsigned bit = PROOF_BITS[at - PROOF_LETTERS];
        if (*keys & bit) {
            snprintf(why, size, "the key %c is named twice", *c);
            return 0;
        }
        *keys |= bit;
    }
    return 1;
}

// Room for `need` steps in the growing array.
static int Proof_Room(uint8_t** steps, long* res, long need) {
    if (need <= *res) return 1;
    long r = *res ? *res : 1024;
    while (r < need) r *= 2;
    uint8_t* p = static_cast<uint8_t*>(realloc(*steps, r));
    if (!p) return 0;
    *steps = p;
    *res = r;
    return 1;
}

static int Proof_Line(char* line, uint8_t** steps, long* n, long* res, char* why, size_t size) {
    char* words[2];
    int nw = Proof_Words(line, words, 2);
    if (!nw) return 1;
    if (nw != 2) {
        snprintf(why, size, "want \"<count> <keys>\", found %d words", nw);
        return 0;
    }
    long count;
    unsigned keys;
    if (!Proof_Count(words[0], &count, why, size) || !Proof_Keys(words[1], &keys, why, size)) return 0;
    if (*n + count > PROOF_MAX_STEPS) {
        snprintf(why, size, "the replay passes %ld steps in all", PROOF_MAX_STEPS);
        return 0;
    }
    if (!Proof_Room(steps, res, *n + count)) {
        snprintf(why, size, "no memory for %ld steps", *n + count);
        return 0;
    }
    memset(*steps + *n, static_cast<int>(keys), count);
    *n += count;
    return 1;
}

int Proof_Parse(const char* text, size_t len, const char* name, uint8_t** steps, long* n, char* err,
                size_t errsize) {
    *steps = nullptr;
    *n = 0;
    long res = 0;
    int lineno = 0;
    const char* p = text;
    const char* end = text + len;
    while (p < end) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', end - p));
        size_t l = (nl ? nl : end) - p;
        lineno++;
        char* line = static_cast<char*>(malloc(l + 1));
        if (!line) {
            snprintf(err, errsize, "%s:%d: no memory", name, lineno);
            free(*steps);
            *steps = nullptr;
            *n = 0;
            return 0;
        }
        memcpy(line, p, l);
        line[l] = '\0';
        // A zero byte ends the line there for the words, as a C string would.
        char why[160];
        int ok = Proof_Line(line, steps, n, &res, why, sizeof(why));
        free(line);
        if (!ok) {
            snprintf(err, errsize, "%s:%d: %s", name, lineno, why);
            free(*steps);
            *steps = nullptr;
            *n = 0;
            return 0;
        }
        p = nl ? nl + 1 : end;
    }
    return 1;
}

int Proof_Load(const char* path, uint8_t** steps, long* n, char* err, size_t errsize) {
    *steps = nullptr;
    *n = 0;
    char why[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path, PROOF_MAX_FILE, &size, nullptr, why, sizeof(why));
    if (!buf) {
        snprintf(err, errsize, "%s; cannot be read", why);
        return 0;
    }
    int ok = Proof_Parse(reinterpret_cast<const char*>(buf), size, path, steps, n, err, errsize);
    free(buf);
    return ok;
}

void Proof_FileName(char* buf, int size, int level) {
    snprintf(buf, size, "data/proofs/level_%02d.txt", level);
}
