// A tiny offline synthesizer for the game's sound effects.
// Everything is plain double arithmetic (own sine and exp2, own PRNG), so a recipe renders
// to the same bytes on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr int kMaxSteps = 4;
// Shortest fade at either end of a voice, so no sound can start or stop with a click.
constexpr double kMinFade = 0.002;

enum class Wave { Square, Saw, Sine, Noise };

// A pitch jump: from `at` seconds on, the voice plays `semitones` above its base pitch.
struct Step {
    double at = 0.0;
    double semitones = 0.0;
};

// One oscillator with its envelope, pitch movement and filter. Times are seconds,
// slides are octaves per second, frequencies are Hz; 0 switches a feature off.
struct Voice {
    Wave wave = Wave::Square;
    double freq = 440.0;        // base pitch; for noise, how often a new value is drawn
    double duty = 0.5;          // square only: fraction of the period spent high
    double dutySlide = 0.0;     // change of duty per second
    double slide = 0.0;         // octaves per second
    double slideAccel = 0.0;    // octaves per second, per second
    double minFreq = 20.0;      // slides stop here
    double vibratoDepth = 0.0;  // fraction of the pitch
    double vibratoRate = 0.0;
    Step steps[kMaxSteps];      // arpeggio; unused steps keep at = 0 and semitones = 0
    double attack = kMinFade;   // linear rise
    double sustain = 0.0;       // full level
    double decay = 0.1;         // fall to silence
    int decayPower = 1;         // 1 linear, 2-3 fall faster at first (a struck sound)
    double lowpass = 0.0;       // cutoff
    double lowpassSlide = 0.0;  // octaves per second
    int lowpassPoles = 1;       // 1 or 2 one-pole stages
    double highpass = 0.0;      // cutoff; removes rumble and offset
    double gain = 1.0;          // level relative to the other voices of a sound
    double delay = 0.0;         // start time within the sound
    std::uint32_t seed = 1;     // noise only
    int oversample = 8;         // oscillator runs per output sample; 1 is enough for a sine
};

// Voices are mixed, then the mix is scaled so that its loudest 100 ms have an RMS of `loudness`,
// or so that its loudest sample is `peak` if that comes first.
struct Sound {
    std::string file;
    int peak = 8192;
    int loudness = 0;  // 0: scaled to the peak alone
    std::vector<Voice> voices;
};

// No game sound is louder: three at full volume and the music (tunes' kMusicPeak, 2000) sum below
// the mixer's clamp at 16384. The frequent ones (shot, arrow hit) stay well under it, since a room
// of shooters plays many at once.
constexpr int kMaxPeak = 4600;
// How loudness is heard and balanced: the RMS of the loudest window of this many samples.
constexpr int kLoudWindow = kRate / 10;

double sinTurns(double turns);  // sin(2*pi*turns)
double pow2(double x);          // 2^x
std::uint32_t xorshift32(std::uint32_t& state);

int voiceSamples(const Voice& v);
// Gain at sample i of a voice: 0 at its first and last sample, 1 in between.
double envelope(const Voice& v, int i);
std::vector<double> renderVoice(const Voice& v);
// A voice rendered a piece at a time: the oscillator's and the filters' state between the pieces.
struct VoiceRun {
    double phase = 0.0, noise = 0.0;
    std::uint32_t rng = 1;
    double low1 = 0.0, low2 = 0.0, rumble = 0.0;
    std::size_t at = 0;  // the next sample
};
void voiceBegin(const Voice& v, VoiceRun& run);
// The next `count` samples of the voice, as renderVoice gives them.
void voiceRender(const Voice& v, VoiceRun& run, double* out, std::size_t count);
std::vector<std::int16_t> render(const Sound& s);
// RMS of the loudest kLoudWindow samples in a row; a shorter sound counts as padded with silence.
double loudestRms(const std::vector<double>& x);
// A canonical 44-byte-header PCM file: 44100 Hz, 16-bit signed little-endian, mono.
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace synth
