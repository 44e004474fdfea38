/*
 * Steps a level and pulls the mixer by hand in the same loop, so the sound keeps pace with the
 * steps and not with the clock. SoundPlay_Level first drains what an earlier run left sounding,
 * then starts the level and lets SoundPlay_Mix add each buffer to the stats and to a sum of
 * squares, which becomes the RMS at the end. Rendered tunes stay in _tunes for later calls.
 */
#include "SoundPlay.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "Audio.h"
#include "LevelSim.h"
#include "Music.h"
#include "Tunes.h"

static AudioSnd _tunes[TuneId_Count] = {};

// The whole loop at once: the game renders it while it plays, to the same samples.
static AudioSnd SoundPlay_Tune(int tune) {
    if (!_tunes[tune]) {
        const Tune& t = Tunes_All()[tune];
        std::vector<int16_t> x = Tunes_Render(&t);
        _tunes[tune] = Audio_NewSound(static_cast<uint32_t>(x.size()));
        Audio_WriteSound(_tunes[tune], 0, x.data(), static_cast<uint32_t>(x.size()));
    }
    return _tunes[tune];
}

static int SoundPlay_Active() {
    int active = 0, free_count = 0;
    Audio_CountChannels(&active, &free_count);
    return active;
}

static void SoundPlay_Mix(SoundPlayStats* stats, double* power, std::vector<int16_t>* out) {
    static constexpr int kFrames = 1024;
    int16_t buf[2 * kFrames];
    int active = SoundPlay_Active();
    if (active > stats->most_sounds) stats->most_sounds = active;
    SDL_LockAudio();
    Audio_MixerCallback(nullptr, reinterpret_cast<Uint8*>(buf), sizeof(buf));
    SDL_UnlockAudio();
    for (int k = 0; k < 2 * kFrames; k++) {
        int a = std::abs(static_cast<int>(buf[k]));
        if (a > stats->peak) {
            stats->peak = a;
            // The samples interleave left and right, so k / 2 is the frame within this buffer.
            stats->loudest_frame = static_cast<int>(stats->frames + k / 2);
        }
        stats->clamped += a >= SOUNDPLAY_CLAMP;
        *power += static_cast<double>(buf[k]) * buf[k];
    }
    stats->frames += kFrames;
    if (out) out->insert(out->end(), buf, buf + 2 * kFrames);
}

int SoundPlay_Level(int level, unsigned seed, const std::vector<uint8_t>& steps, int music,
                    SoundPlayStats* stats, std::vector<int16_t>* out) {
    *stats = SoundPlayStats{0, 0.0, 0, 0, 0, 0, 0};
    SDL_PauseAudio(1);  // the device's thread mixes no more: we do, in step with the world
    Audio_PlayMusic(nullptr);
    double drained = 0.0;
    // At most 200 buffers, about 4.6 s, so a sound that never ends cannot hang the run; the stats
    // it gathers are wiped below.
    for (int k = 0; k < 200 && SoundPlay_Active() > 0; k++) SoundPlay_Mix(stats, &drained, nullptr);
    *stats = SoundPlayStats{0, 0.0, 0, 0, 0, 0, 0};
    if (!LevelSim_Start(level, 1, seed)) return 0;
    Audio_SetMusicVolume(Music_Volume() / 100.0f);
    if (music) Audio_PlayMusic(SoundPlay_Tune(Music_TuneOfLevel(level)));
    double power = 0.0;
    static constexpr long kStepFrames = 44100 / 60;
    size_t total = steps.size() + 60;
    int ended = 0;  // a second more, for the last sounds to end
    for (size_t i = 0; i < total; i++) {
        LevelSim_Step(i < steps.size() ? steps[i] : 0);
        if (!ended && LevelSim_Outcome() != LevelOutcome_Playing) {
            ended = 1;
            // Leaves 60 steps after this one, wherever the keys end; `ended` keeps later steps
            // from pushing the end further.
            total = i + 61;
            stats->died = LevelSim_Outcome() == LevelOutcome_Dead;
        }
        // A step is worth 735 frames: none is mixed after the first (735), one buffer after the
        // second (1470), the next after the third (2205).
        while (stats->frames + 1024 <= static_cast<long>(i + 1) * kStepFrames)
            SoundPlay_Mix(stats, &power, out);
    }
    stats->rms = stats->frames ? std::sqrt(power / (2.0 * stats->frames)) : 0.0;
    Audio_PlayMusic(nullptr);
    return 1;
}
