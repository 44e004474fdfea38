// The editor's shapes and selections on small rooms: a table of changes made one after another as
// the mouse and keys make them, each checked in the room, in the file Ctrl+S writes, and as one
// undo step; the pure shapes (a turn's shooters) on their own; and the warnings, each with its cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Editor.h"
#include "EditorShapes.h"
#include "EditorWarnings.h"
#include "test_support.h"

// A cell is two characters wide, so the width is half the first row's length: four rows of ten
// characters get the header "5 4". The rows list must not be empty, because the first row is read
// for the width.
static std::string Room(const std::vector<std::string>& rows) {
    std::string text = std::to_string(rows[0].size() / 2) + " " + std::to_string(rows.size()) + "\n";
    for (const std::string& r : rows) text += r + "\n";
    return text;
}

// The cases build on each other: each one starts from the room the case before it left, with its
// selection and copied block. Adding, dropping or reordering a case therefore changes what the
// later ones must expect.
TEST(EditorShapes, each_change_is_one_undo_step_and_the_written_file_holds_the_room) {
    ScratchDir dir("editor-shapes");
    ASSERT_TRUE(Editor_Load("room.txt"));  // none there: a new room
    ASSERT_TRUE(Editor_SetText(Room({". . . . . ", ". > B . . ", ". V . . . ", ". . . . . "})));
    // The selection follows a changed block. After "paste 3 0" the 2 x 2 copy at (3, 0) is the
    // selected one, so "move -3 2" carries it to (0, 2) and leaves floor behind, and "cut" then
    // takes it from there. Pasting it at (4, 3) in a 5 x 4 room keeps just its top-left cell, B.
    struct Case {
        std::vector<const char*> commands;  // the last one makes the change
        std::vector<std::string> rows;
    } cases[] = {
        {{"take #", "box 0 0 4 3"}, {"# # # # # ", "# > B . # ", "# V . . # ", "# # # # # "}},
        {{"take |", "line 3 1 3 2"}, {"# # # # # ", "# > B | # ", "# V . | # ", "# # # # # "}},
        {{"take L", "fill 2 2"}, {"# # # # # ", "# > B | # ", "# V L | # ", "# # # # # "}},
        // A quarter turn clockwise: right shoots down, down shoots left.
        {{"select 1 1 2 2", "turn"}, {"# # # # # ", "# < V | # ", "# L B | # ", "# # # # # "}},
        {{"flipacross"}, {"# # # # # ", "# V > | # ", "# B L | # ", "# # # # # "}},
        {{"flipdown"}, {"# # # # # ", "# B L | # ", "# A > | # ", "# # # # # "}},
        {{"copy", "paste 3 0"}, {"# # # B L ", "# B L A > ", "# A > | # ", "# # # # # "}},
        {{"move -3 2"}, {"# # # . . ", "# B L . . ", "B L > | # ", "A > # # # "}},
        {{"cut"}, {"# # # . . ", "# B L . . ", ". . > | # ", ". . # # # "}},
        {{"paste 4 3"}, {"# # # . . ", "# B L . . ", ". . > | # ", ". . # # B "}},  // cut at the edge
        {{"select 1 1 2 1", "delete"}, {"# # # . . ", "# . . . . ", ". . > | # ", ". . # # B "}},
        // A 2 x 1 block turned back stands 1 x 2 from its top-left; right shoots up.
        {{"select 2 2 3 2", "turnback"}, {"# # # . . ", "# . . . . ", ". . | . # ", ". . A # B "}},
        {{"take 1", "box 0 0 1 0"}, {". S1# . . ", "# . . . . ", ". . | . # ", ". . A # B "}},  // one start
        {{"take .", "filledbox 4 3 0 0"}, {". . . . . ", ". . . . . ", ". . . . . ", ". . . . . "}},
        {{"take r", "line 0 0 4 3"}, {"r . . . . ", ". r . . . ", ". . r r . ", ". . . . r "}},
    };
    for (const Case& c : cases) {
        std::string what = c.commands.back();
        // Taken ahead of all the case's commands, while a single undo is made after them. A take,
        // select or copy that altered the room itself would thus fail the undo check, as would a
        // change split into two steps.
        std::string before = Editor_Text();
        for (const char* command : c.commands) ASSERT_TRUE(Editor_Command(command)) << command;
        std::string after = Room(c.rows);
        EXPECT_EQ(Editor_Text(), after) << what;
        ASSERT_TRUE(Editor_Command("save"));
        EXPECT_EQ(ReadFile("room.txt"), after) << what;
        Editor_Command("undo");
        EXPECT_EQ(Editor_Text(), before) << what << ": not one undo step";
        // Redo does more than test itself: it puts the change back, and the next case needs it
        // there to start from.
        Editor_Command("redo");
        EXPECT_EQ(Editor_Text(), after) << what;
    }
    // An unknown command and a box with too few numbers must both be refused with false.
    EXPECT_FALSE(Editor_Command("spin"));
    EXPECT_FALSE(Editor_Command("box 1"));
}

TEST(EditorShapes, a_turn_four_times_and_a_flip_twice_give_the_block_back) {
    EditorBlock b;
    b.w = 3;
    b.h = 2;
    b.rows = {"> V S2", "A < E "};
    // With 1 the block turns clockwise: width and height swap, and the cell at (x, y) lands at (h
    // - 1 - y, x). The A at (0, 1) goes to (0, 0) and becomes >, while S2 and E move without
    // changing, since they have no direction.
    EditorBlock t = EditorShapes_Turn(b, 1);
    EXPECT_EQ(t.w, 2);
    EXPECT_EQ(t.h, 3);
    EXPECT_EQ(t.rows, (std::vector<std::string>{"> V ", "A < ", "E S2"}));
    // With 0 the turn goes the other way, so it must undo the one above, shooters included.
    EditorBlock back = EditorShapes_Turn(t, 0);
    EXPECT_EQ(back.rows, b.rows);
    EditorBlock four = b;
    for (int k = 0; k < 4; k++) four = EditorShapes_Turn(four, 1);
    EXPECT_EQ(four.rows, b.rows);
    EXPECT_EQ(EditorShapes_Flip(EditorShapes_Flip(b, 1), 1).rows, b.rows);
    // With 0 the rows trade places and the up and down shooters swap, so "A < E " becomes the top
    // row "V < E ". Sideways shooters keep their direction.
    EXPECT_EQ(EditorShapes_Flip(b, 0).rows, (std::vector<std::string>{"V < E ", "> A S2"}));
}

// The whole list is compared, so the order of the warnings counts as well as their text, and a
// sound room must give an empty list. In the last room the cut-off parts come in reading order of
// their first cell: (6, 1), then (1, 3), then (3, 3).
TEST(EditorWarnings, each_names_its_cell_and_a_sound_room_has_none) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<std::string> warnings;  // "text @ i j"
    } cases[] = {
        {"a barrel that must be pushed into the line of holes",
         {"# # # # # # ", "# S1B | E # ", "m m m m m m "},
         {}},
        {"a gap in the line of holes: the exit is a walk",
         {"# # # # # # ", "# S1B | E # ", "# . . . . # ", "m m m m m m "},
         {"The exit at (4, 1) is reached by walking alone: no barrel to push. @ 4 1"}},
        {"a lamp and a save point behind columns, a shooter into a rock",
         {"# # # # # # ", "# S1l . S2# ", "# . # > r # ", "# . . . # m ", "m m m m m m "},
         {"The lamp at (2, 1) is hidden by the column below it. @ 2 1",
          "The save point at (4, 1) is hidden by the column below it. @ 4 1",
          "The shooter at (3, 2) fires into the wall at (4, 2). @ 3 2",
          "2 cells from (3, 1) cannot be reached from the start. @ 3 1"}},
        {"three parts walled off",
         {"# # # # # # # ", "# S1B | E # . ", "m m m m m m . ", "# . # . . . # "},
         {"2 cells from (6, 1) cannot be reached from the start. @ 6 1",
          "1 cell from (1, 3) cannot be reached from the start. @ 1 3",
          "3 cells from (3, 3) cannot be reached from the start. @ 3 3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        int w = static_cast<int>(c.rows[0].size() / 2), h = static_cast<int>(c.rows.size());
        // The cell is stated twice, in the text and in i and j, and joining them makes a mismatch
        // between the two fail.
        for (const EditorWarning& wn : EditorWarnings_Find(c.rows, w, h))
            got.push_back(wn.text + " @ " + std::to_string(wn.i) + " " + std::to_string(wn.j));
        EXPECT_EQ(got, c.warnings) << c.what;
    }
}
