// Audio: opens the sound device once (44100 Hz, 16-bit, stereo), loads mono WAV sounds and mixes
// any number of playing sounds in software, each with its own left and right volume. The game plays
// sounds through GameLib_PlaySound, which places them relative to the view. One more channel loops
// music under the sounds, from a wave the game may fill while it plays. Loading and starting happen
// on the main thread; mixing on the device's thread, sharing only the channel lists and the music.
#ifndef AUDIO_H
#define AUDIO_H

#include <SDL.h>

#include <cstddef>
#include <cstdint>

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

// ---- music: one looping channel, mixed before the sounds so that they play over it ----
// A silent sound of `len` samples that the caller fills with Audio_WriteSound; none is ready yet.
AudioSnd Audio_NewSound(uint32_t len);
// Copies `count` samples into snd from sample `at` on. A write that starts within the ready front
// of the sound (at first none of it) extends that front to its end; the music channel plays no
// further than the front and waits there until more is written.
void Audio_WriteSound(AudioSnd snd, uint32_t at, const int16_t* samples, uint32_t count);
// Loops snd on the music channel from its first sample; null stops the music.
void Audio_PlayMusic(AudioSnd snd);
// The music's volume from 0.0 (silent) to 1.0 (as written), as for Audio_PlaySound.
void Audio_SetMusicVolume(float vol);
// The sample the music channel plays next (0 without music).
uint32_t Audio_MusicPos();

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
