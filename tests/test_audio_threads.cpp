// Sounds started from the main thread while the device's own thread mixes them. Built with
// ThreadSanitizer by CI; in a plain build it checks that channels come back to be reused.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <thread>

#include "Audio.h"
#include "test_support.h"

TEST(AudioThreads, many_sounds_started_while_the_device_mixes) {
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_EQ(Audio_Init(), 1) << "needs an audio device such as SDL_AUDIODRIVER=dummy";
    ScratchDir dir("audio-threads");
    WriteFile("short.wav", MakeWav16(std::vector<int16_t>(300, 1000)));
    AudioSnd snd = Audio_LoadSound("short.wav");
    ASSERT_NE(snd, nullptr);
    constexpr int kSounds = 3000;
    for (int i = 0; i < kSounds; i++) {
        Audio_PlaySound(snd, (i % 7) / 6.0f, 1.0f - (i % 5) / 4.0f);
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int active = -1, free_count = -1;
    for (int tries = 0; tries < 500; tries++) {
        Audio_CountChannels(&active, &free_count);
        if (active == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(active, 0) << "the device recycles every finished channel";
    EXPECT_EQ(free_count, Audio_ChannelsAllocated());
    EXPECT_LT(Audio_ChannelsAllocated(), kSounds) << "finished channels were reused";
}
