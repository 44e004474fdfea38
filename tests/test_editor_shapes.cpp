// The editor's shapes and selections on small rooms: a table of changes made one after another as
// the mouse and keys make them, each checked in the room, in the file Ctrl+S writes, and as one
// undo step; and the pure shapes (a line's cells, a turn's shooters) on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Editor.h"
#include "EditorShapes.h"
#include "test_support.h"

static std::string Room(const std::vector<std::string>& rows) {
    std::string text = std::to_string(rows[0].size() / 2) + " " + std::to_string(rows.size()) + "\n";
    for (const std::string& r : rows) text += r + "\n";
    return text;
}

TEST(EditorShapes, each_change_is_one_undo_step_and_the_written_file_holds_the_room) {
    ScratchDir dir("editor-shapes");
    ASSERT_TRUE(Editor_Load("room.txt"));  // none there: a new room
    ASSERT_TRUE(Editor_SetText(Room({". . . . . ", ". > B . . ", ". V . . . ", ". . . . . "})));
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
        std::string before = Editor_Text();
        for (const char* command : c.commands) ASSERT_TRUE(Editor_Command(command)) << command;
        std::string after = Room(c.rows);
        EXPECT_EQ(Editor_Text(), after) << what;
        ASSERT_TRUE(Editor_Command("save"));
        EXPECT_EQ(ReadFile("room.txt"), after) << what;
        Editor_Command("undo");
        EXPECT_EQ(Editor_Text(), before) << what << ": not one undo step";
        Editor_Command("redo");
        EXPECT_EQ(Editor_Text(), after) << what;
    }
    EXPECT_FALSE(Editor_Command("spin"));
    EXPECT_FALSE(Editor_Command("box 1"));
}

TEST(EditorShapes, a_turn_four_times_and_a_flip_twice_give_the_block_back) {
    EditorBlock b;
    b.w = 3;
    b.h = 2;
    b.rows = {"> V S2", "A < E "};
    EditorBlock t = EditorShapes_Turn(b, 1);
    EXPECT_EQ(t.w, 2);
    EXPECT_EQ(t.h, 3);
    EXPECT_EQ(t.rows, (std::vector<std::string>{"> V ", "A < ", "E S2"}));
    EditorBlock back = EditorShapes_Turn(t, 0);
    EXPECT_EQ(back.rows, b.rows);
    EditorBlock four = b;
    for (int k = 0; k < 4; k++) four = EditorShapes_Turn(four, 1);
    EXPECT_EQ(four.rows, b.rows);
    EXPECT_EQ(EditorShapes_Flip(EditorShapes_Flip(b, 1), 1).rows, b.rows);
    EXPECT_EQ(EditorShapes_Flip(b, 0).rows, (std::vector<std::string>{"V < E ", "> A S2"}));
}
