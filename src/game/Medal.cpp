/*
 * Grades a finish by comparing its step count with the length of the level's proof, which is
 * loaded on the first request and cached. The medal line uses the same grading and par, so its
 * text agrees with the medal.
 */
#include "Medal.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "Lang.h"
#include "Log.h"
#include "Records.h"
#include "Replay.h"
#include "Solution.h"

static int _par[RECORDS_MAX_LEVELS];
static char _read[RECORDS_MAX_LEVELS];  // 1 once the level's proof was looked for

int Medal_Par(int level) {
    if (level < 0 || level >= RECORDS_MAX_LEVELS) return 0;
    if (!_read[level]) {
        // Set before the load, so a level whose proof cannot be read keeps par 0 and is not tried
        // again.
        _read[level] = 1;
        char path[64];
        Solution_ProofPath(path, sizeof(path), level);
        std::vector<uint8_t> steps;
        std::string err;
        LogRedirect was = Log_BeginRedirect(Log_Discard, nullptr);  // a level without proof has no par
        if (Replay_Load(path, &steps, &err)) _par[level] = static_cast<int>(steps.size());
        Log_EndRedirect(was);
    }
    return _par[level];
}

MedalKind Medal_For(int level, int steps) {
    long par = Medal_Par(level);
    if (steps <= 0 || par <= 0) return Medal_None;
    // Whole-number form of 1.25 times par: with par 100, 125 steps earn gold, 126 silver and 201
    // bronze.
    if (4L * steps <= 5L * par) return Medal_Gold;
    if (steps <= 2 * par) return Medal_Silver;
    return Medal_Bronze;
}

const char* Medal_Name(MedalKind medal) {
    // Indexed by the MedalKind value, so the order must match the enum.
    static const char* const names[] = {"", LANG_N("bronze"), LANG_N("silver"), LANG_N("gold")};
    return names[medal];
}

void Medal_Line(int level, int steps, char* out, int size) {
    MedalKind medal = Medal_For(level, steps);
    if (medal == Medal_None) {
        if (size > 0) *out = '\0';
        return;
    }
    char time[32], par[32], name[16];
    Records_FormatTime(steps, time, sizeof(time));
    Records_FormatTime(Medal_Par(level), par, sizeof(par));
    snprintf(name, sizeof(name), "%s", Lang_Text(Medal_Name(medal)));
    name[0] = static_cast<char>(toupper(name[0]));
    snprintf(out, size, Lang_Text("%s  %s  par %s"), name, time, par);
}
