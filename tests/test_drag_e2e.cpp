// The real game heard through its mixer, played from a key file a step: a barrel pushed across a
// room drags.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

static constexpr int kRate = 44100;

static std::vector<int> Samples(const std::string& bytes, size_t from) {
    std::vector<int> out;
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        out.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return out;
}

// The volume (0-255) at which one side of the stream holds exactly `wave` from frame `at`, as the
// mixer writes a sound that plays alone; -1 if none does.
static int SideVolume(const std::vector<int>& stereo, size_t at, const std::vector<int>& wave, size_t loud,
                      int side) {
    for (int vol = 0; vol < 256; vol++) {
        if ((wave[loud] * vol) >> 8 != stereo[2 * (at + loud) + side]) continue;
        size_t i = 0;
        while (i < wave.size() && stereo[2 * (at + i) + side] == (wave[i] * vol) >> 8) i++;
        if (i == wave.size()) return vol;
    }
    return -1;
}

// Frames at which the stream starts `wave`, each heard on at least one side. Each play found is
// taken out of `rest`, so that one starting before the last has ended (the mixer sums the two) is
// found too; what is left in `rest` is sound that no play explains.
static std::vector<size_t> Plays(std::vector<int>& rest, const std::vector<int>& wave) {
    size_t loud = 0;
    for (size_t i = 0; i < wave.size(); i++)
        if (std::abs(wave[i]) > std::abs(wave[loud])) loud = i;
    std::vector<size_t> starts;
    size_t frames = rest.size() / 2;
    for (size_t at = 0; at + wave.size() <= frames; at++) {
        if (rest[2 * (at + loud)] == 0 && rest[2 * (at + loud) + 1] == 0) continue;
        int left = SideVolume(rest, at, wave, loud, 0);
        int right = left < 0 ? -1 : SideVolume(rest, at, wave, loud, 1);
        if (right < 0 || left + right == 0) continue;
        starts.push_back(at);
        for (size_t i = 0; i < wave.size(); i++) {
            rest[2 * (at + i)] -= (wave[i] * left) >> 8;
            rest[2 * (at + i) + 1] -= (wave[i] * right) >> 8;
        }
    }
    return starts;
}

TEST_F(E2eGame, a_barrel_pushed_across_a_room_drags_four_times_a_second_and_is_silent_at_rest) {
    E2e_LinkAssets();
    // The player starts against the barrel: a walking push, slower than the barrel's friction.
    WriteFile("data/level_00.txt",
              "14 3\n. . . . . . . . . . . . . . \nS1B . . . . . . . . . . . . \n"
              ". . . . . . . . . . . . . . \n");
    WriteFile("settings.ini", "music_volume = 0\n");  // the effects alone: no music between the drags
    StartSteps({}, "audio.raw");
    Hold("space", 12);
    Send("60 -\n");  // a second of standing beside the barrel: nothing may sound
    ASSERT_GE(Played(), 0) << ReadFile("game.log");
    size_t push_from = static_cast<size_t>(E2e_FileSize("audio.raw")) / 4;
    Hold("right", 150);
    Send("30 -\n");      // the last drag of the push played out
    Hold("escape", 12);  // to the title
    Hold("escape", 12);
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;

    std::string wav = ReadFile(std::string(GAME_SOURCE_DIR) + "/data/Explosion16.wav");
    ASSERT_GT(wav.size(), 44u);
    std::vector<int> drag = Samples(wav, 44);
    std::vector<int> rest = Samples(ReadFile("audio.raw"), 0);
    std::vector<size_t> starts = Plays(rest, drag);

    // Only the drag sounds, and only once the push began (the stream is written a step at a time).
    size_t stray = 0;
    for (size_t f = 0; f < rest.size() / 2; f++)
        if (rest[2 * f] != 0 || rest[2 * f + 1] != 0) stray++;
    EXPECT_EQ(stray, 0u);
    ASSERT_FALSE(starts.empty()) << "no drag heard in " << rest.size() / 2 << " frames";
    EXPECT_GE(starts.front() + kRate / 10, push_from);
    // A 2.5 s push drags all along, 250 ms apart on the world's clock (15 steps of 735 frames); never
    // closer than 200 ms less one buffer of the device (a drag every step would be 17 ms apart).
    EXPECT_GE(starts.size(), 5u) << starts.size() << " drags";
    EXPECT_LE(starts.size(), 11u);
    for (size_t k = 1; k < starts.size(); k++) EXPECT_GE(starts[k] - starts[k - 1], 0.2 * kRate - 1024) << k;
}
