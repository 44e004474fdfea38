// Audio: opens the sound device once (44100 Hz, 16-bit, stereo), loads mono WAV sounds and mixes
// any number of playing sounds in software, each with its own left and right volume. The game plays
// sounds through GameLib_PlaySound, which places them relative to the view. Loading and starting
// happen on the main thread; mixing on the device's thread, sharing only the channel lists.
#ifndef AUDIO_H
#define AUDIO_H

#include <SDL.h>

#include <cstddef>

typedef struct AudioWave* AudioSnd;

int Audio_Init();
void Audio_Frame();
AudioSnd Audio_LoadSound(const char* filename);
void Audio_PlaySound(AudioSnd snd, float leftvol, float rightvol);

// Silences the output while the mixer goes on mixing (the player's M key); 0 brings the sound back.
void Audio_SetMute(int muted);
int Audio_Muted();
// The loudness of the whole output in percent (0 to 100, clamped; 100 as mixed), the player's setting.
void Audio_SetVolume(int percent);
int Audio_Volume();

// The device's fill callback; also callable on a buffer of one's own while the device is paused.
void Audio_MixerCallback(void* ud, Uint8* stream, int l);

// ---- queries, for tests and the soak ----
void Audio_CountChannels(int* active, int* free_count);
int Audio_ChannelsAllocated();         // channel records ever taken from the heap
int Audio_CountPlaying(AudioSnd snd);  // active channels still playing snd

// ---- for the fuzzer and tools, which load many sounds: the game's sounds are never freed ----
// Loads a WAV from bytes in memory (reported as for a file named "(memory)").
AudioSnd Audio_LoadSoundMem(const Uint8* data, size_t size);
// Stops every channel playing snd and frees it.
void Audio_FreeSound(AudioSnd snd);

#endif
