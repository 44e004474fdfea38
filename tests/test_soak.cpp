// One hour of play (216 000 steps) in a room full of shooters and barrels: once the free lists are
// warm, nothing more is taken from the heap and the registry stays bounded.
#include <SDL.h>

#include "Audio.h"
#include "Entity.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "game_fixture.h"

TEST_F(GameTest, an_hour_of_arrows_allocates_nothing_once_warm) {
    WriteLevel(0, "12 8",
               {"# # # # # # # # # # # # ", "> . . . . . . . B . . # ", "> . . B . . . . . . . < ",
                "# . . . . . . . . . . < ", "V V . . . . . . B . . # ", ". . . . B . . . . . . # ",
                "> . . . . . . . . . . < ", "# # # A A A # # # # # # "});
    Start(0, 1);
    constexpr int kMinute = 60 * 60;
    std::vector<Uint8> mix(735 * 4);  // one step of sound at 44 100 Hz
    int records_warm = 0, channels_warm = 0, most_entities = 0, most_arrows = 0;
    for (int step = 1; step <= 60 * kMinute; step++) {
        GameLib_ProcLoop();
        MixLocked(mix.data(), static_cast<int>(mix.size()));
        most_entities = std::max(most_entities, GameLib_EntityCount());
        if (step % 7 == 0) most_arrows = std::max(most_arrows, static_cast<int>(OfType(Ent_Arrow).size()));
        if (step == 10 * kMinute) {
            records_warm = Entity_RecordsAllocated();
            channels_warm = Audio_ChannelsAllocated();
        }
    }
    EXPECT_EQ(Entity_RecordsAllocated(), records_warm);
    EXPECT_EQ(Audio_ChannelsAllocated(), channels_warm);
    EXPECT_LT(most_entities, 200);             // the room, its floors and the arrows in flight
    EXPECT_EQ(OfType(Ent_Barrel).size(), 4u);  // arrows push nothing
    EXPECT_GE(most_arrows, 8);                 // the room really is busy
}
