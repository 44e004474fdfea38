// RewindPatterns: how one record's change is written into a step's block and undone from it. A
// change is the words that differ from the record's copy and by how much; the many records a step
// changes alike (a row of lava animating, arrows flying) repeat a few changes, so each change is
// written as one of the block's last REWIND_PATTERNS changes when it is one, word by word when not.
#include <cstring>

#include "RewindInternal.h"

static constexpr int REWIND_PATTERNS = 7;  // changes remembered within a block

// The change of one record in a step: the words that changed and by how much (as unsigned words).
struct RewindChange {
    uint64_t mask;
    int n;
    uint32_t diff[REWIND_WORDS];
};

// The block's last changes, the order of their places with the last used first.
static struct {
    RewindChange pattern[REWIND_PATTERNS];
    int order[REWIND_PATTERNS];
    int n;
} _patterns;

void Rewind_PatternsBegin() { _patterns.n = 0; }

// A new change takes the place of the one used longest ago. `k`: the place of c, or REWIND_PATTERNS.
static void Rewind_PatternUse(const RewindChange* c, int k) {
    if (k == REWIND_PATTERNS) {
        if (_patterns.n < REWIND_PATTERNS) {
            _patterns.order[_patterns.n] = _patterns.n;
            _patterns.n++;
        }
        k = _patterns.n - 1;
        _patterns.pattern[_patterns.order[k]] = *c;
    }
    int slot = _patterns.order[k];
    memmove(&_patterns.order[1], &_patterns.order[0], sizeof(int) * k);
    _patterns.order[0] = slot;
}

static int Rewind_PatternFind(const RewindChange* c) {
    for (int k = 0; k < _patterns.n; k++) {
        const RewindChange* q = &_patterns.pattern[_patterns.order[k]];
        if (q->mask == c->mask && memcmp(q->diff, c->diff, sizeof(uint32_t) * c->n) == 0) return k;
    }
    return REWIND_PATTERNS;
}

// Written as its id's distance from the last with the pattern's place (or REWIND_PATTERNS) in the
// low bits, then for a new change its mask and the differences.
int Rewind_PutChange(int id, int last) {
    uint32_t* was = Rewind_Mirror(id);
    if (memcmp(was, _table.ent[id], sizeof(Entity)) == 0) return 0;
    uint32_t now[REWIND_WORDS];
    memcpy(now, _table.ent[id], sizeof(Entity));
    RewindChange c;
    c.mask = 0;
    c.n = 0;
    for (int w = 0; w < REWIND_WORDS; w++) {
        if (was[w] == now[w]) continue;
        c.mask |= 1ull << w;
        c.diff[c.n++] = now[w] - was[w];
    }
    int k = Rewind_PatternFind(&c);
    Rewind_Put(static_cast<uint64_t>(id - last - 1) << 3 | static_cast<uint64_t>(k));
    if (k == REWIND_PATTERNS) {
        Rewind_Put(c.mask);
        for (int d = 0; d < c.n; d++) Rewind_PutSigned(static_cast<int32_t>(c.diff[d]));
    }
    Rewind_PatternUse(&c, k);
    memcpy(was, now, sizeof(Entity));
    return 1;
}

int Rewind_UndoChange(int last) {
    uint64_t head = Rewind_Get();
    int id = last + 1 + static_cast<int>(head >> 3), code = static_cast<int>(head & 7);
    RewindChange lit;
    const RewindChange* c = &lit;
    if (code == REWIND_PATTERNS) {
        lit.mask = Rewind_Get();
        lit.n = 0;
        for (uint64_t m = lit.mask; m; m &= m - 1) {
            lit.diff[lit.n++] = static_cast<uint32_t>(Rewind_GetSigned());
        }
    } else {
        c = &_patterns.pattern[_patterns.order[code]];
    }
    uint32_t* was = Rewind_Mirror(id);
    int d = 0;
    for (uint64_t m = c->mask; m; m &= m - 1) was[__builtin_ctzll(m)] -= c->diff[d++];
    Rewind_PatternUse(c, code);
    return id;
}
