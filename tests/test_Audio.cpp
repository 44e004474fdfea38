#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "Audio.h"
#include "test_support.h"

// The device stays open but paused, so the test alone runs the mixer, on buffers of its own.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenTestWindow();
        SDL_PauseAudio(1);
        Mix(4096);
        Mix(4096);  // drain whatever an earlier test left playing
    }
    AudioSnd Sound(const std::vector<int16_t>& samples) {
        ScratchDir dir("mixer");
        WriteFile("s.wav", MakeWav16(samples));
        return Audio_LoadSound("s.wav");
    }
    std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out(frames * 2, 123);
        MixLocked(reinterpret_cast<Uint8*>(out.data()), frames * 4);
        return out;
    }
    int Active() {
        int a, f;
        Audio_CountChannels(&a, &f);
        return a;
    }
};

TEST_F(MixerTest, each_channel_adds_then_clamps_to_half_scale) {
    struct Case {
        int16_t sample;
        int16_t out;
    } cases[] = {{32767, 16384}, {-32768, -16384}, {-1, -1}, {256, 255}, {0, 0}};
    for (const Case& c : cases) {
        Audio_PlaySound(Sound({c.sample}), 1.0f, 1.0f);
        std::vector<int16_t> out = Mix(4);
        EXPECT_EQ(out[0], c.out) << c.sample;
        EXPECT_EQ(out[1], c.out) << c.sample;
        EXPECT_EQ(out[2], 0);  // past the sound: silence, not what the buffer held
    }
}

TEST_F(MixerTest, newest_channel_mixes_first) {
    Audio_PlaySound(Sound({20000}), 1.0f, 1.0f);
    Audio_PlaySound(Sound({-20000}), 1.0f, 1.0f);
    // Newest first: -19922 clamps to -16384, then +19921 gives 3537 (oldest first would give -3538).
    EXPECT_EQ(Mix(1)[0], 3537);
}

TEST_F(MixerTest, volumes_one_and_zero_play_on_the_left_only) {
    Audio_PlaySound(Sound({1000, -1000}), 1.0f, 0.0f);
    std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[0], (1000 * 255) >> 8);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], (-1000 * 255) >> 8);
    EXPECT_EQ(out[3], 0);
}

// Volumes outside 0 to 1 take the nearer end, and NaN is silence (the conversion to a byte would
// otherwise be undefined).
TEST_F(MixerTest, volumes_out_of_range_or_nan_are_clamped) {
    AudioSnd snd = Sound({1000});
    const float nan = std::nanf("");
    struct Case {
        float vol;
        int16_t out;
    } cases[] = {{1.0f, 996}, {0.5f, 496}, {2.0f, 996},    {1e30f, 996},
                 {-0.5f, 0},  {nan, 0},    {-INFINITY, 0}, {INFINITY, 996}};
    for (const Case& c : cases) {
        Audio_PlaySound(snd, c.vol, c.vol);
        std::vector<int16_t> out = Mix(1);
        EXPECT_EQ(out[0], c.out) << c.vol;
        EXPECT_EQ(out[1], c.out) << c.vol;
        Mix(1);
    }
}

TEST_F(MixerTest, a_sound_of_one_buffer_ends_in_one_call_and_recycles_in_the_next) {
    AudioSnd snd = Sound(std::vector<int16_t>(1024, 100));
    Audio_PlaySound(snd, 1.0f, 1.0f);
    std::vector<int16_t> out = Mix(1024);
    EXPECT_EQ(out[2 * 1023], 99);
    EXPECT_EQ(Active(), 1);  // finished, waiting to be recycled
    EXPECT_EQ(Audio_CountPlaying(snd), 0);
    Mix(1024);
    EXPECT_EQ(Active(), 0);
}

TEST_F(MixerTest, an_empty_sound_plays_nothing_and_recycles_a_call_later) {
    Audio_PlaySound(Sound({}), 1.0f, 1.0f);
    EXPECT_EQ(Mix(8)[0], 0);
    EXPECT_EQ(Active(), 1);
    Mix(8);
    EXPECT_EQ(Active(), 0);
}

TEST_F(MixerTest, recycled_channels_serve_new_sounds_without_allocating) {
    AudioSnd snd = Sound(std::vector<int16_t>(3000, 5));
    Audio_PlaySound(snd, 1.0f, 1.0f);
    Mix(1024);
    Audio_PlaySound(snd, 1.0f, 1.0f);  // the first still plays: a second channel
    EXPECT_EQ(Audio_CountPlaying(snd), 2);
    for (int i = 0; i < 5; i++) Mix(1024);
    EXPECT_EQ(Active(), 0);
    int before = Audio_ChannelsAllocated();
    Audio_PlaySound(snd, 1.0f, 1.0f);
    Audio_PlaySound(snd, 1.0f, 1.0f);
    EXPECT_EQ(Audio_ChannelsAllocated(), before);
    EXPECT_EQ(Audio_CountPlaying(snd), 2);
}

TEST_F(MixerTest, null_sound_plays_nothing) {
    Audio_PlaySound(nullptr, 1.0f, 1.0f);
    EXPECT_EQ(Active(), 0);
}

// The music channel: mixed first and clamped like any channel, looping, never past what is written.
TEST_F(MixerTest, music_loops_under_the_sounds_and_waits_for_what_is_not_written) {
    AudioSnd music = Audio_NewSound(4);
    ASSERT_NE(music, nullptr);
    const int16_t first[] = {1000, 2000};
    Audio_WriteSound(music, 0, first, 2);
    Audio_SetMusicVolume(1.0f);
    Audio_PlayMusic(music);
    // Two samples are ready: the rest of the buffer is silent and the music waits there.
    std::vector<int16_t> out = Mix(3);
    EXPECT_EQ(out[0], (1000 * 255) >> 8);
    EXPECT_EQ(out[3], (2000 * 255) >> 8);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(Audio_MusicPos(), 2u);
    // A gap after the ready part is not ready yet.
    const int16_t last[] = {4000};
    Audio_WriteSound(music, 3, last, 1);
    EXPECT_EQ(Mix(1)[0], 0);
    const int16_t rest[] = {3000, 4000};
    Audio_WriteSound(music, 2, rest, 2);
    // Now whole: 3000 4000, then again from the start, with a sound added over the music.
    Audio_PlaySound(Sound({20000, 20000, 20000}), 1.0f, 0.0f);
    out = Mix(3);
    EXPECT_EQ(out[0], 16384);  // 2988 + 19921, clamped
    EXPECT_EQ(out[1], (3000 * 255) >> 8);
    EXPECT_EQ(out[3], (4000 * 255) >> 8);
    EXPECT_EQ(out[5], (1000 * 255) >> 8);
    // Half volume, then muted: the music goes on underneath, silent.
    Audio_SetMusicVolume(0.5f);
    EXPECT_EQ(Mix(1)[0], (2000 * 127) >> 8);
    Audio_SetMute(1);
    EXPECT_EQ(Mix(1)[0], 0);
    Audio_SetMute(0);
    EXPECT_EQ(Mix(1)[0], (4000 * 127) >> 8);
    // Writing past the end is cut; stopping the music silences the channel.
    const int16_t many[] = {500, 600, 700};
    Audio_WriteSound(music, 2, many, 3);
    out = Mix(4);
    EXPECT_EQ(out[4], (500 * 127) >> 8);
    EXPECT_EQ(out[6], (600 * 127) >> 8);
    Audio_PlayMusic(nullptr);
    EXPECT_EQ(Mix(1)[0], 0);
    EXPECT_EQ(Audio_MusicPos(), 0u);
    Audio_SetMusicVolume(1.0f);
    Audio_FreeSound(music);
}

TEST(SoundLoader, refuses_anything_but_44100_hz_16_bit_mono) {
    ScratchDir dir("loader");
    std::vector<uint8_t> two_bytes = {0x10, 0x00, 0x20, 0x00};
    struct Case {
        const char* name;
        int rate, channels, bits;
    } cases[] = {{"22050.wav", 22050, 1, 16}, {"stereo.wav", 44100, 2, 16}, {"8bit.wav", 44100, 1, 8}};
    for (const Case& c : cases) {
        WriteFile(c.name, MakeWav(c.rate, c.channels, c.bits, two_bytes));
        LogCapture cap;
        AudioSnd snd = Audio_LoadSound(c.name);
        std::string out = cap.Finish();
        EXPECT_EQ(snd, nullptr) << c.name;
        EXPECT_EQ(out, "Audio_LoadSound: Failure opening sound. (44.1Khz/16b/1c).\n") << c.name;
    }
    LogCapture cap;
    EXPECT_EQ(Audio_LoadSound("missing.wav"), nullptr);
    std::string out = cap.Finish();
    EXPECT_EQ(
        out.rfind("Audio_LoadSound: Failure Loading sound: missing.wav\nAudio_LoadSound: SDL Error: ", 0), 0u)
        << out;
}

TEST(SoundLoader, chunks_claiming_gigabytes_load_only_what_the_file_holds) {
    OpenTestWindow();
    SDL_PauseAudio(1);
    // Found by fuzzing: files of a few dozen bytes whose data chunk claims 3 or 4 GB, one of them
    // without the RIFF header the reader also accepts.
    for (const char* name : {"huge-data-chunk.wav", "no-riff-header-huge-data.wav"}) {
        std::string path = std::string(GAME_SOURCE_DIR) + "/tests/regress/sound/" + name;
        ASSERT_GT(ReadFile(path).size(), 40u) << name;
        LogCapture cap;
        AudioSnd snd = Audio_LoadSound(path.c_str());
        cap.Finish();
        if (!snd) continue;  // refused is as good as read short
        Audio_PlaySound(snd, 1.0f, 1.0f);
        std::vector<int16_t> out(2 * 1024);
        MixLocked(reinterpret_cast<Uint8*>(out.data()), static_cast<int>(out.size() * 2));
        EXPECT_EQ(Audio_CountPlaying(snd), 0) << name << ": the whole sound fits one buffer";
    }
}
