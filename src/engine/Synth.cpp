/*
 * Turns voice descriptions into doubles, mixes them, scales the mix to 16-bit samples and packs
 * those as a WAV. Each output sample takes the same path: pitch, oversampled oscillator,
 * high-pass, low-pass, envelope, gain. What changes along a voice lives in the caller's SynthRun,
 * which Synth_VoiceBegin must set up before Synth_VoiceRender continues it; what stays constant is
 * worked out again for each piece. Whole sounds go through the same voice code, so a voice
 * rendered in pieces equals one rendered at once.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static constexpr double SYNTH_PI = 3.14159265358979323846;
static constexpr double SYNTH_LN2 = 0.69314718055994530942;

// A voice's envelope in samples: rise, hold, fall.
struct SynthShape {
    int attack, sustain, decay;
};

// What stays the same over a voice's samples, worked out once a piece instead of every sample.
struct SynthFixed {
    SynthShape shape;
    bool steady;
    double rumble_a;  // the high-pass factor
    double low_a;     // the low-pass factor when it does not slide
};

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a bare cast
// would cut both toward zero.
static int Synth_RoundToInt(double x) { return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5); }

static int Synth_ToSamples(double seconds) { return Synth_RoundToInt(seconds * SYNTH_RATE); }

// ---- the arithmetic ----

// Own series instead of libm, whose last bits may differ between systems.
double Synth_SinTurns(double turns) {
    // Folds any angle into the first quarter turn, where the series converges fast: 0.9 turns
    // becomes 0.4 with the sign flipped, then 0.1, so the result is -sin(36 degrees). z therefore
    // never exceeds pi/2, and terms up to z^15 are enough.
    double p = turns - std::floor(turns);
    double sign = 1.0;
    if (p >= 0.5) {
        p -= 0.5;
        sign = -1.0;
    }
    if (p > 0.25) p = 0.5 - p;
    double z = 2.0 * SYNTH_PI * p;
    double z2 = z * z;
    double term = z;
    double sum = z;
    for (int k = 1; k <= 7; k++) {
        term *= -z2 / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sign * sum;
}

double Synth_Pow2(double x) {
    // The clamp keeps the result finite and the exponent within int. The series then only handles
    // a fraction from 0 to 1, and ldexp applies the whole part: -1.5 splits into -2 and 0.5,
    // giving 1.41421 / 4 = 0.35355.
    x = std::clamp(x, -1000.0, 1000.0);
    double whole = std::floor(x);
    double y = (x - whole) * SYNTH_LN2;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 16; k++) {
        term *= y / k;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

uint32_t Synth_Xorshift32(uint32_t* state) {
    if (*state == 0) *state = 0x9E3779B9u;  // zero would stay zero forever
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state;
}

// Maps the nonzero 32-bit state to a value strictly between -1 and 1.
static double Synth_NoiseValue(uint32_t* state) { return Synth_Xorshift32(state) / 2147483648.0 - 1.0; }

// ---- a voice ----

static SynthShape Synth_ShapeOf(const SynthVoice* v) {
    // The minimum fade is 88 samples (0.002 * 44100 = 88.2, rounded). Attack and decay never get
    // shorter, which also keeps the divisions in Synth_ShapedEnvelope away from zero.
    int fade = Synth_ToSamples(SYNTH_MIN_FADE);
    return {std::max(Synth_ToSamples(v->attack), fade), std::max(Synth_ToSamples(v->sustain), 0),
            std::max(Synth_ToSamples(v->decay), fade)};
}

int Synth_VoiceSamples(const SynthVoice* v) {
    SynthShape s = Synth_ShapeOf(v);
    return s.attack + s.sustain + s.decay;
}

// The envelope of a voice whose shape is known, so a voice rendered a sample at a time works it out once.
static double Synth_ShapedEnvelope(const SynthShape* s, int decay_power, int i) {
    if (i <= 0 || i >= s->attack + s->sustain + s->decay) return 0.0;
    if (i < s->attack) return static_cast<double>(i) / s->attack;
    if (i < s->attack + s->sustain) return 1.0;
    // Falls from exactly 1 at the first decay sample to exactly 0 at the last, hence the two -1
    // terms. Repeated multiplication applies the power: halfway down, power 2 gives 0.25.
    double lin = static_cast<double>(s->attack + s->sustain + s->decay - 1 - i) / (s->decay - 1);
    double g = 1.0;
    for (int k = 0; k < std::max(decay_power, 1); k++) g *= lin;
    return g;
}

double Synth_Envelope(const SynthVoice* v, int i) {
    SynthShape s = Synth_ShapeOf(v);
    return Synth_ShapedEnvelope(&s, v->decay_power, i);
}

static double Synth_StepSemitones(const SynthVoice* v, double t) {
    double semis = 0.0;
    double latest = -1.0;
    for (const SynthStep& s : v->steps) {
        // A step at 0 with semitones still counts, and so does a later step with 0 semitones,
        // which returns to the base pitch. The array need not be sorted: the latest step already
        // reached wins, and of two at the same time the one further on in the array.
        bool used = s.at > 0.0 || s.semitones != 0.0;
        if (used && s.at <= t && s.at >= latest) {
            latest = s.at;
            semis = s.semitones;
        }
    }
    return semis;
}

// A voice with no slide and no arpeggio: its pitch before vibrato is its base pitch at every sample.
static bool Synth_SteadyPitch(const SynthVoice* v) {
    if (v->slide != 0.0 || v->slide_accel != 0.0) return false;
    for (const SynthStep& s : v->steps) {
        if (s.at > 0.0 || s.semitones != 0.0) return false;
    }
    return true;
}

// The slide is integrated over time and added to the arpeggio in octaves: slide 2 at t = 0.5 is
// one octave, so 440 Hz becomes 880, and a 12-semitone step would double it again. `steady` must
// come from Synth_SteadyPitch for the same voice. The final clamp requires min_freq not to exceed
// the upper limit.
static double Synth_PitchAt(const SynthVoice* v, double t, bool steady) {
    double f = v->freq;
    if (!steady) {
        double octaves = v->slide * t + 0.5 * v->slide_accel * t * t + Synth_StepSemitones(v, t) / 12.0;
        if (octaves != 0.0) f = v->freq * Synth_Pow2(octaves);  // 2^0 is exactly 1
    }
    if (v->vibrato_depth > 0.0) f *= 1.0 + v->vibrato_depth * Synth_SinTurns(v->vibrato_rate * t);
    // Noise may draw a new value every sample; a tone above 20 kHz would only alias.
    return std::clamp(f, v->min_freq, v->wave == SynthWave_Noise ? 1.0 * SYNTH_RATE : 20000.0);
}

// One-pole smoothing factor for a cutoff, from 1 - e^(-2*pi*fc/rate).
static double Synth_OnePole(double cutoff) {
    // Cutoffs above 19845 Hz count as 19845, which holds the factor at about 0.941 or less.
    double fc = std::min(cutoff, 0.45 * SYNTH_RATE);
    return 1.0 - Synth_Pow2(-2.0 * SYNTH_PI * fc / SYNTH_RATE / SYNTH_LN2);
}

static SynthFixed Synth_FixedOf(const SynthVoice* v) {
    SynthFixed f;
    f.shape = Synth_ShapeOf(v);
    f.steady = Synth_SteadyPitch(v);
    f.rumble_a = v->highpass > 0.0 ? Synth_OnePole(v->highpass) : 0.0;
    // Stays 0 when the low-pass is off or slides; Synth_Filter does not read it in either case.
    f.low_a = v->lowpass > 0.0 && v->lowpass_slide == 0.0 ? Synth_OnePole(v->lowpass) : 0.0;  // 2^0 is 1
    return f;
}

static double Synth_Filter(const SynthVoice* v, const SynthFixed* fx, SynthRun* st, double x, double t) {
    if (v->highpass > 0.0) {
        // The high-pass is the input minus its own smoothed copy, so `rumble` follows the slow
        // part and the offset.
        st->rumble += fx->rumble_a * (x - st->rumble);
        x -= st->rumble;
    }
    if (v->lowpass <= 0.0) return x;
    double a =
        v->lowpass_slide == 0.0 ? fx->low_a : Synth_OnePole(v->lowpass * Synth_Pow2(v->lowpass_slide * t));
    st->low1 += a * (x - st->low1);
    if (v->lowpass_poles < 2) return st->low1;
    // The second stage smooths the first one's output with the same factor, for a steeper cut.
    st->low2 += a * (st->low1 - st->low2);
    return st->low2;
}

static double Synth_Oscillate(const SynthVoice* v, double phase, double duty, double noise) {
    switch (v->wave) {
        case SynthWave_Square: return phase < duty ? 1.0 : -1.0;
        case SynthWave_Saw: return 2.0 * phase - 1.0;
        case SynthWave_Sine: return Synth_SinTurns(phase);
        case SynthWave_Noise: return noise;
    }
    return 0.0;
}

// The average over one output sample of the oscillator run eight times faster; this keeps
// the edges of square and saw waves from folding back as audible aliases.
static double Synth_OscillateSample(const SynthVoice* v, const SynthFixed* fx, SynthRun* o, double t) {
    const int sub = std::clamp(v->oversample, 1, 16);
    // Pitch and duty are fixed for the whole output sample; only the phase moves in the inner
    // loop. At 440 Hz with 8 runs the step is 440 / 352800, about 0.00125 of a period.
    double step = Synth_PitchAt(v, t, fx->steady) / (SYNTH_RATE * sub);
    double duty = v->wave == SynthWave_Square ? std::clamp(v->duty + v->duty_slide * t, 0.05, 0.95) : 0.0;
    double sum = 0.0;
    for (int k = 0; k < sub; k++) {
        sum += Synth_Oscillate(v, o->phase, duty, o->noise);
        o->phase += step;
        // The pitch limits keep a step at one period or less, so a run wraps at most once. Noise
        // holds its value between wraps, which is how freq sets its rate.
        if (o->phase >= 1.0) {
            o->phase -= std::floor(o->phase);
            o->noise = Synth_NoiseValue(&o->rng);
        }
    }
    return sum / sub;
}

void Synth_VoiceBegin(const SynthVoice* v, SynthRun* run) {
    *run = SynthRun();
    run->rng = v->seed;
    // Draws the first value now, since the oscillator only draws at a wrap and would otherwise
    // start noise at 0.
    run->noise = Synth_NoiseValue(&run->rng);
}

void Synth_VoiceRender(const SynthVoice* v, SynthRun* run, double* out, size_t count) {
    SynthFixed fx = Synth_FixedOf(v);
    for (size_t k = 0; k < count; k++, run->at++) {
        // Time comes from the sample index rather than a running sum, so no error builds up and
        // piece boundaries leave no trace. Past the voice's end the envelope gives 0, so asking
        // for too many samples yields silence.
        double t = static_cast<double>(run->at) / SYNTH_RATE;
        double x = Synth_Filter(v, &fx, run, Synth_OscillateSample(v, &fx, run, t), t);
        out[k] = x * Synth_ShapedEnvelope(&fx.shape, v->decay_power, static_cast<int>(run->at)) * v->gain;
    }
}

std::vector<double> Synth_RenderVoice(const SynthVoice* v) {
    std::vector<double> out(static_cast<size_t>(Synth_VoiceSamples(v)));
    SynthRun run;
    Synth_VoiceBegin(v, &run);
    Synth_VoiceRender(v, &run, out.data(), out.size());
    return out;
}

// ---- a sound, and its file ----

static std::vector<double> Synth_Mix(const SynthSound* s) {
    std::vector<double> sum;
    for (const SynthVoice& v : s->voices) {
        std::vector<double> part = Synth_RenderVoice(&v);
        // A negative delay counts as 0. The mix grows to the end of whichever voice finishes last,
        // with silence in any gap.
        size_t start = static_cast<size_t>(Synth_ToSamples(std::max(v.delay, 0.0)));
        if (sum.size() < start + part.size()) sum.resize(start + part.size(), 0.0);
        for (size_t i = 0; i < part.size(); i++) sum[start + i] += part[i];
    }
    return sum;
}

double Synth_LoudestRms(const std::vector<double>& x) {
    double window = 0.0, best = 0.0;
    for (size_t i = 0; i < x.size(); i++) {
        window += x[i] * x[i];
        // Running sum of squares: each new sample enters and the one 4410 back leaves, so one pass
        // covers every window. `best` starts at 0, so the square root never sees a negative from
        // rounding.
        if (i >= static_cast<size_t>(SYNTH_LOUD_WINDOW))
            window -= x[i - SYNTH_LOUD_WINDOW] * x[i - SYNTH_LOUD_WINDOW];
        best = std::max(best, window);
    }
    return std::sqrt(best / SYNTH_LOUD_WINDOW);
}

std::vector<int16_t> Synth_Render(const SynthSound* s) {
    std::vector<double> sum = Synth_Mix(s);
    double loudest = 0.0;
    for (double x : sum) loudest = std::max(loudest, std::fabs(x));
    // A silent or empty mix gets scale 0 instead of a division by zero. Otherwise the smaller
    // scale wins: with a loudest sample of 2.0 and peak 8192 it is 4096, but an RMS of 0.5 and
    // loudness 1000 lower it to 2000.
    double scale = loudest > 0.0 ? s->peak / loudest : 0.0;
    double level = Synth_LoudestRms(sum);
    if (s->loudness > 0 && level > 0.0) scale = std::min(scale, s->loudness / level);
    std::vector<int16_t> out(sum.size());
    for (size_t i = 0; i < sum.size(); i++)
        out[i] = static_cast<int16_t>(std::clamp(Synth_RoundToInt(sum[i] * scale), -32767, 32767));
    return out;
}

// Low byte first, whatever the machine's own byte order: 0x1234 is stored as 34 12.
static void Synth_Put16(std::vector<uint8_t>* b, uint32_t x) {
    b->push_back(static_cast<uint8_t>(x & 0xff));
    b->push_back(static_cast<uint8_t>((x >> 8) & 0xff));
}

static void Synth_Put32(std::vector<uint8_t>* b, uint32_t x) {
    Synth_Put16(b, x & 0xffff);
    Synth_Put16(b, x >> 16);
}

// Copies exactly four characters, without the terminator, so a tag must have at least four.
static void Synth_PutTag(std::vector<uint8_t>* b, const char* tag) { b->insert(b->end(), tag, tag + 4); }

std::vector<uint8_t> Synth_EncodeWav(const std::vector<int16_t>& samples) {
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + data_bytes);
    Synth_PutTag(&b, "RIFF");
    // Counts everything after this field: the 44-byte header less its first 8 bytes, plus the
    // data. 100 samples give 36 + 200 = 236.
    Synth_Put32(&b, 36 + data_bytes);
    Synth_PutTag(&b, "WAVE");
    Synth_PutTag(&b, "fmt ");
    Synth_Put32(&b, 16);  // size of the format block
    Synth_Put16(&b, 1);   // integer PCM
    Synth_Put16(&b, 1);   // mono
    Synth_Put32(&b, SYNTH_RATE);
    Synth_Put32(&b, SYNTH_RATE * 2);  // bytes per second
    Synth_Put16(&b, 2);               // bytes per frame
    Synth_Put16(&b, 16);              // bits per sample
    Synth_PutTag(&b, "data");
    Synth_Put32(&b, data_bytes);
    for (int16_t s : samples) Synth_Put16(&b, static_cast<uint16_t>(s));
    return b;
}

int Synth_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors that only show when buffered bytes are flushed. A failed write can leave a partial
    // file at `path`.
    return fclose(f) == 0 && ok;
}
