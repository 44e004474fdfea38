#include "Audio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "SafeFile.h"

struct AudioWave {
    SDL_AudioSpec spec;
    uint32_t len;    // in samples
    uint32_t ready;  // samples written so far: all of a loaded sound, the front of a new one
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
static int _muted = 0;     // read by the callback under the device's lock
static int _volume = 100;  // percent of the mixed output, likewise
// The music channel, all changed under the device's lock.
static AudioWave* _music = nullptr;
static uint32_t _music_pos = 0;
static uint8_t _music_vol = 255;

static constexpr int AUDIO_CLAMP = 16384;

// The device's thread must stop before the process tears down the library it calls into.
static void Audio_CloseAtExit() {
    if (_audio_open) SDL_CloseAudio();
    _audio_open = 0;
}

int Audio_Init() {
    // The driver is SDL's choice, or the user's through SDL_AUDIODRIVER; we never override it.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        Log_Printf("Audio_Init: Failure initializing SDL Audio.\n");
        Log_Printf("Audio_Init: SDL Error: %s\n", SDL_GetError());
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
        Log_Printf("Audio_Init: Failure opening audio.\n");
        Log_Printf("Audio_Init: SDL Error: %s\n", SDL_GetError());
        return 0;
    }
    if (have.format != want.format || have.freq != want.freq || have.channels != want.channels) {
        Log_Printf("Audio_Init: Failure opening audio. (44.1Khz/16b/2c).\n");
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
        int s = static_cast<Sint16>(src[2 * k] | (src[2 * k + 1] << 8));
        out[2 * k] = static_cast<Sint16>(Audio_Clamp(out[2 * k] + ((s * ch->leftvol) >> 8)));
        out[2 * k + 1] = static_cast<Sint16>(Audio_Clamp(out[2 * k + 1] + ((s * ch->rightvol) >> 8)));
    }
    ch->pos += count;
}

// The music first, looping, never past what is ready, on both sides at its own volume.
static void Audio_MixMusic(Sint16* out, uint32_t frames) {
    uint32_t done = 0;
    while (_music && done < frames) {
        if (_music_pos >= _music->len && _music->ready == _music->len) _music_pos = 0;
        if (_music_pos >= _music->ready) return;  // waits for more to be written
        uint32_t count = _music->ready - _music_pos;
        if (count > frames - done) count = frames - done;
        const Uint8* src = _music->buffer + 2 * static_cast<size_t>(_music_pos);
        for (uint32_t k = 0; k < count; k++) {
            int s = static_cast<Sint16>(src[2 * k] | (src[2 * k + 1] << 8));
            int v = Audio_Clamp((s * _music_vol) >> 8);
            out[2 * (done + k)] = static_cast<Sint16>(v);
            out[2 * (done + k) + 1] = static_cast<Sint16>(v);
        }
        _music_pos += count;
        done += count;
    }
}

void Audio_MixerCallback(void* ud, Uint8* stream, int l) {
    (void)ud;
    uint32_t frames = static_cast<uint32_t>(l) / 4;
    memset(stream, 0, l);
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    Audio_MixMusic(out, frames);
    AudioChan* prev = nullptr;
    AudioChan* ch = _channels;
    while (ch) {
        AudioChan* next = ch->next;
        if (!ch->wave) {
            if (prev)
                prev->next = next;
            else
                _channels = next;
            ch->next = _free_channels;
            _free_channels = ch;
            ch = next;
            continue;
        }
        uint32_t remaining = ch->wave->len - ch->pos;
        uint32_t count = remaining > frames ? frames : remaining;
        Audio_MixChannel(ch, out, count);
        if (remaining <= frames) ch->wave = nullptr;
        prev = ch;
        ch = next;
    }
    // Muted, the channels still advance, so sounds end on time and unmuting never replays them.
    if (_muted) {
        memset(stream, 0, l);
    } else if (_volume < 100) {
        for (uint32_t k = 0; k < 2 * frames; k++) out[k] = static_cast<Sint16>(out[k] * _volume / 100);
    }
}

static constexpr size_t AUDIO_MAX_FILE = 16 << 20;  // our sounds are a few hundred kB

// The whole file, at most AUDIO_MAX_FILE bytes; null (with SDL's error set) otherwise.
static Uint8* Audio_ReadFile(const char* filename, size_t* size) {
    char why[512];
    Uint8* buf = SafeFile_ReadAll(filename, AUDIO_MAX_FILE, size, nullptr, why, sizeof(why));
    if (!buf) {
        SDL_SetError("%s", why);
    } else if (*size == 0) {
        SDL_SetError("%s is empty", filename);
        free(buf);
        buf = nullptr;
    }
    return buf;
}

static Uint32 Audio_GetLE32(const Uint8* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<Uint32>(p[3]) << 24;
}

static void Audio_PutLE32(Uint8* p, Uint32 v) {
    for (int k = 0; k < 4; k++) p[k] = static_cast<Uint8>(v >> (8 * k));
}

// A damaged file may claim chunks of gigabytes that the WAV reader would allocate before it reads;
// cut every claim down to the bytes the file really holds. The reader also takes files that lack
// the RIFF header and begin at "WAVE".
static void Audio_ClampChunks(Uint8* buf, size_t size) {
    size_t pos;
    if (size >= 12 && memcmp(buf, "RIFF", 4) == 0) {
        if (Audio_GetLE32(buf + 4) > size - 8) Audio_PutLE32(buf + 4, static_cast<Uint32>(size - 8));
        pos = 12;
    } else if (size >= 4 && memcmp(buf, "WAVE", 4) == 0) {
        pos = 4;
    } else {
        return;
    }
    while (pos + 8 <= size) {
        size_t room = size - pos - 8;
        Uint32 len = Audio_GetLE32(buf + pos + 4);
        if (len > room) {
            len = static_cast<Uint32>(room);
            Audio_PutLE32(buf + pos + 4, len);
        }
        pos += 8 + len + (len & 1);
    }
}

static int Audio_LoadWaveMem(Uint8* file, size_t size, AudioWave* wave) {
    Audio_ClampChunks(file, size);
    return SDL_LoadWAV_RW(SDL_RWFromConstMem(file, static_cast<int>(size)), 1, &wave->spec, &wave->buffer,
                          &wave->len) != nullptr;
}

// Checks the format and keeps the wave, or reports why not and frees it.
static AudioSnd Audio_KeepWave(AudioWave* wave, int loaded, const char* filename) {
    if (!loaded) {
        Log_Printf("Audio_LoadSound: Failure Loading sound: %s\n", filename);
        Log_Printf("Audio_LoadSound: SDL Error: %s\n", SDL_GetError());
        free(wave);
        return nullptr;
    }
    if (wave->spec.format != AUDIO_S16LSB || wave->spec.freq != 44100 || wave->spec.channels != 1) {
        Log_Printf("Audio_LoadSound: Failure opening sound. (44.1Khz/16b/1c).\n");
        SDL_FreeWAV(wave->buffer);
        free(wave);
        return nullptr;
    }
    wave->len /= 2;
    wave->ready = wave->len;
    wave->next = _waves;
    _waves = wave;
    return wave;
}

AudioSnd Audio_LoadSound(const char* filename) {
    AudioWave* wave = static_cast<AudioWave*>(calloc(1, sizeof(AudioWave)));
    size_t size = 0;
    Uint8* file = wave ? Audio_ReadFile(filename, &size) : nullptr;
    if (!wave) SDL_SetError("Out of memory");
    int loaded = file && Audio_LoadWaveMem(file, size, wave);
    free(file);
    return Audio_KeepWave(wave, loaded, filename);
}

AudioSnd Audio_LoadSoundMem(const Uint8* data, size_t size) {
    AudioWave* wave = static_cast<AudioWave*>(calloc(1, sizeof(AudioWave)));
    Uint8* file = static_cast<Uint8*>(malloc(size ? size : 1));  // the chunk clamp writes to it
    if (!wave || !file) SDL_SetError("Out of memory");
    if (file && size) memcpy(file, data, size);
    int loaded = wave && file && Audio_LoadWaveMem(file, size, wave);
    free(file);
    return Audio_KeepWave(wave, loaded, "(memory)");
}

void Audio_FreeSound(AudioSnd snd) {
    AudioWave* wave = snd;
    if (!wave) return;
    SDL_LockAudio();
    for (AudioChan* ch = _channels; ch; ch = ch->next) {
        if (ch->wave == wave) ch->wave = nullptr;  // recycled by the next callback
    }
    if (_music == wave) _music = nullptr;
    SDL_UnlockAudio();
    for (AudioWave** p = &_waves; *p; p = &(*p)->next) {
        if (*p == wave) {
            *p = wave->next;
            break;
        }
    }
    SDL_FreeWAV(wave->buffer);
    free(wave);
}

// 0 to 255 from 0.0 to 1.0, truncated; outside that range the nearer end, NaN silent.
static uint8_t Audio_Volume(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0);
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
        if (!ch) {
            SDL_UnlockAudio();
            return;  // out of memory: this sound is not heard
        }
        _channels_allocated++;
    }
    ch->wave = snd;
    ch->pos = 0;
    ch->rightvol = Audio_Volume(rightvol);
    ch->leftvol = Audio_Volume(leftvol);
    ch->next = _channels;
    _channels = ch;
    SDL_UnlockAudio();
}

AudioSnd Audio_NewSound(uint32_t len) {
    AudioWave* wave = static_cast<AudioWave*>(calloc(1, sizeof(AudioWave)));
    Uint8* buffer = static_cast<Uint8*>(SDL_malloc(2 * static_cast<size_t>(len) + 2));
    if (!wave || !buffer) {
        Log_Printf("Audio_NewSound: Out of memory for %u samples.\n", static_cast<unsigned>(len));
        free(wave);
        SDL_free(buffer);
        return nullptr;
    }
    memset(buffer, 0, 2 * static_cast<size_t>(len) + 2);
    wave->spec.freq = 44100;
    wave->spec.format = AUDIO_S16LSB;
    wave->spec.channels = 1;
    wave->len = len;
    wave->buffer = buffer;
    wave->next = _waves;
    _waves = wave;
    return wave;
}

void Audio_WriteSound(AudioSnd snd, uint32_t at, const int16_t* samples, uint32_t count) {
    AudioWave* wave = static_cast<AudioWave*>(snd);
    if (!wave || at >= wave->len) return;
    if (count > wave->len - at) count = wave->len - at;
    SDL_LockAudio();
    Uint8* dst = wave->buffer + 2 * static_cast<size_t>(at);
    for (uint32_t k = 0; k < count; k++) {
        uint16_t u = static_cast<uint16_t>(samples[k]);
        dst[2 * k] = static_cast<Uint8>(u & 0xff);
        dst[2 * k + 1] = static_cast<Uint8>(u >> 8);
    }
    if (at <= wave->ready && at + count > wave->ready) wave->ready = at + count;
    SDL_UnlockAudio();
}

void Audio_PlayMusic(AudioSnd snd) {
    SDL_LockAudio();
    _music = static_cast<AudioWave*>(snd);
    _music_pos = 0;
    SDL_UnlockAudio();
}

void Audio_SetMusicVolume(float vol) {
    uint8_t v = Audio_Volume(vol);
    SDL_LockAudio();
    _music_vol = v;
    SDL_UnlockAudio();
}

uint32_t Audio_MusicPos() {
    SDL_LockAudio();
    uint32_t pos = _music ? _music_pos : 0;
    SDL_UnlockAudio();
    return pos;
}

void Audio_SetMute(int muted) {
    SDL_LockAudio();
    _muted = muted != 0;
    SDL_UnlockAudio();
}

int Audio_Muted() { return _muted; }

void Audio_SetVolume(int percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    SDL_LockAudio();
    _volume = percent;
    SDL_UnlockAudio();
}

int Audio_Volume() { return _volume; }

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
    for (const AudioChan* ch = _channels; ch; ch = ch->next) n += snd && ch->wave == snd;
    SDL_UnlockAudio();
    return n;
}
