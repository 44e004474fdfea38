// The shipped sounds through the real mixer: what plays at once must stay below its clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Audio.h"
#include "Tunes.h"
#include "test_support.h"

static constexpr int kClamp = 16384;  // the mixer clamps its running sum here

static const char* const kFiles[] = {"Hit_Hurt10", "Powerup10",  "Powerup30",  "Laser_Shoot2",
                                     "Explosion2", "Hit_Hurt16", "Explosion16"};

class SoundMix : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        OpenTestWindow();
        SDL_PauseAudio(1);  // we call the mixer ourselves
        for (const char* f : kFiles) {
            std::string path = std::string(GAME_SOURCE_DIR) + "/data/" + f + ".wav";
            sounds.push_back(Audio_LoadSound(path.c_str()));
        }
    }
    // Starts every sound of `mix` in the same buffer, at volume `vol` on both sides, and mixes until
    // all have ended; the loudest output sample.
    static int Loudest(const std::vector<int>& mix, float vol) {
        for (int k : mix) Audio_PlaySound(sounds[k], vol, vol);
        std::vector<Sint16> buf(2 * 1024);
        int loudest = 0;
        for (bool playing = true; playing;) {
            MixLocked(reinterpret_cast<Uint8*>(buf.data()), 2 * static_cast<int>(buf.size()));
            for (Sint16 s : buf) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
            playing = false;
            for (int k : mix) playing = playing || Audio_CountPlaying(sounds[k]) > 0;
        }
        return loudest;
    }
    static std::vector<AudioSnd> sounds;
};

std::vector<AudioSnd> SoundMix::sounds;

TEST_F(SoundMix, no_two_sounds_at_full_volume_reach_the_clamp) {
    for (AudioSnd s : sounds) ASSERT_NE(s, nullptr);
    // A sound with itself too: an arrow that hits a barrel plays its sound twice in one step.
    for (int a = 0; a < 7; a++) {
        for (int b = a; b < 7; b++) {
            int loudest = Loudest({a, b}, 1.0f);
            EXPECT_LT(loudest, kClamp) << kFiles[a] << " with " << kFiles[b];
            EXPECT_GT(loudest, 0) << kFiles[a] << " with " << kFiles[b];
        }
    }
}

// An arrow that kills plays the death and the hit twice each in the same step, at the figure, which
// the view keeps near its centre (0.9 of full volume there, full volume on an ear).
TEST_F(SoundMix, an_arrow_death_stays_below_the_clamp) {
    const int burn = 4, hit = 0;
    for (float vol : {0.9010417f, 1.0f}) EXPECT_LT(Loudest({burn, burn, hit, hit}, vol), kClamp) << vol;
}

// Any three sounds at once at full volume, over music held at its loudest sample: still below.
TEST_F(SoundMix, any_three_sounds_over_the_music_stay_below_the_clamp) {
    std::vector<int16_t> loud(4096, static_cast<int16_t>(TUNES_PEAK));
    AudioSnd music = Audio_NewSound(static_cast<uint32_t>(loud.size()));
    Audio_WriteSound(music, 0, loud.data(), static_cast<uint32_t>(loud.size()));
    Audio_SetMusicVolume(1.0f);
    Audio_PlayMusic(music);
    for (int a = 0; a < 7; a++) {
        for (int b = a; b < 7; b++) {
            for (int c = b; c < 7; c++) {
                int loudest = Loudest({a, b, c}, 1.0f);
                EXPECT_LT(loudest, kClamp) << kFiles[a] << ", " << kFiles[b] << ", " << kFiles[c];
                EXPECT_GT(loudest, TUNES_PEAK) << kFiles[a] << ", " << kFiles[b] << ", " << kFiles[c];
            }
        }
    }
    // And the arrow death, two deaths and two hits at once, with a shot beside it.
    const int burn = 4, hit = 0, shot = 3;
    EXPECT_LT(Loudest({burn, burn, hit, hit}, 1.0f), kClamp);
    EXPECT_LT(Loudest({burn, burn, hit, hit, shot}, 0.9010417f), kClamp);
    Audio_PlayMusic(nullptr);
    Audio_FreeSound(music);
}
