// The sound synthesizer and the game's generated sounds.
#include "Sounds.h"
#include "Synth.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

static constexpr double kRate = SYNTH_RATE;
static constexpr double kPi = 3.14159265358979323846;

static SynthVoice held(SynthWave wave, double freq, double seconds) {
    SynthVoice v;
    v.wave = wave;
    v.freq = freq;
    v.sustain = seconds;
    return v;
}

template <typename T>
static int crossings(const std::vector<T>& x, double t0, double t1) {
    std::size_t end = std::min(x.size(), static_cast<std::size_t>(t1 * kRate));
    int count = 0, last = 0;
    for (std::size_t i = static_cast<std::size_t>(t0 * kRate); i < end; i++) {
        int sign = x[i] > 0 ? 1 : (x[i] < 0 ? -1 : 0);
        if (sign != 0 && last != 0 && sign != last) count++;
        if (sign != 0) last = sign;
    }
    return count;
}

template <typename T>
static double pitch(const std::vector<T>& x, double t0, double t1) {
    return crossings(x, t0, t1) / 2.0 / (t1 - t0);
}

template <typename T>
static double rms(const std::vector<T>& x, double t0, double t1) {
    std::size_t begin = static_cast<std::size_t>(t0 * kRate);
    std::size_t end = std::min(x.size(), static_cast<std::size_t>(t1 * kRate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; i++) sum += static_cast<double>(x[i]) * x[i];
    return end > begin ? std::sqrt(sum / (end - begin)) : 0.0;
}

TEST(Synth, OwnMathAgreesWithLibm) {
    for (double t = -2.0; t <= 2.0; t += 0.01)
        EXPECT_NEAR(Synth_SinTurns(t), std::sin(2.0 * kPi * t), 1e-9) << t;
    for (double x = -20.0; x <= 20.0; x += 0.037) EXPECT_NEAR(Synth_Pow2(x) / std::exp2(x), 1.0, 1e-12) << x;
}

struct PitchCase {
    const char* what;
    SynthVoice voice;
    double t0, t1, hz;
};

static std::vector<PitchCase> pitchCases() {
    SynthVoice narrow = held(SynthWave_Square, 1000.0, 1.0);
    narrow.duty = 0.2;
    SynthVoice sliding = held(SynthWave_Sine, 300.0, 1.0);
    sliding.slide = 1.0;
    SynthVoice speeding = held(SynthWave_Sine, 200.0, 1.0);
    speeding.slide_accel = 2.0;
    SynthVoice stepped = held(SynthWave_Sine, 400.0, 1.0);
    stepped.steps[0] = {0.5, 12.0};
    SynthVoice falling = held(SynthWave_Saw, 800.0, 1.0);
    falling.slide = -6.0;  // reaches 100 Hz after half a second
    falling.min_freq = 100.0;
    return {
        {"sine", held(SynthWave_Sine, 441.0, 1.0), 0.1, 0.9, 441.0},
        {"narrow square", narrow, 0.1, 0.9, 1000.0},
        {"saw", held(SynthWave_Saw, 220.0, 1.0), 0.1, 0.9, 220.0},
        {"slide, early", sliding, 0.0, 0.1, 300.0 * std::exp2(0.05)},
        {"slide, late", sliding, 0.9, 1.0, 300.0 * std::exp2(0.95)},
        {"accelerating slide", speeding, 0.9, 1.0, 200.0 * std::exp2(0.9025)},
        {"before the step", stepped, 0.1, 0.45, 400.0},
        {"after the step", stepped, 0.55, 0.95, 800.0},
        {"slide stops at its floor", falling, 0.6, 0.95, 100.0},
    };
}

TEST(Synth, PitchFollowsTheRecipe) {
    for (const PitchCase& c : pitchCases()) {
        std::vector<double> x = Synth_RenderVoice(&c.voice);
        EXPECT_NEAR(pitch(x, c.t0, c.t1), c.hz, 0.02 * c.hz) << c.what;
    }
}

TEST(Synth, VibratoWobblesAroundThePitch) {
    SynthVoice v = held(SynthWave_Sine, 1000.0, 1.0);
    v.vibrato_depth = 0.1;
    v.vibrato_rate = 5.0;  // a full wobble every 0.2 s: sharp in the first half, flat in the second
    std::vector<double> x = Synth_RenderVoice(&v);
    EXPECT_GT(pitch(x, 0.4, 0.5), 1040.0);
    EXPECT_LT(pitch(x, 0.5, 0.6), 960.0);
    EXPECT_NEAR(pitch(x, 0.2, 1.0), 1000.0, 5.0);
}

TEST(Synth, EnvelopeIsSilentAtBothEndsAndFullBetween) {
    struct Case {
        double attack, sustain, decay;
        int power;
    } cases[] = {{0.0, 0.0, 0.0, 1}, {0.01, 0.05, 0.1, 1}, {0.2, 0.0, 0.3, 2}, {0.0, 0.1, 0.5, 3}};
    for (const Case& c : cases) {
        SynthVoice v;
        v.attack = c.attack;
        v.sustain = c.sustain;
        v.decay = c.decay;
        v.decay_power = c.power;
        int n = Synth_VoiceSamples(&v);
        int attackEnd = std::max(static_cast<int>(c.attack * kRate + 0.5),
                                 static_cast<int>(SYNTH_MIN_FADE * kRate + 0.5));
        ASSERT_GT(n, attackEnd);
        EXPECT_EQ(Synth_Envelope(&v, 0), 0.0);
        EXPECT_EQ(Synth_Envelope(&v, n - 1), 0.0);
        EXPECT_EQ(Synth_Envelope(&v, attackEnd), 1.0);
        for (int i = 1; i < n; i++) {
            double step = Synth_Envelope(&v, i) - Synth_Envelope(&v, i - 1);
            EXPECT_TRUE(i <= attackEnd ? step > 0.0 : step <= 0.0) << i;
        }
        std::vector<double> x = Synth_RenderVoice(&v);
        ASSERT_EQ(static_cast<int>(x.size()), n);
        EXPECT_EQ(x.front(), 0.0);
        EXPECT_EQ(x.back(), 0.0);
    }
}

TEST(Synth, FiltersKeepTheirBandAndCutTheOther) {
    struct Case {
        double freq, lowpass, highpass;
        int poles;
        double minGain, maxGain;
    } cases[] = {
        {100.0, 500.0, 0.0, 1, 0.9, 1.01},  {8000.0, 500.0, 0.0, 1, 0.0, 0.12},
        {8000.0, 500.0, 0.0, 2, 0.0, 0.02}, {4000.0, 0.0, 400.0, 1, 0.9, 1.01},
        {40.0, 0.0, 400.0, 1, 0.0, 0.15},
    };
    for (const Case& c : cases) {
        SynthVoice plain = held(SynthWave_Sine, c.freq, 0.5);
        SynthVoice filtered = plain;
        filtered.lowpass = c.lowpass;
        filtered.highpass = c.highpass;
        filtered.lowpass_poles = c.poles;
        double gain = rms(Synth_RenderVoice(&filtered), 0.1, 0.5) / rms(Synth_RenderVoice(&plain), 0.1, 0.5);
        EXPECT_GE(gain, c.minGain) << c.freq << " Hz";
        EXPECT_LE(gain, c.maxGain) << c.freq << " Hz";
    }
}

TEST(Synth, LowpassSlideClosesOverTime) {
    SynthVoice v = held(SynthWave_Sine, 2000.0, 1.0);
    v.lowpass = 16000.0;
    v.lowpass_slide = -5.0;  // the cutoff passes 2 kHz at 0.6 s and ends near 500 Hz
    v.lowpass_poles = 2;
    std::vector<double> x = Synth_RenderVoice(&v);
    EXPECT_GT(rms(x, 0.05, 0.15), 0.6);
    EXPECT_LT(rms(x, 0.9, 1.0), 0.1);
}

TEST(Synth, NoiseIsFixedBySeed) {
    SynthVoice v = held(SynthWave_Noise, 44100.0, 0.2);
    v.seed = 5;
    std::vector<double> a = Synth_RenderVoice(&v);
    EXPECT_EQ(a, Synth_RenderVoice(&v));
    v.seed = 6;
    EXPECT_NE(a, Synth_RenderVoice(&v));
    v.seed = 0;  // must not lock the generator at zero
    EXPECT_GT(rms(Synth_RenderVoice(&v), 0.01, 0.19), 0.3);
    // Drawn every sample, the noise is white: about one sign change every other sample.
    EXPECT_NEAR(crossings(a, 0.01, 0.19) / (0.18 * kRate), 0.5, 0.05);
}

TEST(Synth, MixIsScaledToItsPeak) {
    SynthVoice low = held(SynthWave_Sine, 200.0, 0.2);
    low.decay = 0.01;
    SynthVoice late = held(SynthWave_Square, 900.0, 0.1);
    late.gain = 0.3;
    late.delay = 0.25;
    SynthSound s{"x.wav", 12000, 0, {low, late}};
    std::vector<std::int16_t> out = Synth_Render(&s);
    EXPECT_EQ(static_cast<int>(out.size()), static_cast<int>(0.25 * kRate) + Synth_VoiceSamples(&late));
    int peak = 0;
    for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_EQ(peak, 12000);
    EXPECT_NEAR(rms(out, 0.27, 0.33), 0.3 * 12000, 100.0);  // square at 0.3 of the sine's peak
}

static double loudest(const std::vector<std::int16_t>& x) {
    return Synth_LoudestRms(std::vector<double>(x.begin(), x.end()));
}

static std::vector<std::int16_t> rendered(const SynthSound& s) { return Synth_Render(&s); }

TEST(Synth, LoudnessSetsTheLoudest100MsUnlessThePeakComesFirst) {
    SynthVoice steady = held(SynthWave_Sine, 500.0, 1.0);
    std::vector<std::int16_t> sine = rendered(SynthSound{"x.wav", 8000, 1000, {steady}});
    EXPECT_NEAR(rms(sine, 0.2, 0.8), 1000.0, 5.0);
    SynthVoice blip =
        held(SynthWave_Sine, 500.0, 0.05);  // shorter than the window: counts padded with silence
    blip.decay = 0.0;
    std::vector<std::int16_t> quiet = rendered(SynthSound{"x.wav", 8000, 1000, {blip}});
    double seconds = quiet.size() / kRate;
    EXPECT_NEAR(rms(quiet, 0.0, seconds) * std::sqrt(seconds / 0.1), 1000.0, 2.0);
    std::vector<std::int16_t> capped = rendered(SynthSound{"x.wav", 8000, 9000, {blip}});
    int peak = 0;
    for (std::int16_t v : capped) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_EQ(peak, 8000);
    EXPECT_LT(loudest(capped), 9000.0);
}

static std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(Wav, CanonicalHeaderAndSamplesLoadInSdl) {
    std::vector<std::int16_t> samples = {0, 1, -1, 12345, -12345, 32767, -32768};
    std::vector<std::uint8_t> b = Synth_EncodeWav(samples);
    ASSERT_EQ(b.size(), 44 + 2 * samples.size());
    EXPECT_EQ(std::memcmp(&b[0], "RIFF", 4), 0);
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::memcmp(&b[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le32(b, 20), 1u | 1u << 16);  // PCM, mono
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 88200u);
    EXPECT_EQ(le32(b, 32), 2u | 16u << 16);  // 2 bytes a frame, 16 bits
    EXPECT_EQ(std::memcmp(&b[36], "data", 4), 0);
    EXPECT_EQ(le32(b, 40), 2 * samples.size());

    SDL_AudioSpec audio;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1, &audio, &buf, &len),
              nullptr)
        << SDL_GetError();
    EXPECT_EQ(audio.freq, 44100);
    EXPECT_EQ(audio.format, AUDIO_S16LSB);
    EXPECT_EQ(audio.channels, 1);
    ASSERT_EQ(len, 2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); i++)
        EXPECT_EQ(static_cast<std::int16_t>(buf[2 * i] | buf[2 * i + 1] << 8), samples[i]) << i;
    SDL_FreeWAV(buf);
}

struct FileCase {
    const char* file;
    double minSeconds, maxSeconds;
};

static const FileCase kFiles[] = {
    {"Hit_Hurt10.wav", 0.08, 0.3},  {"Powerup10.wav", 0.4, 1.0},  {"Powerup30.wav", 0.2, 0.8},
    {"Laser_Shoot2.wav", 0.1, 0.4}, {"Explosion2.wav", 0.3, 0.8}, {"Hit_Hurt16.wav", 0.15, 0.6},
    {"Explosion16.wav", 0.1, 0.25},
};

TEST(GameSounds, ThereIsARecipeForEveryFileTheGameLoads) {
    std::vector<std::string> made, wanted;
    for (const SynthSound& s : Sounds_All()) made.push_back(s.file);
    for (const FileCase& c : kFiles) wanted.push_back(c.file);
    std::sort(made.begin(), made.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(made, wanted);
}

// A file the game ships, as SDL loads it; its loader takes nothing but 44100 Hz, 16-bit mono.
static std::vector<std::int16_t> committed(const char* file) {
    std::string path = std::string(SOUNDS_DATA_DIR) + "/" + file;
    SDL_AudioSpec audio;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &audio, &buf, &len)) {
        ADD_FAILURE() << path << ": " << SDL_GetError();
        return {};
    }
    EXPECT_EQ(audio.freq, 44100) << file;
    EXPECT_EQ(audio.format, AUDIO_S16LSB) << file;
    EXPECT_EQ(audio.channels, 1) << file;
    std::vector<std::int16_t> x(len / 2);
    for (std::size_t i = 0; i < x.size(); i++)
        x[i] = static_cast<std::int16_t>(buf[2 * i] | buf[2 * i + 1] << 8);
    SDL_FreeWAV(buf);
    return x;
}

TEST(GameSounds, CommittedFilesLoadAndFitTheMixer) {
    for (const FileCase& c : kFiles) {
        std::vector<std::int16_t> x = committed(c.file);
        double seconds = x.size() / kRate;
        EXPECT_GE(seconds, c.minSeconds) << c.file;
        EXPECT_LE(seconds, c.maxSeconds) << c.file;
        int peak = 0;
        for (std::int16_t v : x) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LE(peak, SOUNDS_MAX_PEAK) << c.file;  // three and the music stay below the clamp
        ASSERT_FALSE(x.empty());
        EXPECT_LE(std::abs(x.front()), 64) << c.file;
        EXPECT_LE(std::abs(x.back()), 64) << c.file;
    }
}

// Heard one after another, no sound may stand out or get lost: the loudest 100 ms of each by RMS.
TEST(GameSounds, CommittedFilesAreWithin6DbOfEachOther) {
    double quietest = 1e9, loudest = 0.0;
    for (const FileCase& c : kFiles) {
        std::vector<std::int16_t> x = committed(c.file);
        double level = Synth_LoudestRms(std::vector<double>(x.begin(), x.end()));
        // And none is near silent: the frequent shot, the quietest, is kept at about -31 dBFS so
        // that a room of shooters and the music stay below the mixer's clamp.
        EXPECT_GT(level, 750.0) << c.file;
        quietest = std::min(quietest, level);
        loudest = std::max(loudest, level);
    }
    EXPECT_LE(20.0 * std::log10(loudest / quietest), 6.0) << quietest << " to " << loudest;
}

// RMS of the part of window [t0, t1) between lo and hi Hz, from the window's own DFT.
template <typename T>
static double bandRms(const std::vector<T>& x, double t0, double t1, double lo, double hi) {
    std::size_t begin = static_cast<std::size_t>(t0 * kRate);
    std::size_t end = std::min(x.size(), static_cast<std::size_t>(t1 * kRate));
    if (end <= begin) return 0.0;
    std::size_t n = end - begin;
    double power = 0.0;
    for (std::size_t k = 1; k < n / 2; k++) {
        double hz = static_cast<double>(k) * kRate / n;
        if (hz < lo || hz >= hi) continue;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; i++) {
            double turns = static_cast<double>(k * i % n) / n;
            re += x[begin + i] * std::cos(2.0 * kPi * turns);
            im -= x[begin + i] * std::sin(2.0 * kPi * turns);
        }
        power += 2.0 * (re * re + im * im) / (static_cast<double>(n) * n);
    }
    return std::sqrt(power);
}

enum class Measure { Pitch, Level, Lows, Highs };  // Lows: below 300 Hz; Highs: above 1.5 kHz

template <typename T>
static double measure(const std::vector<T>& x, Measure m, double t0, double t1) {
    switch (m) {
        case Measure::Pitch: return pitch(x, t0, t1);
        case Measure::Level: return rms(x, t0, t1);
        case Measure::Lows: return bandRms(x, t0, t1, 20.0, 300.0);
        case Measure::Highs: return bandRms(x, t0, t1, 1500.0, 20000.0);
    }
    return 0.0;
}

// What each sound is for, in numbers: (measure b in window b) / (measure a in window a).
struct CharacterCase {
    const char* file;
    const char* what;
    Measure ma;
    double a0, a1;
    Measure mb;
    double b0, b1, minRatio;
};

static const CharacterCase kCharacter[] = {
    {"Powerup10.wav", "first step up", Measure::Pitch, 0.02, 0.09, Measure::Pitch, 0.12, 0.19, 1.2},
    {"Powerup10.wav", "second step up", Measure::Pitch, 0.12, 0.19, Measure::Pitch, 0.22, 0.29, 1.15},
    {"Powerup10.wav", "ends an octave up", Measure::Pitch, 0.02, 0.09, Measure::Pitch, 0.32, 0.6, 1.9},
    {"Laser_Shoot2.wav", "twangs low first", Measure::Highs, 0.015, 0.035, Measure::Lows, 0.015, 0.035, 2.0},
    {"Laser_Shoot2.wav", "then whooshes", Measure::Lows, 0.07, 0.13, Measure::Highs, 0.07, 0.13, 1.5},
    {"Laser_Shoot2.wav", "dies away", Measure::Level, 0.17, 0.19, Measure::Level, 0.0, 0.05, 10.0},
    {"Explosion2.wav", "swells in", Measure::Level, 0.0, 0.02, Measure::Level, 0.08, 0.12, 3.0},
    {"Explosion2.wav", "then dies away", Measure::Level, 0.6, 0.7, Measure::Level, 0.1, 0.2, 10.0},
    {"Hit_Hurt16.wav", "a solid thud", Measure::Highs, 0.0, 0.06, Measure::Lows, 0.0, 0.06, 2.0},
    {"Hit_Hurt16.wav", "a bright top", Measure::Level, 0.05, 0.15, Measure::Highs, 0.05, 0.15, 0.3},
    {"Hit_Hurt16.wav", "dies away", Measure::Level, 0.3, 0.35, Measure::Level, 0.0, 0.05, 10.0},
    {"Explosion16.wav", "fades in", Measure::Level, 0.0, 0.004, Measure::Level, 0.08, 0.13, 10.0},
    {"Explosion16.wav", "fades out", Measure::Level, 0.205, 0.209, Measure::Level, 0.08, 0.13, 10.0},
};

TEST(GameSounds, EachSoundDoesWhatItsEventNeeds) {
    std::vector<SynthSound> sounds = Sounds_All();
    for (const CharacterCase& c : kCharacter) {
        auto s =
            std::find_if(sounds.begin(), sounds.end(), [&](const SynthSound& x) { return x.file == c.file; });
        ASSERT_NE(s, sounds.end()) << c.file;
        std::vector<std::int16_t> x = Synth_Render(&*s);
        double a = measure(x, c.ma, c.a0, c.a1);
        double b = measure(x, c.mb, c.b0, c.b1);
        EXPECT_GE(b, c.minRatio * a) << c.file << ": " << c.what << " (" << b / a << ")";
    }
}

// ---- the music ----

#include "Tunes.h"

// Every loop: long enough, below its ceiling and audible, and joined at its end without a seam: the
// step from the last sample to the first is no larger than the largest step inside the loop.
TEST(Music, every_loop_is_long_quiet_enough_and_seamless) {
    ASSERT_EQ(Tunes_All().size(), static_cast<std::size_t>(TuneId_Count));
    for (const Tune& t : Tunes_All()) {
        std::vector<std::int16_t> x = Tunes_Render(&t);
        ASSERT_EQ(x.size(), Tunes_Samples(&t)) << t.file;
        EXPECT_GE(x.size(), 60u * SYNTH_RATE) << t.file;
        int peak = 0, step = 0;
        for (std::size_t i = 0; i < x.size(); i++) {
            peak = std::max(peak, std::abs(static_cast<int>(x[i])));
            if (i > 0) step = std::max(step, std::abs(x[i] - x[i - 1]));
        }
        EXPECT_LE(peak, TUNES_PEAK) << t.file;
        EXPECT_GT(peak, TUNES_PEAK * 8 / 10) << t.file;
        EXPECT_GT(rms(x, 0.0, 60.0), TUNES_PEAK / 8.0) << t.file;
        EXPECT_LE(std::abs(x.front() - x.back()), step) << t.file;
    }
}

// A note that rings past the loop's end goes on at its start; one that ends in time leaves the
// start silent. Rendered a piece at a time, as the game does, and the same on every run.
TEST(Music, a_tail_past_the_end_wraps_onto_the_start) {
    Tune t;
    t.bpm = 60.0;
    t.beats = 4;
    t.gain = 10000.0;
    SynthVoice v;
    v.wave = SynthWave_Sine;
    v.freq = 1.0;
    v.attack = 0.01;
    v.decay = 1.5;
    t.instruments = {{{v}}};
    t.notes = {{0, 69, 0.0, 0.5, 1.0}};
    std::vector<std::int16_t> early = Tunes_Render(&t);
    t.notes = {{0, 69, 3.0, 0.5, 1.0}};
    std::vector<std::int16_t> late = Tunes_Render(&t);
    EXPECT_GT(rms(late, 0.0, 0.5), 1000.0);  // the late note's decay, wrapped
    EXPECT_NEAR(rms(late, 0.0, 0.5), rms(early, 1.0, 1.5), 1.0);
    EXPECT_LT(rms(early, 2.5, 3.0), 1.0);
    EXPECT_LT(rms(late, 1.5, 2.9), 1.0);
    EXPECT_EQ(late, Tunes_Render(&t));
}

// The tune as a plain offline mix: every note's voices rendered whole and summed, the notes added in
// the order they start, the tails past the end added onto the start. The game renders it a piece at
// a time into a ring; whatever the piece, it must give these samples exactly.
static std::vector<std::int16_t> plainMix(const Tune& t) {
    std::size_t len = Tunes_Samples(&t);
    std::vector<double> mix(len, 0.0), tail;
    std::vector<TuneNote> notes = t.notes;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TuneNote& a, const TuneNote& b) { return a.beat < b.beat; });
    for (const TuneNote& n : notes) {
        std::vector<double> sound;
        for (SynthVoice v : t.instruments[static_cast<std::size_t>(n.instrument)].voices) {
            v.freq *= 440.0 * Synth_Pow2((n.midi - 69) / 12.0);
            v.sustain = std::max(0.0, n.beats * 60.0 / t.bpm + v.sustain - v.attack);
            std::vector<double> part = Synth_RenderVoice(&v);
            if (sound.size() < part.size()) sound.resize(part.size(), 0.0);
            for (std::size_t i = 0; i < part.size(); i++) sound[i] += part[i];
        }
        std::size_t start = std::min(len, static_cast<std::size_t>(n.beat * 60.0 / t.bpm * kRate + 0.5));
        for (std::size_t i = 0; i < sound.size(); i++) {
            std::size_t at = start + i;
            if (at >= len && tail.size() <= at - len) tail.resize(at - len + 1, 0.0);
            (at < len ? mix[at] : tail[at - len]) += sound[i] * n.gain;
        }
    }
    std::vector<std::int16_t> out(len);
    for (std::size_t i = 0; i < len; i++) {
        double y = std::clamp((mix[i] + (i < tail.size() ? tail[i] : 0.0)) * t.gain, -32767.0, 32767.0);
        out[i] = static_cast<std::int16_t>(y < 0.0 ? y - 0.5 : y + 0.5);
    }
    return out;
}

// However small the pieces, a step of the render handles no more samples than its piece, so a slow
// processor's frame can stop near its budget; the samples are the plain mix's, and once the loop is
// whole its buffers are given back. A score of the game's own instruments: a pad held longer than a
// piece, chords that overlap, and notes ringing past the loop's end onto its start.
TEST(Music, rendered_a_piece_at_a_time_it_is_the_plain_mix_and_no_piece_does_more) {
    Tune t;
    t.bpm = 120.0;
    t.beats = 40;  // 20 s: longer than the render's ring, whose places are used again
    t.gain = 1000.0;
    t.instruments = Tunes_All()[TuneId_Title].instruments;
    enum { Pad, Bell, Bass, Pluck, Hat, Lead };
    for (int bar = 0; bar < 5; bar++) {
        double b = 8.0 * bar;
        int up = bar % 3;
        for (TuneNote n : std::vector<TuneNote>{{Pad, 57, 0.0, 4.0, 0.8},
                                                {Bass, 45, 0.0, 1.5, 0.9},
                                                {Pluck, 64, 0.5, 0.5, 1.0},
                                                {Hat, 60, 1.0, 0.1, 1.0},
                                                {Lead, 69, 1.0, 2.0, 0.6},
                                                {Bell, 76, 2.0, 0.5, 0.5},
                                                {Pad, 60, 4.0, 4.0, 0.8},
                                                {Pluck, 67, 4.0, 0.5, 1.0},
                                                {Bell, 81, 7.5, 0.5, 0.5},
                                                {Pad, 64, 7.0, 2.0, 0.8}}) {
            n.midi += up;
            n.beat += b;
            t.notes.push_back(n);
        }
    }
    std::vector<std::int16_t> plain = plainMix(t);
    for (std::size_t piece : {TUNES_PIECE, std::size_t{333}, std::size_t{1} << 22}) {
        TuneRender r;
        Tunes_Begin(&r, &t);
        r.piece = piece;
        std::vector<std::int16_t> all(Tunes_Samples(&t), 0), part;
        std::uint32_t at = 0;
        std::size_t most = 0;
        while (Tunes_Step(&r, &part, &at)) {
            most = std::max({most, r.work, part.size()});
            ASSERT_LE(at + part.size(), all.size()) << piece;
            std::copy(part.begin(), part.end(), all.begin() + at);
        }
        EXPECT_LE(most, piece);
        EXPECT_GE(most, std::min<std::size_t>(piece, 1000));  // the pieces were used, not single samples
        ASSERT_EQ(all.size(), plain.size());
        std::size_t same = static_cast<std::size_t>(
            std::mismatch(all.begin(), all.end(), plain.begin()).first - all.begin());
        EXPECT_EQ(same, all.size()) << "piece " << piece << ": the samples differ from here on";
        EXPECT_TRUE(r.finished);
        EXPECT_TRUE(r.acc.empty() && r.cache.empty() && r.head.empty()) << "the buffers are kept";
    }
}
