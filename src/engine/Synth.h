// Synth: a tiny synthesizer of oscillator voices with envelopes, pitch movement and filters. The game
// renders its music with it while it plays (Tunes and Music); the sound generators in tools/sounds
// render the effects in data/ with it and write them as WAVs. Everything is plain double arithmetic
// (its own sine, 2^x and random numbers, no libm), so a recipe renders to the same bytes on every
// machine. Not for anything timed: a voice costs what its length costs, the caller spreads the work.
#ifndef SYNTH_H
#define SYNTH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int SYNTH_RATE = 44100;
constexpr int SYNTH_MAX_STEPS = 4;
// Shortest fade at either end of a voice, so no sound can start or stop with a click.
constexpr double SYNTH_MIN_FADE = 0.002;
// How loudness is heard and balanced: the RMS of the loudest window of this many samples.
constexpr int SYNTH_LOUD_WINDOW = SYNTH_RATE / 10;

enum SynthWave { SynthWave_Square, SynthWave_Saw, SynthWave_Sine, SynthWave_Noise };

// A pitch jump: from `at` seconds on, the voice plays `semitones` above its base pitch.
struct SynthStep {
    double at = 0.0;
    double semitones = 0.0;
};

// One oscillator with its envelope, pitch movement and filter. Times are seconds, slides are octaves
// per second, frequencies are Hz; 0 switches a feature off. A voice declared plainly is a usable one.
struct SynthVoice {
    SynthWave wave = SynthWave_Square;
    double freq = 440.0;         // base pitch; for noise, how often a new value is drawn
    double duty = 0.5;           // square only: fraction of the period spent high
    double duty_slide = 0.0;     // change of duty per second
    double slide = 0.0;          // octaves per second
    double slide_accel = 0.0;    // octaves per second, per second
    double min_freq = 20.0;      // slides stop here
    double vibrato_depth = 0.0;  // fraction of the pitch
    double vibrato_rate = 0.0;
    SynthStep steps[SYNTH_MAX_STEPS];  // arpeggio; unused steps keep at = 0 and semitones = 0
    double attack = SYNTH_MIN_FADE;    // linear rise
    double sustain = 0.0;              // full level
    double decay = 0.1;                // fall to silence
    int decay_power = 1;               // 1 linear, 2-3 fall faster at first (a struck sound)
    double lowpass = 0.0;              // cutoff
    double lowpass_slide = 0.0;        // octaves per second
    int lowpass_poles = 1;             // 1 or 2 one-pole stages
    double highpass = 0.0;             // cutoff; removes rumble and offset
    double gain = 1.0;                 // level relative to the other voices of a sound
    double delay = 0.0;                // start time within the sound
    uint32_t seed = 1;                 // noise only
    int oversample = 8;                // oscillator runs per output sample; 1 is enough for a sine
};

// Voices are mixed, then the mix is scaled so that its loudest 100 ms have an RMS of `loudness`,
// or so that its loudest sample is `peak` if that comes first.
struct SynthSound {
    std::string file;
    int peak = 8192;
    int loudness = 0;  // 0: scaled to the peak alone
    std::vector<SynthVoice> voices;
};

// A voice rendered a piece at a time: the oscillator's and the filters' state between the pieces.
struct SynthRun {
    double phase = 0.0, noise = 0.0;
    uint32_t rng = 1;
    double low1 = 0.0, low2 = 0.0, rumble = 0.0;
    size_t at = 0;  // the next sample
};

// ---- a voice ----
int Synth_VoiceSamples(const SynthVoice* v);
// Gain at sample i of a voice: 0 at its first and last sample, 1 in between.
double Synth_Envelope(const SynthVoice* v, int i);
void Synth_VoiceBegin(const SynthVoice* v, SynthRun* run);
// The next `count` samples of the voice, as Synth_RenderVoice gives them.
void Synth_VoiceRender(const SynthVoice* v, SynthRun* run, double* out, size_t count);
std::vector<double> Synth_RenderVoice(const SynthVoice* v);

// ---- a sound, and its file ----
std::vector<int16_t> Synth_Render(const SynthSound* s);
// RMS of the loudest SYNTH_LOUD_WINDOW samples in a row; a shorter sound counts as padded with silence.
double Synth_LoudestRms(const std::vector<double>& x);
// A canonical 44-byte-header PCM file: 44100 Hz, 16-bit signed little-endian, mono.
std::vector<uint8_t> Synth_EncodeWav(const std::vector<int16_t>& samples);
// 1 when the whole file was written; 0, printing nothing, when it was not.
int Synth_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// ---- the arithmetic, the same on every machine ----
double Synth_SinTurns(double turns);  // sin(2*pi*turns)
double Synth_Pow2(double x);          // 2^x
uint32_t Synth_Xorshift32(uint32_t* state);

#endif
