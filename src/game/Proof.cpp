#include "Proof.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Anim.h"
#include "Draw.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Input.h"
#include "Log.h"
#include "Platform.h"
#include "Progress.h"
#include "SafeFile.h"
#include "Time.h"

// The verdicts of the files checked in this run, by their bytes.
struct ProofMemory {
    uint64_t hash;
    size_t size;
    ProofVerdict verdict;
    std::string why;
};
static std::vector<ProofMemory> _remembered;
static constexpr size_t PROOF_REMEMBERED = 4096;  // past this many the oldest are forgotten

// ---- the file ----

// FNV-1a over the bytes, 64 bits: a level's text is small, and equal hashes of equal sizes are taken
// for the same file.
static uint64_t Proof_Hash(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Line `lineno` of a file is bad: "name:3: why".
static int Proof_Bad(const std::string& name, int lineno, const std::string& what, std::string* why) {
    *why = name + ":" + std::to_string(lineno) + ": " + what;
    return 0;
}

// Only text: printable ASCII, tabs and line ends. A binary file stops at its first other byte.
static int Proof_IsText(const std::string& text, const std::string& name, std::string* why) {
    int lineno = 1;
    for (unsigned char c : text) {
        if (c == '\n') lineno++;
        if (c == '\n' || c == '\r' || c == '\t' || (c >= 32 && c < 127)) continue;
        char what[64];
        snprintf(what, sizeof(what), "the byte 0x%02x is not text", c);
        return Proof_Bad(name, lineno, what, why);
    }
    return 1;
}

// The next line from `at` as the builder reads it (every CR dropped); 0 at the end of the text.
static int Proof_NextLine(const std::string& text, size_t* at, std::string* line) {
    if (*at >= text.size()) return 0;
    size_t end = text.find('\n', *at);
    if (end == std::string::npos) end = text.size();
    line->clear();
    for (size_t i = *at; i < end; i++) {
        if (text[i] != '\r') line->push_back(text[i]);
    }
    *at = end + 1;
    return 1;
}

static int Proof_ReadHeader(const std::string& line, const std::string& name, ProofFile* out,
                            std::string* why) {
    char rest[2];
    long w = 0, h = 0;
    if (line.size() > 40 || sscanf(line.c_str(), "%ld %ld %1s", &w, &h, rest) != 2 || w < 1 || h < 1)
        return Proof_Bad(name, 1, "the header is not a width and a height", why);
    if (w > PROOF_MAX_WIDTH)
        return Proof_Bad(name, 1,
                         "the level is " + std::to_string(w) + " cells wide; a row holds " +
                             std::to_string(PROOF_MAX_WIDTH),
                         why);
    if (w * h > PROOF_MAX_CELLS)
        return Proof_Bad(name, 1,
                         "the level has " + std::to_string(w * h) + " cells; a level holds " +
                             std::to_string(PROOF_MAX_CELLS),
                         why);
    out->w = static_cast<int>(w);
    out->h = static_cast<int>(h);
    return 1;
}

// "# proof seed N": the line that opens a proof.
static int Proof_IsMarker(const std::string& line, unsigned* seed) {
    char word1[8], word2[8], rest[2];
    unsigned long n = 0;
    if (line.size() > 64 || line.find('-') != std::string::npos) return 0;
    if (sscanf(line.c_str(), " # %7s %7s %lu %1s", word1, word2, &n, rest) != 3) return 0;
    if (strcmp(word1, "proof") != 0 || strcmp(word2, "seed") != 0 || n > 0xFFFFFFFFul) return 0;
    *seed = static_cast<unsigned>(n);
    return 1;
}

static int Proof_IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// After the rows: comments and blank lines, then the marker and the replay. Anything else, or a bad
// replay line, leaves the level without a proof and says why.
static void Proof_ReadProof(const std::string& text, size_t at, int lineno, const std::string& name,
                            ProofFile* out) {
    std::string line;
    out->no_proof = "no proof after the level's rows";
    int found = 0;
    while (!found && Proof_NextLine(text, &at, &line)) {
        lineno++;
        found = Proof_IsMarker(line, &out->seed);
        if (found) break;
        if (Proof_IsBlank(line) || line.find_first_not_of(" \t") == line.find('#')) continue;
        out->no_proof = name + ":" + std::to_string(lineno) + ": not a proof (want \"# proof seed N\")";
        return;
    }
    if (!found) return;
    // Blank lines in front keep the replay reader's line numbers those of the file.
    std::string replay(static_cast<size_t>(lineno), '\n');
    replay.append(text, std::min(at, text.size()), std::string::npos);
    std::string err;
    if (!Replay_Parse(replay, name, &out->steps, &err)) {
        out->steps.clear();
        out->no_proof = err;
        return;
    }
    if (static_cast<long>(out->steps.size()) > PROOF_MAX_STEPS) {
        out->no_proof = "the proof is " + std::to_string(out->steps.size()) + " steps long; it may be " +
                        std::to_string(PROOF_MAX_STEPS) + " (an hour of play)";
        out->steps.clear();
        return;
    }
    out->has_proof = 1;
    out->no_proof.clear();
}

int Proof_Parse(const std::string& text, const std::string& name, ProofFile* out, std::string* why) {
    *out = ProofFile();
    if (text.size() > PROOF_MAX_FILE) {
        *why = name + ": " + std::to_string(text.size()) + " bytes; a level file holds at most " +
               std::to_string(PROOF_MAX_FILE);
        return 0;
    }
    out->hash = Proof_Hash(text);
    out->size = text.size();
    if (!Proof_IsText(text, name, why)) return 0;
    size_t at = 0;
    std::string line;
    if (!Proof_NextLine(text, &at, &line) || !Proof_ReadHeader(line, name, out, why)) {
        if (why->empty()) *why = name + ":1: the header is not a width and a height";
        return 0;
    }
    out->level = line + "\n";
    int lineno = 1;
    for (int j = 0; j < out->h && Proof_NextLine(text, &at, &line); j++) {
        lineno++;
        if (static_cast<int>(line.size()) > GAMEMAP_LINE)
            return Proof_Bad(name, lineno,
                             "the row holds " + std::to_string(line.size()) + " characters; a row holds " +
                                 std::to_string(GAMEMAP_LINE),
                             why);
        out->level += line + "\n";
    }
    Proof_ReadProof(text, at, lineno, name, out);
    return 1;
}

int Proof_Load(const char* path, ProofFile* out, std::string* why) {
    char err[512];
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path, PROOF_MAX_FILE, &size, nullptr, err, sizeof(err));
    if (!buf) {
        *why = err;
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(buf), size);
    free(buf);
    return Proof_Parse(text, path, out, why);
}

std::string Proof_Format(const std::string& level, const std::vector<uint8_t>& steps, unsigned seed) {
    std::string out = level;
    if (!out.empty() && out.back() != '\n') out += "\n";
    if (steps.empty()) return out;
    // Rows the text leaves out are written empty, so that the proof comes after the last row.
    long w = 0, h = 0;
    long lines = static_cast<long>(std::count(out.begin(), out.end(), '\n'));
    if (sscanf(out.c_str(), "%ld %ld", &w, &h) == 2 && h >= 0 && h <= PROOF_MAX_CELLS && lines < h + 1)
        out.append(static_cast<size_t>(h + 1 - lines), '\n');
    char head[96];
    snprintf(head, sizeof(head), "# proof seed %u\n", seed);
    out += head;
    snprintf(head, sizeof(head), "%zu steps (%.1f s)", steps.size(),
             static_cast<double>(steps.size()) / 60.0);
    return out + Replay_Format(steps, head);
}

std::string Proof_LinkFragment(const std::string& file) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out = "#play=";
    for (size_t i = 0; i < file.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(file[i]) << 16;
        if (i + 1 < file.size()) v |= static_cast<uint8_t>(file[i + 1]) << 8;
        if (i + 2 < file.size()) v |= static_cast<uint8_t>(file[i + 2]);
        size_t n = file.size() - i >= 3 ? 4 : file.size() - i + 1;  // no padding
        for (size_t k = 0; k < n; k++) out += digits[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

// ---- the headless run ----

int Proof_OpenHeadless(int quiet) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    LogRedirect was = quiet ? Log_BeginRedirect(Log_Discard, nullptr) : LogRedirect{};
    int ok = GameLib_Init(640, 480, "Game", 60);
    if (ok) GameEnts_Init();
    Progress_RegisterRewind();
    GameLib_KeepCopies(1);  // as the game steps its world
    if (quiet) Log_EndRedirect(was);
    if (!ok) Log_Printf("Proof_OpenHeadless: No offscreen window.\n");
    return ok;
}

void Proof_Reset(unsigned seed) {
    int pos[2] = {0, 0};
    GameLib_SetPos(pos);
    game_level = 0;
    game_level_point = 1;
    game_level_reset = GameReset_Playing;
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey(static_cast<InputKey>(k), 0);
    srand(seed);
}

void Proof_Step(unsigned keys) {
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey(static_cast<InputKey>(k), (keys >> k) & 1);
    GameLib_ProcLoop();
}

LevelOutcome Proof_Outcome() {
    switch (game_level_reset) {
        case GameReset_Dead: return LevelOutcome_Dead;
        case GameReset_LevelDone: return LevelOutcome_Exit;
        case GameReset_GameDone: return LevelOutcome_End;
        default: return LevelOutcome_Playing;
    }
}

int Proof_Won(LevelOutcome outcome, ProofGoal goal, std::string* why) {
    if (goal == ProofGoal_Either) return 1;
    if (outcome == (goal == ProofGoal_End ? LevelOutcome_End : LevelOutcome_Exit)) return 1;
    if (outcome == LevelOutcome_Exit) *why = "took an exit, but the last level ends at the end point";
    if (outcome == LevelOutcome_End) *why = "reached an end point before the last level";
    return 0;
}

// After step `i`: -1 while playing on, else 1 when it won the goal and 0 when not, *why saying so.
static int Proof_Judge(size_t i, ProofGoal goal, std::string* why) {
    LevelOutcome outcome = Proof_Outcome();
    if (outcome == LevelOutcome_Playing) return -1;
    if (outcome == LevelOutcome_Dead) {
        *why = "died at step " + std::to_string(i + 1);
        return 0;
    }
    if (!Proof_Won(outcome, goal, why)) return 0;
    char won[96];
    snprintf(won, sizeof(won), "reaches the %s at step %zu (%.1f s)",
             outcome == LevelOutcome_End ? "end point" : "exit", i + 1, static_cast<double>(i + 1) / 60.0);
    *why = won;
    return 1;
}

int Proof_Replay(const std::vector<uint8_t>& steps, ProofGoal goal, std::string* why) {
    for (size_t i = 0; i < steps.size(); i++) {
        Proof_Step(steps[i]);
        int judged = Proof_Judge(i, goal, why);
        if (judged >= 0) return judged;
    }
    *why = "ran out of steps after " + std::to_string(steps.size());
    return 0;
}

// ---- a check within a budget, a slice at a time ----

static void Proof_GetKeys(InputKeyStatus* keys) {
    for (int k = 0; k < InputKey_Max; k++) keys[k] = Input_GetKey(static_cast<InputKey>(k));
}

// Puts each key back as it was, pressed or held, so that a key held across a check is not seen
// pressed again.
static void Proof_SetKeys(const InputKeyStatus* keys) {
    for (int k = 0; k < InputKey_Max; k++) {
        InputKey key = static_cast<InputKey>(k);
        Input_SetKey(key, 0);
        if (keys[k] != InputKey_Released) Input_SetKey(key, 1);
        if (keys[k] == InputKey_Holded) Input_SetKey(key, 1);
    }
}

// The game's progress and keys and the run's trade places: on entering a slice and on leaving it.
static void Proof_Swap(ProofRun* run) {
    int progress[3] = {game_level, game_level_point, game_level_reset};
    InputKeyStatus keys[InputKey_Max];
    Proof_GetKeys(keys);
    game_level = run->progress[0];
    game_level_point = run->progress[1];
    game_level_reset = run->progress[2];
    Proof_SetKeys(run->keys);
    std::copy(progress, progress + 3, run->progress);
    std::copy(keys, keys + InputKey_Max, run->keys);
}

static long Proof_Cells(const ProofRun& run) { return static_cast<long>(run.file.w) * run.file.h; }

int Proof_Begin(ProofRun* run, const ProofFile& file, const ProofBudget& budget) {
    *run = ProofRun();
    run->budget = budget;
    if (!file.has_proof) {
        run->why = file.no_proof.empty() ? "no proof" : file.no_proof;
        return 0;
    }
    run->file = file;
    if (run->file.w < 1 || run->file.h < 1) sscanf(file.level.c_str(), "%d %d", &run->file.w, &run->file.h);
    Proof_Swap(run);  // every key up, the progress zero, until Proof_Reset sets a new game's
    Proof_Reset(file.seed);
    GameLib_Begin(nullptr, nullptr, nullptr);  // no screen's hooks: nothing rebuilds or saves meanwhile
    if (!GameMap_CreateLevelText(file.level.data(), file.level.size(), "the level", 1)) {
        run->why = "the level cannot be built";
    } else if (!Proof_Player()) {
        run->why = "no save point 1 to start on";
    } else {
        run->running = 1;
    }
    Proof_Swap(run);
    return run->running;
}

// 1 when the budget allows one more step, else *why says it is too heavy.
static int Proof_WithinBudget(const ProofRun& run, std::string* why) {
    char line[192];
    if (run.budget.work > 0 && run.work + std::max(1L, Proof_Cells(run)) > run.budget.work) {
        snprintf(line, sizeof(line),
                 "%s: past step %zu in a room of %d x %d cells (a check may take %ld cell-steps)",
                 PROOF_TOO_HEAVY, run.step, run.file.w, run.file.h, run.budget.work);
    } else if (run.budget.ms > 0 && run.spent > run.budget.ms * 1000) {
        snprintf(line, sizeof(line), "%s: still playing at step %zu after %ld s of checking", PROOF_TOO_HEAVY,
                 run.step, run.budget.ms / 1000);
    } else {
        return 1;
    }
    *why = line;
    return 0;
}

int Proof_Continue(ProofRun* run, long slice_ms) {
    if (!run->running) return 0;
    Proof_Swap(run);
    GameLib_Silence(1);
    int64_t slice_start = Time_GetTime(), last = slice_start;
    int decided = 1;
    ProofVerdict verdict = ProofVerdict_Fail;
    for (;;) {
        if (Platform_QuitRequested()) {
            run->why = "stopped at step " + std::to_string(run->step) + " by a signal";
            verdict = ProofVerdict_Stopped;
            break;
        }
        if (run->step >= run->file.steps.size()) {
            run->why = "ran out of steps after " + std::to_string(run->file.steps.size());
            break;
        }
        if (!Proof_WithinBudget(*run, &run->why)) {
            verdict = ProofVerdict_Heavy;
            break;
        }
        Proof_Step(run->file.steps[run->step]);
        int judged = Proof_Judge(run->step, ProofGoal_Either, &run->why);
        run->step++;
        run->work += std::max(1L, Proof_Cells(*run));
        int64_t now = Time_GetTime();
        run->spent += now - last;
        last = now;
        if (judged >= 0) {
            verdict = judged ? ProofVerdict_Pass : ProofVerdict_Fail;
            break;
        }
        if (slice_ms > 0 && now - slice_start >= slice_ms * 1000) {
            decided = 0;
            break;
        }
    }
    GameLib_Silence(0);
    Proof_Swap(run);
    run->running = !decided;
    if (decided) run->verdict = verdict;
    return run->running;
}

double Proof_Progress(const ProofRun& run) {
    double total = static_cast<double>(run.file.steps.size());
    long cells = std::max(1L, Proof_Cells(run));
    if (run.budget.work > 0) total = std::min(total, static_cast<double>(run.budget.work / cells));
    return total > 0 ? std::min(1.0, static_cast<double>(run.step) / total) : 1.0;
}

ProofVerdict Proof_Check(const ProofFile& file, const ProofBudget& budget, std::string* why) {
    ProofRun run;
    if (Proof_Begin(&run, file, budget)) Proof_Continue(&run, 0);
    *why = run.why;
    return run.verdict;
}

void Proof_Remember(const ProofFile& file, ProofVerdict verdict, const std::string& why) {
    if (verdict == ProofVerdict_Stopped) return;
    ProofVerdict known;
    std::string said;
    if (Proof_Remembered(file, &known, &said)) return;
    if (_remembered.size() >= PROOF_REMEMBERED) _remembered.erase(_remembered.begin());
    _remembered.push_back({file.hash, file.size, verdict, why});
}

int Proof_Remembered(const ProofFile& file, ProofVerdict* verdict, std::string* why) {
    for (const ProofMemory& m : _remembered) {
        if (m.hash != file.hash || m.size != file.size) continue;
        *verdict = m.verdict;
        *why = m.why;
        return 1;
    }
    return 0;
}

int Proof_Verify(const ProofFile& file, std::string* why) {
    return Proof_Check(file, PROOF_BUDGET, why) == ProofVerdict_Pass;
}

// ---- the level as built ----

std::vector<Entity*> Proof_Entities(int type) {
    std::vector<Entity*> found;
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        if (e && GameLib_EntityState(i) >= 0 && (type < 0 || e->type == type)) found.push_back(e);
    }
    return found;
}

Entity* Proof_Player() {
    std::vector<Entity*> players = Proof_Entities(Ent_Player);
    return players.empty() ? nullptr : players[0];
}
