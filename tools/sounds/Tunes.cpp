#include "Tunes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace synth {

// ---- instruments ----

enum { Pad, Bell, Bass, Pluck, Hat, Lead, kInstruments };

static Voice sine(double ratio, double attack, double decay, double gain) {
    Voice v;
    v.wave = Wave::Sine;
    v.freq = ratio;
    v.attack = attack;
    v.decay = decay;
    v.gain = gain;
    v.oversample = 1;
    return v;
}

static std::vector<Instrument> instruments() {
    std::vector<Instrument> in(kInstruments);
    // A soft organ-like pad: swells in, a slow shimmer from the detuned octave.
    Voice pad = sine(1.0, 0.7, 1.4, 0.3);
    pad.vibratoDepth = 0.002;
    pad.vibratoRate = 4.3;
    Voice padHigh = sine(2.003, 0.9, 1.2, 0.09);
    in[Pad].voices = {pad, padHigh};
    // A struck bell: a quick fall, and the inharmonic overtone fades first.
    Voice bell = sine(1.0, 0.003, 1.6, 0.5);
    bell.decayPower = 3;
    Voice ring = sine(2.76, 0.003, 0.5, 0.1);
    ring.decayPower = 3;
    in[Bell].voices = {bell, ring};
    // A round bass with its octave under the fundamental's weight.
    Voice bass = sine(1.0, 0.02, 0.35, 0.55);
    bass.sustain = -0.05;
    Voice bassOct = sine(2.0, 0.02, 0.25, 0.12);
    in[Bass].voices = {bass, bassOct};
    // A plucked string: a narrow square through a low-pass that closes as it rings.
    Voice pluck;
    pluck.wave = Wave::Square;
    pluck.freq = 1.0;
    pluck.duty = 0.3;
    pluck.attack = 0.003;
    pluck.sustain = -10.0;  // nothing held: the note only rings out
    pluck.decay = 0.6;
    pluck.decayPower = 2;
    pluck.lowpass = 2200.0;
    pluck.lowpassSlide = -2.5;
    pluck.lowpassPoles = 2;
    pluck.gain = 0.22;
    pluck.oversample = 4;
    in[Pluck].voices = {pluck};
    // A soft shaker: bright noise, gone in 60 ms.
    Voice hat;
    hat.wave = Wave::Noise;
    hat.freq = 44100.0;
    hat.attack = 0.002;
    hat.sustain = -10.0;
    hat.decay = 0.06;
    hat.decayPower = 2;
    hat.highpass = 5000.0;
    hat.gain = 0.12;
    hat.oversample = 1;
    hat.seed = 5;
    in[Hat].voices = {hat};
    // A breathy flute for the tunes: a sine with a little of its octave and a late vibrato.
    Voice lead = sine(1.0, 0.06, 0.35, 0.32);
    lead.vibratoDepth = 0.005;
    lead.vibratoRate = 5.0;
    Voice leadOct = sine(2.0, 0.06, 0.25, 0.06);
    in[Lead].voices = {lead, leadOct};
    return in;
}

// ---- the scores ----

// A chord written as its root and quality: "Am", "F", "G7", "Cmaj7", "Dm7", "Esus", "F#m".
static std::vector<int> chordTones(const char* name, int octave) {
    static const int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int root = kLetter[name[0] - 'A'] + 12 * (octave + 1);
    const char* q = name + 1;
    if (*q == '#') root++, q++;
    if (*q == 'b') root--, q++;
    std::vector<int> t = {0, 4, 7};
    if (std::strncmp(q, "maj7", 4) == 0) {
        t = {0, 4, 7, 11};
    } else if (std::strncmp(q, "m7", 2) == 0) {
        t = {0, 3, 7, 10};
    } else if (*q == 'm') {
        t = {0, 3, 7};
    } else if (*q == '7') {
        t = {0, 4, 7, 10};
    } else if (std::strncmp(q, "sus", 3) == 0) {
        t = {0, 5, 7};
    }
    for (int& x : t) x += root;
    return t;
}

// The k-th tone of the chord counted upwards over octaves.
static int chordTone(const std::vector<int>& c, int k) {
    int n = static_cast<int>(c.size());
    int oct = k >= 0 ? k / n : -((-k + n - 1) / n);
    return c[static_cast<std::size_t>(k - oct * n)] + 12 * oct;
}

struct Score {
    Tune t;
    std::uint32_t rng;
    void note(int inst, int midi, double beat, double beats, double gain) {
        t.notes.push_back({inst, midi, beat, beats, gain});
    }
};

// One chord a bar: the pad holds it, the bass plays its root in the given rhythm (beats held per
// note, 0 for a rest), an arpeggio picks its tones by eighths ('0'-'9' a tone, '.' a rest).
static void padBar(Score& s, const std::vector<int>& c, double bar, double gain) {
    for (int k = 0; k < 3; k++) s.note(Pad, chordTone(c, k), bar, 4.0, gain);
}

static void bassBar(Score& s, const std::vector<int>& c, double bar, const std::vector<double>& rhythm,
                    double gain) {
    double at = bar;
    for (double len : rhythm) {
        if (len > 0.0) s.note(Bass, c[0] - 12, at, len * 0.9, gain);
        at += std::fabs(len);
    }
}

static void arpBar(Score& s, int inst, const std::vector<int>& c, double bar, const char* pattern,
                   double gain) {
    for (int k = 0; pattern[k]; k++) {
        if (pattern[k] >= '0' && pattern[k] <= '9')
            s.note(inst, chordTone(c, pattern[k] - '0'), bar + 0.5 * k, 0.5, gain * (k % 2 ? 0.8 : 1.0));
    }
}

// A tune line over one bar: 'x' starts a note, '-' holds it, '.' rests, by eighths. The pitch walks
// the chord's tones within [lo, hi] a step at a time, as the seeded generator says.
static void leadBar(Score& s, const std::vector<int>& c, double bar, const char* rhythm, int lo, int hi,
                    int* tone, double gain) {
    for (int k = 0; rhythm[k]; k++) {
        if (rhythm[k] != 'x') continue;
        int len = 1;
        while (rhythm[k + len] == '-') len++;
        int move = static_cast<int>(xorshift32(s.rng) % 5) - 2;  // -2 .. 2
        int next = std::clamp(*tone + move, lo, hi);
        *tone = next;
        s.note(Lead, chordTone(c, next), bar + 0.5 * k, 0.5 * len * 0.95, gain);
    }
}

static Tune finish(Score& s, const char* file, double bpm, int bars, double gain) {
    s.t.file = file;
    s.t.bpm = bpm;
    s.t.beats = 4 * bars;
    s.t.gain = gain;
    s.t.instruments = instruments();
    return s.t;
}

// Title and end: slow, in A minor, bells over a pad; the bells' tune comes in on the second pass of
// the progression and leaves on the third.
static Tune titleTune() {
    static const char* kChords[] = {"Am", "F",  "C", "G", "Am", "Em", "F", "Esus",
                                    "Dm", "Am", "F", "G", "C",  "Em", "F", "E"};
    static const char* kBells[] = {"0...2...", "1...0...", "2.1.0...", "3...2..."};
    Score s{{}, 0x51A7u};
    int tone = 4;
    for (int b = 0; b < 16; b++) {
        std::vector<int> c = chordTones(kChords[b], 3);
        double bar = 4.0 * b;
        padBar(s, c, bar, 1.0);
        bassBar(s, c, bar, {4.0}, 0.8);
        if (b >= 4 && b < 12) leadBar(s, chordTones(kChords[b], 4), bar, "x--.x-x-", 1, 5, &tone, 0.6);
        arpBar(s, Bell, chordTones(kChords[b], 4), bar, kBells[b % 4], 0.55);
    }
    return finish(s, "music_title.wav", 60.0, 16, 918.0);
}

// Act one, the lessons: D dorian, walking plucks and a light shaker.
static Tune learningTune() {
    static const char* kChords[] = {"Dm7", "G", "Dm7", "C", "Bb", "F", "Gm7", "A",   "Dm7", "G", "Dm7", "C",
                                    "Bb",  "C", "Dm7", "A", "F",  "C", "G",   "Dm7", "Bb",  "F", "Gm7", "A"};
    static const char* kArp[] = {"0.1.2.3.", "2.1.0.1.", "0.2.3.2.", "1.2.4.2."};
    static const char* kLead[] = {"x-x-x---", "x---x-x-", "x-x-x-x-", "x-------"};
    Score s{{}, 0xD0E1u};
    int tone = 4;
    for (int b = 0; b < 24; b++) {
        std::vector<int> c = chordTones(kChords[b], 3);
        double bar = 4.0 * b;
        padBar(s, c, bar, 0.6);
        bassBar(s, c, bar, {1.5, 1.0, 1.5}, 0.9);
        arpBar(s, Pluck, c, bar, kArp[b % 4], 1.0);
        for (int k = 0; k < 4; k++) s.note(Hat, 60, bar + k + 0.5, 0.1, b >= 4 ? 1.0 : 0.0);
        if (b >= 8 && b < 20) leadBar(s, chordTones(kChords[b], 4), bar, kLead[b % 4], 1, 6, &tone, 0.55);
    }
    return finish(s, "music_learning.wav", 84.0, 24, 1198.0);
}

// Act two, combining what was learnt: E minor, a busier bass and bells that answer the plucks.
static Tune combiningTune() {
    static const char* kChords[] = {"Em", "C", "D",  "Bm", "Em", "Am", "B7", "Em", "C", "D", "G",  "Em",
                                    "Am", "C", "B7", "B7", "Em", "G",  "Am", "Bm", "C", "D", "B7", "Em"};
    static const char* kArp[] = {"0.12.12.", "0.21.21.", "03.2.1.2", "0.1.2.1."};
    static const char* kLead[] = {"x-x---x-", "x-x-x---", "x---x---", "x-x-x-x-"};
    Score s{{}, 0xE3C0u};
    int tone = 3;
    for (int b = 0; b < 24; b++) {
        std::vector<int> c = chordTones(kChords[b], 3);
        double bar = 4.0 * b;
        padBar(s, c, bar, 0.55);
        bassBar(s, c, bar, {0.5, -0.5, 0.5, 0.5, 1.0, 0.5, 0.5}, 0.75);
        arpBar(s, Pluck, c, bar, kArp[b % 4], 0.9);
        for (int k = 0; k < 8; k++) s.note(Hat, 60, bar + 0.5 * k, 0.1, k % 2 ? 1.0 : 0.45);
        if (b % 8 >= 4) arpBar(s, Bell, chordTones(kChords[b], 4), bar, "....2...", 0.4);
        if (b >= 8 && b < 16) leadBar(s, chordTones(kChords[b], 4), bar, kLead[b % 4], 0, 5, &tone, 0.5);
    }
    return finish(s, "music_combining.wav", 92.0, 24, 1341.0);
}

// Act three, the puzzles: slow and thinking, F sharp minor, bells and a pad with space between.
static Tune puzzlesTune() {
    static const char* kChords[] = {"F#m", "D", "E", "C#m", "F#m", "Bm", "Dmaj7", "C#m", "Bm",
                                    "F#m", "D", "E", "F#m", "A",   "Bm", "C#m",   "D",   "E"};
    static const char* kBells[] = {"0..2..1.", "..3...2.", "1..0....", "2...1.0."};
    Score s{{}, 0xF1A3u};
    int tone = 3;
    for (int b = 0; b < 18; b++) {
        std::vector<int> c = chordTones(kChords[b], 3);
        double bar = 4.0 * b;
        padBar(s, c, bar, 0.8);
        bassBar(s, c, bar, {2.5, 1.5}, 0.8);
        arpBar(s, Bell, chordTones(kChords[b], 4), bar, kBells[b % 4], 0.5);
        if (b >= 6) arpBar(s, Pluck, c, bar, b % 2 ? "..0...2." : "0...1...", 0.8);
        if (b >= 10 && b < 16) leadBar(s, chordTones(kChords[b], 4), bar, "x---x-x-", 1, 5, &tone, 0.5);
    }
    return finish(s, "music_puzzles.wav", 72.0, 18, 1133.0);
}

const std::vector<Tune>& gameTunes() {
    static const std::vector<Tune> tunes = {titleTune(), learningTune(), combiningTune(), puzzlesTune()};
    return tunes;
}

// ---- rendering ----

static std::uint32_t beatSamples(const Tune& t, double beats) {
    return static_cast<std::uint32_t>(beats * 60.0 / t.bpm * kRate + 0.5);
}

std::uint32_t tuneSamples(const Tune& t) { return beatSamples(t, t.beats); }

// A note's voices: its instrument's at its pitch, each held for the note and then decaying.
static std::vector<Voice> noteVoices(const Tune& t, const Note& n) {
    double hz = 440.0 * pow2((n.midi - 69) / 12.0);
    double held = n.beats * 60.0 / t.bpm;
    std::vector<Voice> voices = t.instruments[static_cast<std::size_t>(n.instrument)].voices;
    for (Voice& v : voices) {
        v.freq *= hz;
        v.sustain = std::max(0.0, held + v.sustain - v.attack);
    }
    return voices;
}

static std::uint64_t noteKey(const Tune& t, const Note& n) {
    return static_cast<std::uint64_t>(n.instrument) << 56 | static_cast<std::uint64_t>(n.midi) << 40 |
           beatSamples(t, n.beats);
}

// Renders a piece of the note's sound, r.piece samples of one voice at most; 1 once it is whole.
static int buildNote(TuneRender& r, const Note& n) {
    if (r.voices.empty()) {
        r.voices = noteVoices(*r.tune, n);
        r.voice = 0;
        std::size_t longest = 0;
        for (const Voice& v : r.voices)
            longest = std::max(longest, static_cast<std::size_t>(voiceSamples(v)));
        r.sound.assign(longest, 0.0);
        voiceBegin(r.voices[0], r.run);
    }
    const Voice& v = r.voices[r.voice];
    std::size_t total = static_cast<std::size_t>(voiceSamples(v));
    std::size_t count = std::min(r.piece, total - r.run.at);
    r.work = count;
    while (count > 0) {
        double piece[512];
        std::size_t part = std::min(count, sizeof(piece) / sizeof(piece[0]));
        std::size_t from = r.run.at;
        voiceRender(v, r.run, piece, part);
        for (std::size_t i = 0; i < part; i++) r.sound[from + i] += piece[i];
        count -= part;
    }
    if (r.run.at < total) return 0;
    if (++r.voice < r.voices.size()) {
        voiceBegin(r.voices[r.voice], r.run);
        return 0;
    }
    r.cache.emplace(noteKey(*r.tune, n), std::move(r.sound));
    r.sound.clear();
    r.voices.clear();
    return 1;
}

static std::uint32_t noteStart(const TuneRender& r, std::size_t k) {
    return std::min(beatSamples(*r.tune, r.tune->notes[r.order[k]].beat), tuneSamples(*r.tune));
}

void tuneBegin(TuneRender& r, const Tune& t) {
    r = TuneRender();
    r.tune = &t;
    for (std::size_t i = 0; i < t.notes.size(); i++) r.order.push_back(i);
    std::stable_sort(r.order.begin(), r.order.end(),
                     [&t](std::size_t a, std::size_t b) { return t.notes[a].beat < t.notes[b].beat; });
    r.frontier = r.order.empty() ? tuneSamples(t) : noteStart(r, 0);
    r.acc.assign(std::size_t{1} << 19, 0.0);  // 12 s: longer than any note rings past the next's start
}

static std::int16_t toSample(double x, double gain) {
    double y = std::clamp(x * gain, -32767.0, 32767.0);
    return static_cast<std::int16_t>(y < 0.0 ? y - 0.5 : y + 0.5);
}

// Makes the ring hold samples `done` .. `done + span` at least, keeping what it holds.
static void ringFit(TuneRender& r, std::size_t span) {
    if (span <= r.acc.size()) return;
    std::size_t size = r.acc.size();
    while (size < span) size *= 2;
    std::vector<double> bigger(size, 0.0);
    for (std::size_t i = r.done; i < r.done + r.acc.size(); i++)
        bigger[i & (size - 1)] = r.acc[i & (r.acc.size() - 1)];
    r.acc.swap(bigger);
}

// Adds a piece of the note's sound into the mix; true once all of it is in.
static bool addNote(TuneRender& r, const Note& n, const std::vector<double>& snd) {
    std::uint32_t len = tuneSamples(*r.tune);
    std::uint32_t start = std::min(beatSamples(*r.tune, n.beat), len);
    if (r.adding == 0) {
        std::size_t end = start + snd.size();
        ringFit(r, std::min<std::size_t>(end, len) - r.done);
        if (end > len && r.wrap.size() < end - len) r.wrap.resize(end - len, 0.0);
    }
    std::size_t stop = std::min(snd.size(), r.adding + r.piece);
    std::size_t mask = r.acc.size() - 1;
    for (std::size_t i = r.adding; i < stop; i++) {
        std::size_t at = start + i;
        if (at < len) {
            r.acc[at & mask] += snd[i] * n.gain;
        } else {
            r.wrap[at - len] += snd[i] * n.gain;
        }
    }
    r.work = stop - r.adding;
    r.adding = stop < snd.size() ? stop : 0;
    return stop == snd.size();
}

// Hands out a piece of the samples from `done` up to `upto`, keeping the loop's first ones for the wrap.
static void handOut(TuneRender& r, std::uint32_t upto, std::vector<std::int16_t>* out, std::uint32_t* at) {
    static constexpr std::size_t kHead = 8 * kRate;  // longer than any note rings
    upto = static_cast<std::uint32_t>(std::min<std::size_t>(upto, r.done + r.piece));
    *at = r.done;
    std::size_t mask = r.acc.size() - 1;
    for (std::uint32_t i = r.done; i < upto; i++) {
        double x = r.acc[i & mask];
        r.acc[i & mask] = 0.0;  // the ring's slot is free for a later sample
        if (i < kHead) r.head.push_back(x);
        out->push_back(toSample(x, r.tune->gain));
    }
    r.work = upto - r.done;
    r.done = upto;
}

// The render's buffers, given back once the tune is whole.
static void tuneFree(TuneRender& r) {
    const Tune* t = r.tune;
    std::size_t piece = r.piece;
    r = TuneRender();
    r.tune = t;
    r.piece = piece;
    r.finished = true;
}

bool tuneStep(TuneRender& r, std::vector<std::int16_t>* out, std::uint32_t* at) {
    out->clear();
    r.work = 0;
    if (r.finished || !r.tune) return false;
    const Tune& t = *r.tune;
    std::uint32_t len = tuneSamples(t);
    if (r.done < r.frontier) {
        handOut(r, r.frontier, out, at);
        return true;
    }
    if (r.next < r.order.size()) {
        const Note& n = t.notes[r.order[r.next]];
        auto found = r.cache.find(noteKey(t, n));
        if (found == r.cache.end()) {
            buildNote(r, n);
            return true;
        }
        if (!addNote(r, n, found->second)) return true;
        r.next++;
        r.frontier = r.next < r.order.size() ? noteStart(r, r.next) : len;
        return true;
    }
    // The tails that rang past the end, over the loop's start as it was handed out.
    std::size_t whole = std::min(r.wrap.size(), r.head.size());
    if (r.wrapped < whole) {
        std::size_t stop = std::min(whole, r.wrapped + r.piece);
        *at = static_cast<std::uint32_t>(r.wrapped);
        for (std::size_t i = r.wrapped; i < stop; i++)
            out->push_back(toSample(r.head[i] + r.wrap[i], t.gain));
        r.work = stop - r.wrapped;
        r.wrapped = stop;
        return true;
    }
    tuneFree(r);
    return false;
}

std::vector<std::int16_t> renderTune(const Tune& t) {
    std::vector<std::int16_t> all(tuneSamples(t), 0);
    TuneRender r;
    tuneBegin(r, t);
    std::vector<std::int16_t> part;
    std::uint32_t at = 0;
    while (tuneStep(r, &part, &at)) std::copy(part.begin(), part.end(), all.begin() + at);
    return all;
}

}  // namespace synth
