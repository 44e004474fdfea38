/*
 * Plays mono sounds through SDL by mixing them into one stereo stream. Loading a sound keeps its
 * wave in memory, and playing it puts a channel on the active list. SDL calls the mixer on its own
 * thread, which adds up the active channels. A channel that runs out loses its wave, goes to the
 * free list in the next callback and is reused by a later play. That thread shares both lists, so
 * the code that starts or counts channels holds SDL_LockAudio while it touches them.
 */
#include "Audio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct AudioWave {
    SDL_AudioSpec spec;
    uint32_t len;  // in samples
    Uint8* buffer;
    AudioWave* next;
};

struct AudioChan {
    AudioWave* wave;  // null once finished: recycled by the next callback
    uint32_t pos;
    uint8_t rightvol;
    uint8_t leftvol;
    AudioChan* next;
};

static AudioWave* _waves = nullptr;
static AudioChan* _channels = nullptr;
static AudioChan* _free_channels = nullptr;
static int _audio_open = 0;
static int _channels_allocated = 0;

static constexpr int AUDIO_CLAMP = 16384;

// The device's thread must stop before the process tears down the library it calls into.
static void Audio_CloseAtExit() {
    if (_audio_open) SDL_CloseAudio();
    _audio_open = 0;
}

int Audio_Init() {
    // The driver is SDL's choice, or the user's through SDL_AUDIODRIVER; we never override it.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        printf("Audio_Init: Failure initializing SDL Audio.\n");
        printf("Audio_Init: SDL Error: %s\n", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof(want));
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Audio_MixerCallback;
    if (SDL_OpenAudio(&want, &have) < 0) {
        printf("Audio_Init: Failure opening audio.\n");
        printf("Audio_Init: SDL Error: %s\n", SDL_GetError());
        return 0;
    }
    // SDL may open the device with settings other than those asked for. The mixer writes only
    // 16-bit stereo at 44.1 kHz, so anything else is closed again, and with _audio_open still 0
    // later plays do nothing.
    if (have.format != want.format || have.freq != want.freq || have.channels != want.channels) {
        printf("Audio_Init: Failure opening audio. (44.1Khz/16b/2c).\n");
        SDL_CloseAudio();
        return 0;
    }
    _audio_open = 1;
    atexit(Audio_CloseAtExit);
    SDL_PauseAudio(0);
    return 1;
}

void Audio_Frame() {}

static inline int Audio_Clamp(int v) {
    if (v > AUDIO_CLAMP) return AUDIO_CLAMP;
    if (v < -AUDIO_CLAMP) return -AUDIO_CLAMP;
    return v;
}

static void Audio_MixChannel(AudioChan* ch, Sint16* out, uint32_t count) {
    const Uint8* src = ch->wave->buffer + 2 * static_cast<size_t>(ch->pos);
    for (uint32_t k = 0; k < count; k++) {
        // A sample is built from two bytes, low one first, then scaled by volume/256: 1000 at
        // volume 255 adds 996. The clamp follows each addition, so 12000 plus 9000 gives 16384 and
        // the sum cannot wrap in 16 bits.
        int s = static_cast<Sint16>(src[2 * k] | (src[2 * k + 1] << 8));
        out[2 * k] = static_cast<Sint16>(Audio_Clamp(out[2 * k] + ((s * ch->leftvol) >> 8)));
        out[2 * k + 1] = static_cast<Sint16>(Audio_Clamp(out[2 * k + 1] + ((s * ch->rightvol) >> 8)));
    }
    ch->pos += count;
}

void Audio_MixerCallback(void* ud, Uint8* stream, int l) {
    (void)ud;
    // A frame is four bytes, two channels of two bytes each: 4096 bytes hold 1024 frames. The
    // buffer is zeroed first because channels are added onto what it holds.
    uint32_t frames = static_cast<uint32_t>(l) / 4;
    memset(stream, 0, l);
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    AudioChan* prev = nullptr;
    AudioChan* ch = _channels;
    while (ch) {
        AudioChan* next = ch->next;
        if (!ch->wave) {
            // prev does not advance when a channel is unlinked: it must stay on the last channel
            // kept.
            if (prev) prev->next = next; else _channels = next;
            ch->next = _free_channels;
            _free_channels = ch;
            ch = next;
            continue;
        }
        uint32_t remaining = ch->wave->len - ch->pos;
        uint32_t count = remaining > frames ? frames : remaining;
        Audio_MixChannel(ch, out, count);
        // An exact fit ends here too. A wave of 1500 samples gives 1024, then 476, and the third
        // callback unlinks its channel.
        if (remaining <= frames) ch->wave = nullptr;
        prev = ch;
        ch = next;
    }
}

AudioSnd Audio_LoadSound(const char* filename) {
    AudioWave* wave = static_cast<AudioWave*>(calloc(1, sizeof(AudioWave)));
    SDL_RWops* rw = SDL_RWFromFile(filename, "rb");
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wave->spec, &wave->buffer, &wave->len)) {
        printf("Audio_LoadSound: Failure Loading sound: %s\n", filename);
        printf("Audio_LoadSound: SDL Error: %s\n", SDL_GetError());
        free(wave);
        return nullptr;
    }
    if (wave->spec.format != AUDIO_S16LSB || wave->spec.freq != 44100 || wave->spec.channels != 1) {
        printf("Audio_LoadSound: Failure opening sound. (44.1Khz/16b/1c).\n");
        SDL_FreeWAV(wave->buffer);
        free(wave);
        return nullptr;
    }
    // SDL reports bytes, while pos and the mixer count 16-bit samples.
    wave->len /= 2;
    wave->next = _waves;
    _waves = wave;
    return wave;
}

void Audio_PlaySound(AudioSnd snd, float leftvol, float rightvol) {
    // Without a device nothing would ever recycle the channel.
    if (!snd || !_audio_open) return;
    SDL_LockAudio();
    AudioChan* ch = _free_channels;
    if (ch) {
        _free_channels = ch->next;
    } else {
        ch = static_cast<AudioChan*>(malloc(sizeof(AudioChan)));
        _channels_allocated++;
    }
    ch->wave = static_cast<AudioWave*>(snd);
    ch->pos = 0;
    // Volumes must lie within 0 and 1 for the result to fit a byte; 0.5 becomes 127.
    ch->rightvol = static_cast<uint8_t>(rightvol * 255.0);
    ch->leftvol = static_cast<uint8_t>(leftvol * 255.0);
    ch->next = _channels;
    _channels = ch;
    SDL_UnlockAudio();
}

static int Audio_ListLength(const AudioChan* ch) {
    int n = 0;
    for (; ch; ch = ch->next) n++;
    return n;
}

void Audio_CountChannels(int* active, int* free_count) {
    SDL_LockAudio();
    *active = Audio_ListLength(_channels);
    *free_count = Audio_ListLength(_free_channels);
    SDL_UnlockAudio();
}

int Audio_ChannelsAllocated() { return _channels_allocated; }

int Audio_CountPlaying(AudioSnd snd) {
    int n = 0;
    SDL_LockAudio();
    // Testing snd first keeps a null handle from matching finished channels, whose wave is null.
    for (const AudioChan* ch = _channels; ch; ch = ch->next) n += snd && ch->wave == snd;
    SDL_UnlockAudio();
    return n;
}
