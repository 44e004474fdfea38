/*
 * Turns voice recipes into 16-bit samples and WAV bytes. For each output sample an oscillator runs
 * at the pitch of that moment, and its value passes the filters and then the envelope; a sound's
 * voices are summed, scaled as one and rounded. What carries over between samples lives in a
 * VoiceRun, so a voice cut into pieces of any size gives the same samples, provided voiceBegin
 * comes first and the pieces follow in order.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace synth {

static constexpr double kPi = 3.14159265358979323846;
static constexpr double kLn2 = 0.69314718055994530942;

static int roundToInt(double x) { return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5); }

static int toSamples(double seconds) { return roundToInt(seconds * kRate); }

// Own series instead of libm, whose last bits may differ between systems.
double sinTurns(double turns) {
    // Folds any angle into the first quarter turn, where the series converges fast: -0.1 becomes
    // 0.9, then 0.4 with the sign flipped, then 0.1.
    double p = turns - std::floor(turns);
    double sign = 1.0;
    if (p >= 0.5) {
        p -= 0.5;
        sign = -1.0;
    }
    if (p > 0.25) p = 0.5 - p;
    double z = 2.0 * kPi * p;
    double z2 = z * z;
    double term = z;
    double sum = z;
    // z is at most pi/2, so stopping at the z^15 term leaves an error below 1e-11.
    for (int k = 1; k <= 7; k++) {
        term *= -z2 / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sign * sum;
}

double pow2(double x) {
    // Keeps the exponent handed to ldexp within int range, whatever a slide adds up to.
    x = std::clamp(x, -1000.0, 1000.0);
    // The series only sees the fraction: -1.25 splits into -2 and 0.75, giving 2^0.75 / 4, about
    // 0.42.
    double whole = std::floor(x);
    double y = (x - whole) * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 16; k++) {
        term *= y / k;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

std::uint32_t xorshift32(std::uint32_t& state) {
    if (state == 0) state = 0x9E3779B9u;  // zero would stay zero forever
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The state is never zero after a step, so the value lies strictly between -1 and 1.
static double noiseValue(std::uint32_t& state) { return xorshift32(state) / 2147483648.0 - 1.0; }

struct Shape {
    int attack, sustain, decay;
};

// Attack and decay get at least 88 samples (0.002 s), which also keeps the envelope's division by
// decay - 1 away from zero. A negative sustain counts as none.
static Shape shapeOf(const Voice& v) {
    int fade = toSamples(kMinFade);
    return {std::max(toSamples(v.attack), fade), std::max(toSamples(v.sustain), 0),
            std::max(toSamples(v.decay), fade)};
}

int voiceSamples(const Voice& v) {
    Shape s = shapeOf(v);
    return s.attack + s.sustain + s.decay;
}

// The envelope of a voice whose shape is known, so a voice rendered a sample at a time works it out once.
static double shapedEnvelope(const Shape& s, int decayPower, int i) {
    if (i <= 0 || i >= s.attack + s.sustain + s.decay) return 0.0;
    if (i < s.attack) return static_cast<double>(i) / s.attack;
    if (i < s.attack + s.sustain) return 1.0;
    // Runs from exactly 1 on the first decay sample to exactly 0 on the voice's last one, hence
    // the - 1 in both places.
    double lin = static_cast<double>(s.attack + s.sustain + s.decay - 1 - i) / (s.decay - 1);
    double g = 1.0;
    for (int k = 0; k < std::max(decayPower, 1); k++) g *= lin;
    return g;
}

double envelope(const Voice& v, int i) { return shapedEnvelope(shapeOf(v), v.decayPower, i); }

static double stepSemitones(const Voice& v, double t) {
    double semis = 0.0;
    // Below any used step's time, so a step at 0 can win. Steps may stand in any order; of two at
    // the same time the later in the array wins.
    double latest = -1.0;
    for (const Step& s : v.steps) {
        // A step with a time but 0 semitones counts as used: it brings the pitch back to the base.
        bool used = s.at > 0.0 || s.semitones != 0.0;
        if (used && s.at <= t && s.at >= latest) {
            latest = s.at;
            semis = s.semitones;
        }
    }
    return semis;
}

// A voice with no slide and no arpeggio: its pitch before vibrato is its base pitch at every sample.
static bool steadyPitch(const Voice& v) {
    if (v.slide != 0.0 || v.slideAccel != 0.0) return false;
    for (const Step& s : v.steps) {
        if (s.at > 0.0 || s.semitones != 0.0) return false;
    }
    return true;
}

static double pitchAt(const Voice& v, double t, bool steady) {
    double f = v.freq;
    if (!steady) {
        // The slide is integrated over time, hence the half on the acceleration. A slide of -2 at
        // 0.25 s gives -0.5 octaves; with a 12-semitone step it is +0.5, so 440 Hz becomes about
        // 622.
        double octaves = v.slide * t + 0.5 * v.slideAccel * t * t + stepSemitones(v, t) / 12.0;
        if (octaves != 0.0) f = v.freq * pow2(octaves);  // 2^0 is exactly 1
    }
    if (v.vibratoDepth > 0.0) f *= 1.0 + v.vibratoDepth * sinTurns(v.vibratoRate * t);
    // Noise may draw a new value every sample; a tone above 20 kHz would only alias.
    return std::clamp(f, v.minFreq, v.wave == Wave::Noise ? 1.0 * kRate : 20000.0);
}

// One-pole smoothing factor for a cutoff, from 1 - e^(-2*pi*fc/rate).
static double onePole(double cutoff) {
    // Holds the cutoff below half the sample rate, at 19845 Hz.
    double fc = std::min(cutoff, 0.45 * kRate);
    // Dividing by ln 2 turns the power of e into a power of two. A cutoff of 2200 Hz gives about
    // 0.27.
    return 1.0 - pow2(-2.0 * kPi * fc / kRate / kLn2);
}

// What stays the same over a voice's samples, worked out once a piece instead of every sample.
struct VoiceFixed {
    Shape shape;
    bool steady;
    double rumbleA;  // the high-pass factor
    double lowA;     // the low-pass factor when it does not slide
};

static VoiceFixed fixedOf(const Voice& v) {
    VoiceFixed f;
    f.shape = shapeOf(v);
    f.steady = steadyPitch(v);
    // The 0 for a switched-off or sliding filter is never used: filter() tests the same conditions
    // before reading either factor.
    f.rumbleA = v.highpass > 0.0 ? onePole(v.highpass) : 0.0;
    f.lowA = v.lowpass > 0.0 && v.lowpassSlide == 0.0 ? onePole(v.lowpass) : 0.0;  // 2^0 is exactly 1
    return f;
}

static double filter(const Voice& v, const VoiceFixed& fx, VoiceRun& st, double x, double t) {
    if (v.highpass > 0.0) {
        // rumble follows the slow part of the signal; subtracting it leaves the high part.
        st.rumble += fx.rumbleA * (x - st.rumble);
        x -= st.rumble;
    }
    if (v.lowpass <= 0.0) return x;
    double a = v.lowpassSlide == 0.0 ? fx.lowA : onePole(v.lowpass * pow2(v.lowpassSlide * t));
    st.low1 += a * (x - st.low1);
    if (v.lowpassPoles < 2) return st.low1;
    st.low2 += a * (st.low1 - st.low2);
    return st.low2;
}

static double oscillate(const Voice& v, double phase, double duty, double noise) {
    switch (v.wave) {
        case Wave::Square: return phase < duty ? 1.0 : -1.0;
        case Wave::Saw: return 2.0 * phase - 1.0;
        case Wave::Sine: return sinTurns(phase);
        case Wave::Noise: return noise;
    }
    return 0.0;
}

// The average over one output sample of the oscillator run eight times faster; this keeps
// the edges of square and saw waves from folding back as audible aliases.
static double oscillateSample(const Voice& v, const VoiceFixed& fx, VoiceRun& o, double t) {
    const int kSub = std::clamp(v.oversample, 1, 16);
    // Cycles per oscillator run, at most 1 because pitchAt caps the pitch at the sample rate.
    // Pitch and duty hold still within one output sample.
    double step = pitchAt(v, t, fx.steady) / (kRate * kSub);
    // The limits keep a sliding duty from flattening the square into a constant.
    double duty = v.wave == Wave::Square ? std::clamp(v.duty + v.dutySlide * t, 0.05, 0.95) : 0.0;
    double sum = 0.0;
    for (int k = 0; k < kSub; k++) {
        sum += oscillate(v, o.phase, duty, o.noise);
        o.phase += step;
        // A finished cycle keeps its overshoot, so the pitch does not drift, and draws the next
        // noise value. Noise therefore holds each value for one period of its pitch.
        if (o.phase >= 1.0) {
            o.phase -= std::floor(o.phase);
            o.noise = noiseValue(o.rng);
        }
    }
    return sum / kSub;
}

// Draws the first noise value here; otherwise noise would stay at 0 until its first cycle ended.
void voiceBegin(const Voice& v, VoiceRun& run) {
    run = VoiceRun();
    run.rng = v.seed;
    run.noise = noiseValue(run.rng);
}

void voiceRender(const Voice& v, VoiceRun& run, double* out, std::size_t count) {
    VoiceFixed fx = fixedOf(v);
    for (std::size_t k = 0; k < count; k++, run.at++) {
        double t = static_cast<double>(run.at) / kRate;
        double x = filter(v, fx, run, oscillateSample(v, fx, run, t), t);
        // The envelope comes after the filters, so their lingering state cannot sound past the
        // fade. Samples asked for beyond the voice's end come out as 0.
        out[k] = x * shapedEnvelope(fx.shape, v.decayPower, static_cast<int>(run.at)) * v.gain;
    }
}

std::vector<double> renderVoice(const Voice& v) {
    std::vector<double> out(static_cast<std::size_t>(voiceSamples(v)));
    VoiceRun run;
    voiceBegin(v, run);
    voiceRender(v, run, out.data(), out.size());
    return out;
}

// Applies each voice's delay, which renderVoice leaves out, and grows the sum to the latest end. A
// negative delay starts at 0.
static std::vector<double> mix(const Sound& s) {
    std::vector<double> sum;
    for (const Voice& v : s.voices) {
        std::vector<double> part = renderVoice(v);
        std::size_t start = static_cast<std::size_t>(toSamples(std::max(v.delay, 0.0)));
        if (sum.size() < start + part.size()) sum.resize(start + part.size(), 0.0);
        for (std::size_t i = 0; i < part.size(); i++) sum[start + i] += part[i];
    }
    return sum;
}

double loudestRms(const std::vector<double>& x) {
    double window = 0.0, best = 0.0;
    for (std::size_t i = 0; i < x.size(); i++) {
        window += x[i] * x[i];
        // Drops the sample that just left the window: at i = 4410 that is x[0]. This keeps the
        // cost linear in the sound's length.
        if (i >= static_cast<std::size_t>(kLoudWindow)) window -= x[i - kLoudWindow] * x[i - kLoudWindow];
        best = std::max(best, window);
    }
    return std::sqrt(best / kLoudWindow);
}

std::vector<std::int16_t> render(const Sound& s) {
    std::vector<double> sum = mix(s);
    double loudest = 0.0;
    for (double x : sum) loudest = std::max(loudest, std::fabs(x));
    // An empty or silent mix gets scale 0 instead of a division by zero.
    double scale = loudest > 0.0 ? s.peak / loudest : 0.0;
    double level = loudestRms(sum);
    // The smaller scale wins. With peak 8192 and a loudest sample of 2.0 the peak allows 4096;
    // loudness 1000 at a level of 0.5 asks for 2000, so 2000 is used.
    if (s.loudness > 0 && level > 0.0) scale = std::min(scale, s.loudness / level);
    std::vector<std::int16_t> out(sum.size());
    for (std::size_t i = 0; i < sum.size(); i++)
        out[i] = static_cast<std::int16_t>(std::clamp(roundToInt(sum[i] * scale), -32767, 32767));
    return out;
}

// Low byte first by shifting, whatever the host's byte order: 0x1234 becomes 34 12.
static void put16(std::vector<std::uint8_t>& b, std::uint32_t x) {
    b.push_back(static_cast<std::uint8_t>(x & 0xff));
    b.push_back(static_cast<std::uint8_t>((x >> 8) & 0xff));
}

static void put32(std::vector<std::uint8_t>& b, std::uint32_t x) {
    put16(b, x & 0xffff);
    put16(b, x >> 16);
}

// Copies exactly four characters without the terminator, so a tag must have at least four.
static void putTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples) {
    std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // The bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data chunk's
    // header, then the samples.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);  // size of the format block
    put16(b, 1);   // integer PCM
    put16(b, 1);   // mono
    put32(b, kRate);
    put32(b, kRate * 2);  // bytes per second
    put16(b, 2);          // bytes per frame
    put16(b, 16);         // bits per sample
    putTag(b, "data");
    put32(b, dataBytes);
    for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
    return b;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes first, so the file is closed even after a short write. Buffered bytes may fail only
    // at the close, so its result counts too.
    return std::fclose(f) == 0 && ok;
}

}  // namespace synth
