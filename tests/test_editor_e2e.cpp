// The level editor, --play and --verify in the real binary: the editor driven by the mouse and typed
// keys under a private X server, its file read back byte for byte, a test-play to the exit that
// becomes the file's proof; --play and the player's own levels played from key files; and the
// headless check on a table of small files.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

static const std::string kGame = std::string(GAME_BINARY_DIR) + "/game";

// The exit status and the output of build/game with these arguments.
static int RunGame(const std::string& args, std::string* out) {
    std::string all = E2e_Shell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kGame + " " + args +
                                " 2>&1; echo \"rc=$?\"");
    size_t at = all.rfind("rc=");
    *out = all.substr(0, at == 0 ? 0 : at - 1);
    return atoi(all.c_str() + at + 3);
}

// The room's cell (i, j) in the window: a room wider than the map is shown from one cell left of it,
// and every room from one cell above, under the 16-pixel line at the top.
static std::string CellAt(int i, int j) {
    return std::to_string(32 * i + 32 + 16) + " " + std::to_string(16 + 32 * j + 32 + 16);
}

class EditorE2e : public E2eGame {
  protected:
    void Click(int i, int j, int button = 1) {
        E2e_Shell("xdotool mousemove --window " + window + " " + CellAt(i, j) + " click " +
                  std::to_string(button));
        E2e_Sleep(150);
    }
    void Type(const std::string& text) {
        E2e_Shell("xdotool type '" + text + "'");
        E2e_Sleep(150);
    }
    void Chord(const std::string& chord) {
        E2e_Shell("xdotool key " + chord);
        E2e_Sleep(200);
    }
};

// The new room, 20 x 15, walls round, with the changes the test makes.
static std::string NewRoom(const std::vector<std::string>& changes) {
    std::vector<std::string> rows(15);
    for (int j = 0; j < 15; j++) {
        for (int i = 0; i < 20; i++) {
            bool edge = i == 0 || j == 0 || i == 19 || j == 14;
            rows[j] += !edge ? ". " : j == 14 ? "m " : "# ";
        }
    }
    for (const std::string& c : changes) {  // "i j XY"
        int i = atoi(c.c_str()), j = atoi(c.c_str() + c.find(' ') + 1);
        rows[j].replace(2 * i, 2, c.substr(c.size() - 2));
    }
    std::string text = "20 15\n";
    for (const std::string& r : rows) text += r + "\n";
    return text;
}

TEST_F(EditorE2e, a_room_painted_with_the_mouse_undone_saved_and_test_played_to_its_exit_is_proven) {
    E2e_LinkAssets();
    StartGame({kGame, "--edit", "room.txt"});
    Type("1");
    Click(3, 3);
    Type("E");
    Click(8, 3);
    Type("r");
    Click(5, 6);
    Click(6, 6);
    Click(6, 6, 3);   // the right button paints floor
    Chord("ctrl+z");  // the rock on (6, 6) is back
    Type("#");
    Click(10, 10);
    Chord("ctrl+z");  // no column
    Chord("ctrl+z");  // nor that rock
    Chord("ctrl+y");  // the rock again
    EXPECT_NE(access("room.txt", F_OK), 0) << "written before Ctrl+S";

    // Escape with unsaved changes asks; Escape again goes back to the editor.
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 800), -1) << ReadFile("game.log");
    Key("Escape");
    Chord("ctrl+s");
    std::string want = NewRoom({"3 3 S1", "8 3 E ", "5 6 r ", "6 6 r "});
    EXPECT_EQ(ReadFile("room.txt"), want);

    // Test-play from save point 1 (the pointer is on no save point), walk to the exit, a key back.
    E2e_Shell("xdotool mousemove --window " + window + " 600 470");
    Key("Return");
    E2e_Sleep(300);
    Key("Right", 1500);
    E2e_Sleep(300);
    Key("space");
    E2e_PollUntil([&] { return ReadFile("room.txt").size() > want.size(); }, 5000);  // the proof written
    std::string proven = ReadFile("room.txt");
    ASSERT_GT(proven.size(), want.size()) << "no proof written: " << ReadFile("game.log");
    EXPECT_EQ(proven.substr(0, want.size()), want);
    EXPECT_NE(proven.find("\n# proof seed 1234\n"), std::string::npos) << proven;
    std::string line;
    EXPECT_EQ(RunGame("--verify room.txt", &line), 0) << line;
    EXPECT_NE(line.find("room.txt PASS (reaches the exit at step"), std::string::npos) << line;

    Key("Escape");  // nothing unsaved: the editor closes at once
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
    EXPECT_NE(access("game.save", F_OK), 0) << "the player's progress was written";
}

TEST_F(EditorE2e, leaving_with_unsaved_changes_asks_and_d_leaves_them_unwritten) {
    E2e_LinkAssets();
    StartGame({kGame, "--edit", "levels/mine.txt"});
    Type("B");
    Click(4, 4);
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 800), -1) << "left without asking";
    Key("d");
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
    EXPECT_NE(access("levels/mine.txt", F_OK), 0);
}

// SIGTERM or SIGHUP (a logout) with unsaved changes: they are kept beside the file, and offered the
// next time it is opened; R restores them, Ctrl+S saves them and the copy goes.
TEST_F(EditorE2e, a_signal_keeps_the_unsaved_room_in_a_recovery_copy_offered_at_the_next_opening) {
    E2e_LinkAssets();
    const std::string want = NewRoom({"3 3 S1", "8 3 E "});
    for (int sig : {SIGTERM, SIGHUP}) {
        remove("room.txt");
        remove("room.txt.recover");
        StartGame({kGame, "--edit", "room.txt"});
        Type("1");
        Click(3, 3);
        Type("E");
        Click(8, 3);
        kill(game, sig);
        EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
        game = -1;
        EXPECT_NE(ReadFile("game.log").find("the changes to room.txt are kept in room.txt.recover"),
                  std::string::npos)
            << ReadFile("game.log");
        EXPECT_NE(access("room.txt", F_OK), 0) << "the file was written without a save";
        EXPECT_EQ(ReadFile("room.txt.recover"), want) << strsignal(sig);
    }
    StartGame({kGame, "--edit", "room.txt"});
    Type("r");  // restore them
    Chord("ctrl+s");
    EXPECT_TRUE(E2e_PollUntil([&] { return ReadFile("room.txt") == want; }, 3000)) << ReadFile("room.txt");
    EXPECT_NE(access("room.txt.recover", F_OK), 0) << "the copy stays after the save";
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
}

// Another editor saved the file meanwhile: Ctrl+S asks first, N puts this room beside it, K writes
// over it.
TEST_F(EditorE2e, saving_over_a_file_changed_on_disk_asks_and_keeps_both_when_told) {
    E2e_LinkAssets();
    const std::string theirs = NewRoom({"5 5 B "});
    WriteFile("room.txt", NewRoom({}));
    StartGame({kGame, "--edit", "room.txt"});
    Type("r");
    Click(3, 3);
    WriteFile("room.txt", theirs);  // the other editor's save
    Chord("ctrl+s");
    EXPECT_EQ(ReadFile("room.txt"), theirs) << "written over the other editor's file without asking";
    Type("n");
    const std::string mine = NewRoom({"3 3 r "});
    EXPECT_TRUE(E2e_PollUntil([&] { return ReadFile("room_2.txt") == mine; }, 3000))
        << ReadFile("room_2.txt");
    EXPECT_EQ(ReadFile("room.txt"), theirs);
    // The editor holds room_2.txt now; written there meanwhile, K keeps this room over it.
    WriteFile("room_2.txt", theirs);
    Type("#");
    Click(4, 4);
    Chord("ctrl+s");
    EXPECT_EQ(ReadFile("room_2.txt"), theirs);
    Type("k");
    const std::string mine2 = NewRoom({"3 3 r ", "4 4 # "});
    EXPECT_TRUE(E2e_PollUntil([&] { return ReadFile("room_2.txt") == mine2; }, 3000))
        << ReadFile("room_2.txt");
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
}

TEST_F(EditorE2e, play_plays_one_level_and_returns_to_the_shell_after_level_complete) {
    E2e_LinkAssets();
    WriteFile("corridor.txt", "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n");
    StartSteps({kGame, "--play", "corridor.txt"});
    // A single file goes by its own name at the top left, not by a campaign's number.
    Hold("-", 2);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 16, 16, "corridor.txt", 255, 255, 255) &&
               !E2e_ShowsText(s, 16, 16, "Level: 1.1", 255, 255, 255);
    })) << ReadFile("game.log");
    Hold("right", 70);
    Played();
    EXPECT_EQ(E2e_WaitExit(game, 300), -1) << "gone before a key after the level";
    Hold("space", 12);
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
    EXPECT_NE(access("game.save", F_OK), 0) << "the player's progress was written";
}

TEST(VerifyE2e, verify_passes_a_file_whose_proof_wins_and_fails_every_other_with_one_line) {
    ScratchDir dir("verify-table");
    E2e_LinkAssets();
    const std::string corridor = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n";
    struct Case {
        const char* file;
        std::string bytes;
        int status;
        const char* says;
    } cases[] = {
        {"won.txt", corridor + "# proof seed 1234\n90 R\n", 0, "won.txt PASS (reaches the exit at step"},
        {"short.txt", corridor + "# proof seed 1234\n10 R\n", 1,
         "short.txt FAIL (ran out of steps after 10)"},
        {"dies.txt", "7 3\n# # # # # # # \n# S1| . . E # \nm m m m m m m \n# proof seed 1234\n90 R\n", 1,
         "dies.txt FAIL (died at step"},
        {"none.txt", corridor, 1, "none.txt FAIL (no proof after the level's rows)"},
        {"badline.txt", corridor + "# proof seed 1234\n90 R\nten L\n", 1,
         "badline.txt FAIL (badline.txt:7: the count \"ten\" is not a whole number)"},
        {"binary.txt",
         std::string("\x7f"
                     "ELF\x02\x01",
                     6),
         1, "binary.txt FAIL (binary.txt:1: the byte 0x7f"},
        {"wide.txt", "9000 2\n", 1, "wide.txt FAIL (wide.txt:1: the level is 9000 cells wide"},
    };
    for (const Case& c : cases) {
        WriteFile(c.file, c.bytes);
        std::string out;
        EXPECT_EQ(RunGame(std::string("--verify ") + c.file, &out), c.status) << c.file << ": " << out;
        EXPECT_EQ(out.rfind(c.says, 0), 0u) << c.file << ": " << out;
        EXPECT_EQ(out.find('\n'), std::string::npos) << c.file << ": more than one line: " << out;
    }
    std::string out;
    EXPECT_EQ(RunGame("--verify missing.txt", &out), 1) << out;
    EXPECT_EQ(out.rfind("missing.txt FAIL (", 0), 0u) << out;
}

TEST_F(EditorE2e, my_levels_lists_the_players_files_proven_or_not_and_deletes_one_after_asking) {
    E2e_LinkAssets();
    mkdir("levels", 0755);
    const std::string corridor = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n";
    WriteFile("levels/a_won.txt", corridor + "# proof seed 1234\n90 R\n");
    WriteFile("levels/b_dies.txt",
              "7 3\n# # # # # # # \n# S1| . . E # \nm m m m m m m \n# proof seed 1234\n90 R\n");
    StartSteps();
    Hold("l", 12);
    Hold("right", 12);
    // The selected row is yellow: its name, then its state from the 28th character.
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 8, 64, "> a_won.txt", 255, 255, 0) &&
               E2e_ShowsText(s, 224, 64, "PROVEN", 255, 255, 0);
    })) << ReadFile("game.log");
    Hold("down", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 8, 80, "> b_dies.txt", 255, 255, 0) &&
               E2e_ShowsText(s, 224, 80, "unproven: died at step", 255, 255, 0);
    }));
    Hold("delete", 12);
    Hold("n", 12);  // kept
    Played();
    EXPECT_EQ(access("levels/b_dies.txt", F_OK), 0);
    Hold("delete", 12);
    Hold("y", 12);
    E2e_PollUntil([] { return access("levels/b_dies.txt", F_OK) != 0; }, 3000);
    EXPECT_NE(access("levels/b_dies.txt", F_OK), 0);
    EXPECT_EQ(access("levels/a_won.txt", F_OK), 0);
}

TEST_F(EditorE2e, the_room_grows_by_columns_and_shrinks_by_rows_and_undo_takes_it_back) {
    E2e_LinkAssets();
    StartGame({kGame, "--edit", "room.txt"});
    Chord("ctrl+Right");
    Chord("ctrl+Right");  // two columns of void on the right
    Chord("ctrl+Up");     // the bottom row gone
    Chord("ctrl+s");
    std::string grown = NewRoom({});
    std::string want = "22 14\n";
    for (int j = 1; j <= 14; j++) {
        size_t from = 0;
        for (int k = 0; k < j; k++) from = grown.find('\n', from) + 1;
        want += grown.substr(from, 40) + "    \n";
    }
    EXPECT_EQ(ReadFile("room.txt"), want);
    Chord("ctrl+z");
    Chord("ctrl+z");
    Chord("ctrl+z");
    Chord("ctrl+s");
    EXPECT_EQ(ReadFile("room.txt"), NewRoom({}));
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
}

TEST_F(EditorE2e, a_title_and_author_typed_in_the_editor_are_written_and_shown_where_the_level_plays) {
    E2e_LinkAssets();
    StartGame({kGame, "--edit", "room.txt"});
    Type("1");
    Click(3, 3);
    Chord("ctrl+t");
    Type("The  Hall");  // two spaces: kept as one
    Key("Tab");
    Type("Ann");
    Key("Return");
    Chord("ctrl+s");
    const std::string want = NewRoom({"3 3 S1"}) + "# title: The Hall\n# author: Ann\n";
    EXPECT_EQ(ReadFile("room.txt"), want);
    Chord("ctrl+t");
    Type("Lost");
    Key("Escape");  // the box closes with the title as it was; the editor stays
    EXPECT_EQ(E2e_WaitExit(game, 800), -1) << ReadFile("game.log");
    Key("Escape");  // nothing unsaved: the editor closes
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
    EXPECT_EQ(ReadFile("room.txt"), want);

    // --play: the name band along the bottom and the level line say the title as the level starts.
    StartSteps({kGame, "--play", "room.txt"});
    Hold("-", 30);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 288, 456, "The Hall", 255, 255, 255) &&
               E2e_ShowsText(s, 16, 16, "The Hall", 255, 255, 255);
    })) << ReadFile("game.log");
    EndKeys();
    StopGame();

    // The link screen names it and its author; My levels lists it by its title.
    StartSteps({kGame, "--link", "room.txt"});
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 16, 148, "\"The Hall\" by Ann", 255, 255, 255);
    })) << ReadFile("game.log");
    mkdir("levels", 0755);
    WriteFile("levels/room.txt", want);
    Hold("escape", 12);  // on to the title
    Hold("l", 12);
    Hold("right", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 8, 64, "> The Hall", 255, 255, 0) &&
               E2e_ShowsText(s, 8, 420, "levels/room.txt: \"The Hall\" by Ann", 204, 204, 204);
    })) << ReadFile("game.log");
}

// The room's cell (i, j) while [z] shows the whole new room: 16-pixel cells, centred in the room's
// area (480 x 416 under the 16-pixel line).
static std::string ZoomedCellAt(int i, int j) {
    return std::to_string(80 + 16 * i + 8) + " " + std::to_string(16 + 88 + 16 * j + 8);
}

TEST_F(EditorE2e, shapes_and_a_selection_made_with_the_mouse_are_written_and_undone_a_step_each) {
    E2e_LinkAssets();
    StartGame({kGame, "--edit", "room.txt"});
    auto drag = [&](const std::string& from, const std::string& to, int hold_ms) {
        E2e_Shell("xdotool mousemove --window " + window + " " + from + " mousedown 1");
        E2e_Sleep(150);
        E2e_Shell("xdotool mousemove --window " + window + " " + to);
        E2e_Sleep(150 + hold_ms);
        E2e_Shell("xdotool mouseup 1");
        E2e_Sleep(150);
    };
    auto saved = [&](const std::vector<std::string>& changes, const char* what) {
        Chord("ctrl+s");
        EXPECT_EQ(ReadFile("room.txt"), NewRoom(changes)) << what;
    };
    // The whole room at a glance; a column of holes dragged from row 1 to row 13 in one quick move.
    Type("z|");
    drag(ZoomedCellAt(3, 1), ZoomedCellAt(3, 13), 0);
    std::vector<std::string> room;
    for (int j = 1; j <= 13; j++) room.push_back("3 " + std::to_string(j) + " | ");
    saved(room, "the column of holes");

    // A box of barrels dragged to the right edge of the room's area: the view scrolls to the last
    // column, under the palette before.
    Type("zoB");
    drag(CellAt(5, 2), "474 " + CellAt(5, 3).substr(CellAt(5, 3).find(' ') + 1), 1500);
    for (int i = 5; i <= 19; i++) {
        room.push_back(std::to_string(i) + " 2 B ");
        room.push_back(std::to_string(i) + " 3 B ");
    }
    saved(room, "the box to the far wall");

    // Select three barrels by two, drag them four rows down, then a quarter turn.
    Type("zc");
    drag(ZoomedCellAt(5, 2), ZoomedCellAt(7, 3), 0);
    drag(ZoomedCellAt(6, 2), ZoomedCellAt(6, 6), 0);
    std::vector<std::string> moved = room;
    for (int i = 5; i <= 7; i++) {
        for (int j : {2, 3}) moved.push_back(std::to_string(i) + " " + std::to_string(j) + " . ");
        for (int j : {6, 7}) moved.push_back(std::to_string(i) + " " + std::to_string(j) + " B ");
    }
    saved(moved, "the selection moved");
    Type("]");
    std::vector<std::string> turned = moved;
    for (int i = 5; i <= 7; i++) {
        for (int j : {6, 7}) turned.push_back(std::to_string(i) + " " + std::to_string(j) + " . ");
    }
    for (int i = 5; i <= 6; i++) {
        for (int j = 6; j <= 8; j++) turned.push_back(std::to_string(i) + " " + std::to_string(j) + " B ");
    }
    saved(turned, "the selection turned");
    Chord("ctrl+z");
    saved(moved, "the turn undone");

    // F1: every key on one page over the room; Escape closes it, not the editor.
    Key("F1");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return E2e_ShowsText(s, 16, 34, "The editor's keys and mouse", 255, 255, 102);
    })) << ReadFile("game.log");
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 800), -1) << ReadFile("game.log");
    Key("Escape");  // the selection let go
    EXPECT_EQ(E2e_WaitExit(game, 800), -1) << ReadFile("game.log");
    Key("Escape");  // nothing unsaved: the editor closes
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
}

TEST_F(EditorE2e,
       my_levels_lists_a_file_edited_elsewhere_under_recent_until_it_is_gone_and_a_new_one_is_named) {
    E2e_LinkAssets();
    mkdir("elsewhere", 0755);
    WriteFile("elsewhere/far.txt", "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n");
    StartSteps({kGame, "--edit", "elsewhere/far.txt"});
    Hold("escape", 6);  // nothing changed: the editor closes at once
    EXPECT_EQ(E2e_WaitExit(game, 5000), 0) << ReadFile("game.log");
    game = -1;
    EndKeys();
    EXPECT_EQ(ReadFile("recent_levels.txt"), dir->path + "/elsewhere/far.txt\n");

    StartSteps();
    Hold("l", 12);
    Hold("right", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 8, 64, "Recent: edited elsewhere", 153, 153, 204) &&
               E2e_ShowsText(s, 8, 80, "> far.txt", 255, 255, 0);
    })) << ReadFile("game.log");
    // N makes a new level; its first save asks its name, the first free one offered: rubbed out,
    // "hall" typed.
    Hold("n", 12);
    Hold("left_ctrl+s", 12);
    for (int k = 0; k < 8; k++) Hold("backspace", 2);
    for (const char* c : {"h", "a", "l", "l"}) Hold(c, 2);
    Hold("return", 12);
    Hold("escape", 12);
    Played();
    EXPECT_EQ(ReadFile("levels/hall.txt"), NewRoom({}));
    remove("elsewhere/far.txt");
    Hold("left", 12);
    Hold("right", 12);  // read again: the file that is gone is no longer listed
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 8, 64, "> hall.txt", 255, 255, 0) &&
               !E2e_ShowsText(s, 8, 80, "Recent", 153, 153, 204);
    })) << ReadFile("game.log");
}

TEST_F(EditorE2e, a_gap_in_a_line_of_holes_is_warned_of_on_saving_and_w_frames_the_exit_it_opens) {
    E2e_LinkAssets();
    // The barrel must fill the line of holes, but one hole is floor: the exit is a walk.
    WriteFile("room.txt",
              "7 5\n# # # # # # # \n# S1B | . E # \n# . . . . | # \n# . . . . . # \nm m m m m m m \n");
    StartGame({kGame, "--edit", "room.txt"});
    Chord("ctrl+s");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return E2e_ShowsText(s, 4, 449, "The exit at (5, 1) is reached by walking alone", 255, 115, 89);
    })) << ReadFile("game.log");
    Type("w");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return E2e_ShowsText(s, 4, 435, "The exit at (5, 1) is reached by walking alone", 255, 255, 102);
    })) << ReadFile("game.log");
    // The gap filled: no warning is left.
    Type("|");
    // A room narrower than the map is centred in it: 128 pixels from its left for 7 cells.
    E2e_Shell("xdotool mousemove --window " + window + " " + std::to_string(128 + 32 * 4 + 16) + " " +
              CellAt(4, 2).substr(CellAt(4, 2).find(' ') + 1) + " click 1");
    E2e_Sleep(150);
    Chord("ctrl+s");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return E2e_ShowsText(s, 4, 449, "No warnings.", 128, 230, 128);
    })) << ReadFile("game.log");
    EXPECT_EQ(ReadFile("room.txt"),
              "7 5\n# # # # # # # \n# S1B | . E # \n# . . . | | # \n# . . . . . # \nm m m m m m m \n");
}
