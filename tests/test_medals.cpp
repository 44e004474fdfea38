// Medals: a level's par is its proof's length; gold within 1.25 times par, silver within twice, any
// finish bronze; no proof, no medal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Medal.h"
#include "game_fixture.h"

TEST_F(GameTest, a_finish_earns_the_medal_of_its_time_against_the_proof) {
    mkdir("data/proofs", 0755);
    WriteFile("data/proofs/level_42.txt", "# a proof of 100 steps\n60 R\n40 U\n");
    EXPECT_EQ(Medal_Par(42), 100);
    EXPECT_EQ(Medal_Par(43), 0) << "no proof";
    struct Case {
        int level, steps;
        MedalKind medal;
    } cases[] = {
        {42, 0, Medal_None},     {42, 60, Medal_Gold},    {42, 125, Medal_Gold},     {42, 126, Medal_Silver},
        {42, 200, Medal_Silver}, {42, 201, Medal_Bronze}, {42, 99999, Medal_Bronze}, {43, 50, Medal_None},
    };
    for (const Case& c : cases) EXPECT_EQ(Medal_For(c.level, c.steps), c.medal) << c.level << " " << c.steps;
    char line[64];
    Medal_Line(42, 126, line, sizeof(line));
    EXPECT_STREQ(line, "Silver  0:02.1  par 0:01.6");
    Medal_Line(43, 126, line, sizeof(line));
    EXPECT_STREQ(line, "");
}
