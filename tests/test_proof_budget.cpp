// The budget of a proof the player did not make: the campaign's proofs fit it many times over, a
// small room full of shooters with an hour's proof is refused as too heavy to check, a check played a
// slice at a time ends as the whole one does and leaves the game's progress alone between slices, and
// Ctrl+C, SIGTERM and SIGHUP stop --verify within a second.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "GameEnts.h"
#include "GameMap.h"
#include "MyLevels.h"
#include "Progress.h"
#include "ProgressState.h"
#include "Proof.h"
#include "Replay.h"
#include "e2e_support.h"
#include "game_fixture.h"

// Drives the proof checker at three depths: directly through Proof_Begin and Proof_Continue,
// through the My levels list, and as the built program run with --verify. Parsed feeds the direct
// cases: it turns a level text with its proof into a ProofFile, and a refused text or a missing
// proof is recorded as a failure while the file is still returned. Work is counted in cell-steps,
// the room's width times its height times the steps played. The game's progress, keys and sounds
// are global state that a check could disturb, so cases set or drain them before they compare.
static ProofFile Parsed(const std::string& text) {
    ProofFile file;
    std::string why;
    EXPECT_TRUE(Proof_Parse(text, "room.txt", &file, &why)) << why;
    EXPECT_TRUE(file.has_proof) << file.no_proof;
    return file;
}

TEST(ProofBudget, the_campaigns_largest_proof_costs_a_thirty_second_of_the_budget_or_less) {
    long largest = 0;
    std::string which;
    // Numbers without both a level and a proof file are skipped, so gaps in the campaign are fine.
    for (int n = 0; n < 100; n++) {
        char name[32];
        snprintf(name, sizeof(name), "level_%02d.txt", n);
        std::ifstream level(std::string(GAME_SOURCE_DIR) + "/data/" + name);
        std::ifstream proof(std::string(GAME_SOURCE_DIR) + "/data/proofs/" + name);
        if (!level || !proof) continue;
        long w = 0, h = 0;
        level >> w >> h;
        // The extra parentheses around the first iterator keep this a variable; without them the
        // line would declare a function.
        std::string text((std::istreambuf_iterator<char>(proof)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> steps;
        std::string why;
        ASSERT_TRUE(Replay_Parse(text, name, &steps, &why)) << why;
        // The cast keeps the product signed, like the budget it is compared with.
        long cost = w * h * static_cast<long>(steps.size());
        if (cost > largest) largest = cost, which = name;
    }
    // With nothing read, the largest cost would stay 0 and the comparison below would pass without
    // testing anything.
    ASSERT_GT(largest, 0) << "no campaign level found";
    // Multiplying the cost instead of dividing the budget avoids rounding.
    EXPECT_LE(largest * 32, PROOF_BUDGET_WORK) << which << " costs " << largest << " cell-steps";
}

// A fixture of its own name, because GoogleTest does not let TEST and TEST_F share a suite name
// and ProofBudget is already used with TEST.
class ProofBudgetWorld : public GameTest {};

// The steps' budget alone: the same verdict on a machine of any speed, and in a sanitizer's build.
static constexpr ProofBudget kSteps = {PROOF_BUDGET_WORK, 0};

// At 60 steps a second an hour is 216000 steps, and a 64 by 64 room has 4096 cells, so the hour
// costs 216000 * 4096 = 884736000 cell-steps against 1228800 for the 300-step proof. A limit of 0
// in a budget switches that limit off, as in the case bounded by time alone.
TEST_F(ProofBudgetWorld, an_hours_proof_in_a_64_by_64_room_is_too_heavy_and_a_short_one_is_checked) {
    struct Case {
        const char* what;
        int exit;
        const char* proof;
        ProofBudget budget;
        ProofVerdict verdict;
        const char* why;
    } cases[] = {
        {"an hour of walking into a wall", 0, "216000 R\n", kSteps, ProofVerdict_Heavy,
         "too heavy to check: past step"},
        {"a short proof that stops short", 0, "300 R\n", kSteps, ProofVerdict_Fail,
         "ran out of steps after 300"},
        {"an hour's proof that reaches the exit early", 1, "216000 R\n", kSteps, ProofVerdict_Pass,
         "reaches the exit"},
        {"past the time", 0, "216000 R\n", {0, 50}, ProofVerdict_Heavy, "too heavy to check: still playing"},
        {"no budget: played to its end", 0, "3000 R\n", PROOF_NO_BUDGET, ProofVerdict_Fail,
         "ran out of steps after 3000"},
    };
    for (const Case& c : cases) {
        ProofFile file = Parsed(HeavyRoom(64, 64, c.exit, std::string("# proof seed 1234\n") + c.proof));
        ProofRun run;
        ASSERT_TRUE(Proof_Begin(&run, file, c.budget)) << c.what << ": " << run.why;
        // A slice of 0 sets no pause: one call must carry the check to its verdict, and the return
        // of 0 says nothing is left to play.
        EXPECT_EQ(Proof_Continue(&run, 0), 0) << c.what;
        EXPECT_EQ(run.verdict, c.verdict) << c.what << ": " << run.why;
        EXPECT_NE(run.why.find(c.why), std::string::npos) << c.what << ": " << run.why;
        // Without a work limit the value is compared with itself, so the line then tests nothing.
        EXPECT_LE(run.work, c.budget.work > 0 ? c.budget.work : run.work) << c.what;
        if (c.verdict == ProofVerdict_Heavy && c.budget.work > 0) {
            // The division rounds down to the number of whole steps that fit, so the check must
            // stop before a step that would overrun the budget, not after it. A stop by time has
            // no such fixed step and is left out.
            EXPECT_EQ(run.step, static_cast<size_t>(PROOF_BUDGET_WORK / (64 * 64))) << c.what;
        }
    }
}

TEST_F(ProofBudgetWorld,
       a_check_in_slices_ends_as_the_whole_check_and_the_game_keeps_its_progress_meanwhile) {
    struct Case {
        const char* what;
        int exit;
        const char* proof;
    } cases[] = {
        {"reaches the exit", 1, "5000 R\n"},
        {"runs out of steps", 0, "1500 R\n"},
        {"too heavy", 0, "216000 R\n"},
    };
    for (const Case& c : cases) {
        ProofFile file = Parsed(HeavyRoom(64, 64, c.exit, std::string("# proof seed 1234\n") + c.proof));
        std::string whole_why;
        // The whole check runs before the progress and the key are set, so it cannot disturb the
        // values that the sliced run is compared with.
        ProofVerdict whole = Proof_Check(file, kSteps, &whole_why);
        game_level = 5, game_level_point = 3, game_level_reset = GameReset_Playing;
        // The proof holds only Right, so a held Up belongs to the game alone: if the proof's keys
        // leaked out between slices, it would read as released.
        Input_SetKey(InputKey_Up, 1);
        ProofRun run;
        ASSERT_TRUE(Proof_Begin(&run, file, kSteps)) << run.why;
        int slices = 0;
        double progress = 0;
        // A nonzero return means the check has paused with steps left, so the body sees the game's
        // state between slices and not after the verdict.
        while (Proof_Continue(&run, 1)) {
            slices++;
            EXPECT_EQ(game_level, 5) << c.what;
            EXPECT_EQ(game_level_point, 3) << c.what;
            EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Pressed) << c.what << ": the game's key changed";
            EXPECT_GE(Proof_Progress(run), progress) << c.what;
            progress = Proof_Progress(run);
        }
        // Guards the loop's checks: a run finished in one call would never have entered it.
        EXPECT_GT(slices, 2) << c.what;
        EXPECT_EQ(run.verdict, whole) << c.what << ": " << run.why;
        // The reason names the step reached, so equal texts also mean that slicing neither lost
        // nor repeated a step.
        EXPECT_EQ(run.why, whole_why) << c.what;
        EXPECT_EQ(game_level, 5) << c.what;
        Input_SetKey(InputKey_Up, 0);
    }
}

// ---- the whole program ----

static const std::string kGame = std::string(GAME_BINARY_DIR) + "/game";

// Links the pictures and sounds but no levels into data under the current directory, so the caller
// must already be in its scratch directory. A failed ASSERT here leaves only this helper; the
// calling test goes on.
static void LinkAssets() {
    mkdir("data", 0755);
    std::string src = std::string(GAME_SOURCE_DIR) + "/data/";
    std::string cmd = "for f in '" + src + "'*.bmp '" + src + "'*.wav; do ln -s \"$f\" data/; done";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

// Whether the process has its own handler for `sig` (the SigCgt mask of /proc/PID/status).
static bool Catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Signal n is bit n - 1 of the hexadecimal mask: SIGHUP (1) is bit 0, SIGINT (2) bit 1,
        // SIGTERM (15) bit 14. If the process is gone the file does not open and the answer is
        // false.
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
}

TEST(ProofBudgetE2e, verify_says_too_heavy_with_its_own_status_and_a_signal_stops_it_within_a_second) {
    ScratchDir dir("proof-budget");
    LinkAssets();
    WriteFile("room.txt", HeavyRoom(64, 64, 0, "# proof seed 1234\n216000 R\n"));
    // The spawned game inherits these, so it needs neither a display nor a sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pid_t pid = E2e_Spawn({kGame, "--verify", "room.txt"}, "verify.log");
    int status = E2e_WaitExit(pid, 60000);
    std::string out = ReadFile("verify.log");
    EXPECT_EQ(status, 3) << out;
    // past the step budget, or in a sanitizer's slow build past the time first
    EXPECT_EQ(out.rfind("room.txt TOO HEAVY (too heavy to check: ", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;

    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        pid = E2e_Spawn({kGame, "--verify", "room.txt"}, "verify.log");
        // Until the handler is in place the signal's default action would kill the process, and
        // the exit status and the STOPPED line would be missing.
        ASSERT_TRUE(E2e_PollUntil([&] { return Catches(pid, sig); }, 10000)) << strsignal(sig);
        E2e_Sleep(1000);  // past the window's start, into the check (3 s and more)
        kill(pid, sig);
        status = E2e_WaitExit(pid, 1000);
        // A game that outlives its second is killed and waited for, so it cannot write into the
        // next round's log; the negative status still fails the test below.
        if (status < 0) kill(pid, SIGKILL), E2e_WaitExit(pid, 5000);
        out = ReadFile("verify.log");
        EXPECT_EQ(status, 4) << strsignal(sig) << ": " << out;
        EXPECT_EQ(out.rfind("room.txt STOPPED (stopped at step", 0), 0u) << strsignal(sig) << ": " << out;
    }
}

// The three files share a name and a room and differ in one digit of the proof, so only their
// contents can tell them apart.
TEST(ProofBudget, a_verdict_is_remembered_by_the_files_bytes_and_a_stopped_check_is_not) {
    const std::string room = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n# proof seed 1234\n";
    ProofFile a = Parsed(room + "90 R\n"), b = Parsed(room + "91 R\n"), c = Parsed(room + "92 R\n");
    ProofVerdict verdict = ProofVerdict_Fail;
    std::string why;
    EXPECT_FALSE(Proof_Remembered(a, &verdict, &why));
    Proof_Remember(a, ProofVerdict_Heavy, "too heavy to check: here");
    Proof_Remember(c, ProofVerdict_Stopped, "stopped at step 3 by a signal");
    // Parsed afresh from the same text, which shows that the verdict belongs to the bytes and not
    // to the ProofFile object.
    ASSERT_TRUE(Proof_Remembered(Parsed(room + "90 R\n"), &verdict, &why));
    EXPECT_EQ(verdict, ProofVerdict_Heavy);
    EXPECT_EQ(why, "too heavy to check: here");
    EXPECT_FALSE(Proof_Remembered(b, &verdict, &why)) << "another file";
    EXPECT_FALSE(Proof_Remembered(c, &verdict, &why)) << "a stopped check decides nothing";
}

// ---- My levels ----

// The world as built: kinds and places.
static std::string Places() {
    std::string out;
    // Positions are cut to whole numbers and addresses are left out, since a level built again may
    // have its entities elsewhere in memory. The order of the entities counts in the comparison.
    for (Entity* e : Proof_Entities(-1))
        out += std::to_string(e->type) + "@" + std::to_string(static_cast<int>(e->pos[0])) + "," +
               std::to_string(static_cast<int>(e->pos[1])) + " ";
    return out;
}

TEST_F(ProofBudgetWorld, my_levels_checks_a_slice_a_step_once_a_file_and_gives_the_game_its_level_back) {
    const std::string corridor = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n";
    mkdir("levels", 0755);
    // The prefixes a, b and c fix the order of the list: the indices 0, 1 and 2 below rely on it.
    WriteFile("levels/a_won.txt", corridor + "# proof seed 1234\n90 R\n");
    WriteFile("levels/b_heavy.txt", HeavyRoom(64, 64, 0, "# proof seed 1234\n216000 R\n"));
    WriteFile("levels/c_plain.txt", corridor);
    // The game's own level has another size than the checked rooms, so a world left behind by a
    // check would show in Places.
    WriteLevel(0, "5 3", {"# # # # # ", "# S1. E # ", "m m m m m "});
    Start(0, 1);
    game_started = 1;
    std::string game = Places();

    MyLevels_Scan();
    ASSERT_EQ(MyLevels_Count(), 3);
    // Two of the three files wait; the plain corridor has no proof to play.
    EXPECT_EQ(MyLevels_Checking(), 2) << "the scan plays no proof";
    EXPECT_EQ(MyLevels_State(0), "its proof is waiting to be checked");
    EXPECT_EQ(MyLevels_State(2), "unproven: no proof after the level's rows");
    EXPECT_EQ(Places(), game);
    int steps = 0;
    // The cap turns a check that never ends into a failure instead of a hang.
    while (MyLevels_Checking() && steps < 100000) {
        MyLevels_Proc();
        steps++;
    }
    EXPECT_EQ(MyLevels_State(0), "PROVEN");
    EXPECT_EQ(MyLevels_State(1).rfind("too heavy to check: ", 0), 0u) << MyLevels_State(1);
    EXPECT_GT(steps, 20) << "an hour's proof in a 64 x 64 room checked in a few steps' slices";
    EXPECT_EQ(Places(), game) << "the game's level is built again once the checks are done";

    // Seen again, a file is not checked again; changed, it is.
    MyLevels_Scan();
    EXPECT_EQ(MyLevels_Checking(), 0);
    EXPECT_EQ(MyLevels_State(0), "PROVEN");
    EXPECT_EQ(MyLevels_State(1).rfind("too heavy to check", 0), 0u);
    // The level and the steps stay the same and only a comment line is added, yet the bytes
    // differ, so this one file waits again while the heavy one keeps its verdict.
    WriteFile("levels/a_won.txt", corridor + "# proof seed 1234\n# changed\n90 R\n");
    MyLevels_Scan();
    EXPECT_EQ(MyLevels_Checking(), 1);
    // Left while a check is under way: the game's level is back.
    MyLevels_Proc();
    // One step has begun the check and left it unfinished, so stopping must itself rebuild the
    // game's level.
    MyLevels_StopChecks();
    EXPECT_EQ(Places(), game);
    // The flag is global and would otherwise stay set for later tests.
    game_started = 0;
}

TEST_F(ProofBudgetWorld, a_proof_checked_behind_a_screen_makes_no_sound_and_a_played_one_does) {
    const std::string level = "7 3\n# # # # # # # \n# S1. . . . # \n> . . . . . # \n";
    ProofFile file = Parsed(level + "# proof seed 1234\n200 R\n");
    // Sounds left over from earlier play would be counted as the check's own.
    DrainMixer();
    std::string why;
    // The room has no exit, so the 200 steps run out and the verdict is a failure; the shooter on
    // the bottom row has that time to fire.
    EXPECT_EQ(Proof_Check(file, kSteps, &why), ProofVerdict_Fail) << why;
    EXPECT_EQ(Playing(snd_shootarrow), 0) << "the check's shooter was heard";
    // The same steps played as the level tools play them are heard.
    Proof_Reset(file.seed);
    ASSERT_TRUE(GameMap_CreateLevelText(file.level.data(), file.level.size(), "the level", 1));
    Proof_Replay(file.steps, ProofGoal_Either, &why);
    // The control for the silence above: it proves that this room and these steps do produce a
    // shot.
    EXPECT_GT(Playing(snd_shootarrow), 0) << "no shot heard: the case shows nothing";
}
