// The route format (tools/levels Route): each autopilot command read, a bad one refused with file
// and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Route.h"

// A line of route text and the command it must parse to; `args` holds just the numbers written, in
// order, so "walk 3 4" expects two and the word "to" adds none.
struct RouteCase {
    const char* text;
    RouteOp op;
    std::vector<float> args;
};

TEST(RouteFormat, reads_each_command) {
    const RouteCase cases[] = {
        {"walk 3 4", RouteOp_Walk, {3, 4}},
        {"walk 1 2 1.5 6  # through two cells", RouteOp_Walk, {1, 2, 1.5f, 6}},
        {"push 5 3 to 9 3", RouteOp_Push, {5, 3, 9, 3}},
        {"push 5 3 to 5 0", RouteOp_Push, {5, 3, 5, 0}},
        {"wait 30", RouteOp_Wait, {30}},
        {"save 2", RouteOp_Save, {2}},
        {"shot 0 3.5", RouteOp_Shot, {0, 3.5f}},
    };
    for (const RouteCase& c : cases) {
        std::vector<RouteCmd> cmds;
        std::string err;
        ASSERT_TRUE(Route_Parse(std::string("\n# first a comment\n") + c.text, "r.txt", &cmds, &err))
            << c.text << ": " << err;
        // Stops the test here on a wrong count, since `cmds[0]` is read next.
        ASSERT_EQ(cmds.size(), 1u) << c.text;
        EXPECT_EQ(cmds[0].op, c.op) << c.text;
        EXPECT_EQ(cmds[0].args, c.args) << c.text;
        EXPECT_EQ(cmds[0].line, 3) << c.text;
    }
}

TEST(RouteFormat, rejects_a_bad_command_naming_file_and_line) {
    // Each bad command is paired with a fragment of its message, not the full wording.
    const char* cases[][2] = {
        {"walk 3", "want \"walk X Y"},
        {"walk 3 4 5", "want \"walk X Y"},
        {"walk -1 2", "not a number from 0"},
        {"walk 3 y", "not a number from 0"},
        {"walk 600 2", "not a number from 0"},
        {"push 1 2 to 3 4", "one row or one column"},
        {"push 1 2 to 1 2", "one row or one column"},
        {"push 1 2 3 2", "want \"push X Y to X2 Y2\""},
        {"wait 0", "not a count"},
        {"wait 1.5", "not a count"},
        {"save", "want \"save N\""},
        {"shot 1", "want \"shot X Y\""},
        {"jump 1 2", "not a command"},
    };
    for (const auto& c : cases) {
        std::vector<RouteCmd> cmds;
        std::string err;
        EXPECT_FALSE(Route_Parse(std::string("wait 5\n") + c[0], "r.txt", &cmds, &err)) << c[0];
        // `rfind` from position 0 can match only at the start, making this a prefix test.
        EXPECT_EQ(err.rfind("r.txt:2: ", 0), 0u) << c[0] << " -> " << err;
        EXPECT_NE(err.find(c[1]), std::string::npos) << c[0] << " -> " << err;
    }
}
