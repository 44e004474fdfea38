#include "Tunes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The loops, built the first time they are asked for.
static std::vector<Tune> _tunes;

enum {
    TunesInst_Pad,
    TunesInst_Bell,
    TunesInst_Bass,
    TunesInst_Pluck,
    TunesInst_Hat,
    TunesInst_Lead,
    TunesInst_Count
};

// A score being written: the tune so far and the generator its tune lines walk by.
struct TuneScore {
    Tune t;
    uint32_t rng;
};

static constexpr size_t TUNES_HEAD = 8 * SYNTH_RATE;  // kept of the loop's start: longer than any note rings

// ---- instruments ----

static SynthVoice Tunes_Sine(double ratio, double attack, double decay, double gain) {
    SynthVoice v;
    v.wave = SynthWave_Sine;
    v.freq = ratio;
    v.attack = attack;
    v.decay = decay;
    v.gain = gain;
    v.oversample = 1;
    return v;
}

static std::vector<TuneInstrument> Tunes_Instruments() {
    std::vector<TuneInstrument> in(TunesInst_Count);
    // A soft organ-like pad: swells in, a slow shimmer from the detuned octave.
    SynthVoice pad = Tunes_Sine(1.0, 0.7, 1.4, 0.3);
    pad.vibrato_depth = 0.002;
    pad.vibrato_rate = 4.3;
    SynthVoice pad_high = Tunes_Sine(2.003, 0.9, 1.2, 0.09);
    in[TunesInst_Pad].voices = {pad, pad_high};
    // A struck bell: a quick fall, and the inharmonic overtone fades first.
    SynthVoice bell = Tunes_Sine(1.0, 0.003, 1.6, 0.5);
    bell.decay_power = 3;
    SynthVoice ring = Tunes_Sine(2.76, 0.003, 0.5, 0.1);
    ring.decay_power = 3;
    in[TunesInst_Bell].voices = {bell, ring};
    // A round bass with its octave under the fundamental's weight.
    SynthVoice bass = Tunes_Sine(1.0, 0.02, 0.35, 0.55);
    bass.sustain = -0.05;
    SynthVoice bass_oct = Tunes_Sine(2.0, 0.02, 0.25, 0.12);
    in[TunesInst_Bass].voices = {bass, bass_oct};
    // A plucked string: a narrow square through a low-pass that closes as it rings.
    SynthVoice pluck;
    pluck.wave = SynthWave_Square;
    pluck.freq = 1.0;
    pluck.duty = 0.3;
    pluck.attack = 0.003;
    pluck.sustain = -10.0;  // nothing held: the note only rings out
    pluck.decay = 0.6;
    pluck.decay_power = 2;
    pluck.lowpass = 2200.0;
    pluck.lowpass_slide = -2.5;
    pluck.lowpass_poles = 2;
    pluck.gain = 0.22;
    pluck.oversample = 4;
    in[TunesInst_Pluck].voices = {pluck};
    // A soft shaker: bright noise, gone in 60 ms.
    SynthVoice hat;
    hat.wave = SynthWave_Noise;
    hat.freq = 44100.0;
    hat.attack = 0.002;
    hat.sustain = -10.0;
    hat.decay = 0.06;
    hat.decay_power = 2;
    hat.highpass = 5000.0;
    hat.gain = 0.12;
    hat.oversample = 1;
    hat.seed = 5;
    in[TunesInst_Hat].voices = {hat};
    // A breathy flute for the tunes: a sine with a little of its octave and a late vibrato.
    SynthVoice lead = Tunes_Sine(1.0, 0.06, 0.35, 0.32);
    lead.vibrato_depth = 0.005;
    lead.vibrato_rate = 5.0;
    SynthVoice lead_oct = Tunes_Sine(2.0, 0.06, 0.25, 0.06);
    in[TunesInst_Lead].voices = {lead, lead_oct};
    return in;
}

// ---- the scores ----

// A chord written as its root and quality: "Am", "F", "G7", "Cmaj7", "Dm7", "Esus", "F#m".
static std::vector<int> Tunes_ChordTones(const char* name, int octave) {
    static const int letter[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int root = letter[name[0] - 'A'] + 12 * (octave + 1);
    const char* q = name + 1;
    if (*q == '#') root++, q++;
    if (*q == 'b') root--, q++;
    std::vector<int> t = {0, 4, 7};
    if (strncmp(q, "maj7", 4) == 0) {
        t = {0, 4, 7, 11};
    } else if (strncmp(q, "m7", 2) == 0) {
        t = {0, 3, 7, 10};
    } else if (*q == 'm') {
        t = {0, 3, 7};
    } else if (*q == '7') {
        t = {0, 4, 7, 10};
    } else if (strncmp(q, "sus", 3) == 0) {
        t = {0, 5, 7};
    }
    for (int& x : t) x += root;
    return t;
}

// The k-th tone of the chord counted upwards over octaves.
static int Tunes_ChordTone(const std::vector<int>& c, int k) {
    int n = static_cast<int>(c.size());
    int oct = k >= 0 ? k / n : -((-k + n - 1) / n);
    return c[static_cast<size_t>(k - oct * n)] + 12 * oct;
}

static void Tunes_Note(TuneScore* s, int inst, int midi, double beat, double beats, double gain) {
    s->t.notes.push_back({inst, midi, beat, beats, gain});
}

// One chord a bar: the pad holds it, the bass plays its root in the given rhythm (beats held per
// note, 0 for a rest), an arpeggio picks its tones by eighths ('0'-'9' a tone, '.' a rest).
static void Tunes_PadBar(TuneScore* s, const std::vector<int>& c, double bar, double gain) {
    for (int k = 0; k < 3; k++) Tunes_Note(s, TunesInst_Pad, Tunes_ChordTone(c, k), bar, 4.0, gain);
}

static void Tunes_BassBar(TuneScore* s, const std::vector<int>& c, double bar,
                          const std::vector<double>& rhythm, double gain) {
    double at = bar;
    for (double len : rhythm) {
        if (len > 0.0) Tunes_Note(s, TunesInst_Bass, c[0] - 12, at, len * 0.9, gain);
        at += std::fabs(len);
    }
}

static void Tunes_ArpBar(TuneScore* s, int inst, const std::vector<int>& c, double bar, const char* pattern,
                         double gain) {
    for (int k = 0; pattern[k]; k++) {
        if (pattern[k] >= '0' && pattern[k] <= '9')
            Tunes_Note(s, inst, Tunes_ChordTone(c, pattern[k] - '0'), bar + 0.5 * k, 0.5,
                       gain * (k % 2 ? 0.8 : 1.0));
    }
}

// A tune line over one bar: 'x' starts a note, '-' holds it, '.' rests, by eighths. The pitch walks
// the chord's tones within [lo, hi] a step at a time, as the seeded generator says.
static void Tunes_LeadBar(TuneScore* s, const std::vector<int>& c, double bar, const char* rhythm, int lo,
                          int hi, int* tone, double gain) {
    for (int k = 0; rhythm[k]; k++) {
        if (rhythm[k] != 'x') continue;
        int len = 1;
        while (rhythm[k + len] == '-') len++;
        int move = static_cast<int>(Synth_Xorshift32(&s->rng) % 5) - 2;  // -2 .. 2
        int next = std::clamp(*tone + move, lo, hi);
        *tone = next;
        Tunes_Note(s, TunesInst_Lead, Tunes_ChordTone(c, next), bar + 0.5 * k, 0.5 * len * 0.95, gain);
    }
}

static Tune Tunes_Finish(TuneScore* s, const char* file, double bpm, int bars, double gain) {
    s->t.file = file;
    s->t.bpm = bpm;
    s->t.beats = 4 * bars;
    s->t.gain = gain;
    s->t.instruments = Tunes_Instruments();
    return s->t;
}

// Title and end: slow, in A minor, bells over a pad; the bells' tune comes in on the second pass of
// the progression and leaves on the third.
static Tune Tunes_Title() {
    static const char* chords[] = {"Am", "F",  "C", "G", "Am", "Em", "F", "Esus",
                                   "Dm", "Am", "F", "G", "C",  "Em", "F", "E"};
    static const char* bells[] = {"0...2...", "1...0...", "2.1.0...", "3...2..."};
    TuneScore s = {{}, 0x51A7u};
    int tone = 4;
    for (int b = 0; b < 16; b++) {
        std::vector<int> c = Tunes_ChordTones(chords[b], 3);
        double bar = 4.0 * b;
        Tunes_PadBar(&s, c, bar, 1.0);
        Tunes_BassBar(&s, c, bar, {4.0}, 0.8);
        if (b >= 4 && b < 12)
            Tunes_LeadBar(&s, Tunes_ChordTones(chords[b], 4), bar, "x--.x-x-", 1, 5, &tone, 0.6);
        Tunes_ArpBar(&s, TunesInst_Bell, Tunes_ChordTones(chords[b], 4), bar, bells[b % 4], 0.55);
    }
    return Tunes_Finish(&s, "music_title.wav", 60.0, 16, 918.0);
}

// Act one, the lessons: D dorian, walking plucks and a light shaker.
static Tune Tunes_Learning() {
    static const char* chords[] = {"Dm7", "G", "Dm7", "C", "Bb", "F", "Gm7", "A",   "Dm7", "G", "Dm7", "C",
                                   "Bb",  "C", "Dm7", "A", "F",  "C", "G",   "Dm7", "Bb",  "F", "Gm7", "A"};
    static const char* arp[] = {"0.1.2.3.", "2.1.0.1.", "0.2.3.2.", "1.2.4.2."};
    static const char* lead[] = {"x-x-x---", "x---x-x-", "x-x-x-x-", "x-------"};
    TuneScore s = {{}, 0xD0E1u};
    int tone = 4;
    for (int b = 0; b < 24; b++) {
        std::vector<int> c = Tunes_ChordTones(chords[b], 3);
        double bar = 4.0 * b;
        Tunes_PadBar(&s, c, bar, 0.6);
        Tunes_BassBar(&s, c, bar, {1.5, 1.0, 1.5}, 0.9);
        Tunes_ArpBar(&s, TunesInst_Pluck, c, bar, arp[b % 4], 1.0);
        for (int k = 0; k < 4; k++) {
            Tunes_Note(&s, TunesInst_Hat, 60, bar + k + 0.5, 0.1, b >= 4 ? 1.0 : 0.0);
        }
        if (b >= 8 && b < 20)
            Tunes_LeadBar(&s, Tunes_ChordTones(chords[b], 4), bar, lead[b % 4], 1, 6, &tone, 0.55);
    }
    return Tunes_Finish(&s, "music_learning.wav", 84.0, 24, 1198.0);
}

// Act two, combining what was learnt: E minor, a busier bass and bells that answer the plucks.
static Tune Tunes_Combining() {
    static const char* chords[] = {"Em", "C", "D",  "Bm", "Em", "Am", "B7", "Em", "C", "D", "G",  "Em",
                                   "Am", "C", "B7", "B7", "Em", "G",  "Am", "Bm", "C", "D", "B7", "Em"};
    static const char* arp[] = {"0.12.12.", "0.21.21.", "03.2.1.2", "0.1.2.1."};
    static const char* lead[] = {"x-x---x-", "x-x-x---", "x---x---", "x-x-x-x-"};
    TuneScore s = {{}, 0xE3C0u};
    int tone = 3;
    for (int b = 0; b < 24; b++) {
        std::vector<int> c = Tunes_ChordTones(chords[b], 3);
        double bar = 4.0 * b;
        Tunes_PadBar(&s, c, bar, 0.55);
        Tunes_BassBar(&s, c, bar, {0.5, -0.5, 0.5, 0.5, 1.0, 0.5, 0.5}, 0.75);
        Tunes_ArpBar(&s, TunesInst_Pluck, c, bar, arp[b % 4], 0.9);
        for (int k = 0; k < 8; k++) {
            Tunes_Note(&s, TunesInst_Hat, 60, bar + 0.5 * k, 0.1, k % 2 ? 1.0 : 0.45);
        }
        if (b % 8 >= 4)
            Tunes_ArpBar(&s, TunesInst_Bell, Tunes_ChordTones(chords[b], 4), bar, "....2...", 0.4);
        if (b >= 8 && b < 16)
            Tunes_LeadBar(&s, Tunes_ChordTones(chords[b], 4), bar, lead[b % 4], 0, 5, &tone, 0.5);
    }
    return Tunes_Finish(&s, "music_combining.wav", 92.0, 24, 1341.0);
}

// Act three, the puzzles: slow and thinking, F sharp minor, bells and a pad with space between.
static Tune Tunes_Puzzles() {
    static const char* chords[] = {"F#m", "D", "E", "C#m", "F#m", "Bm", "Dmaj7", "C#m", "Bm",
                                   "F#m", "D", "E", "F#m", "A",   "Bm", "C#m",   "D",   "E"};
    static const char* bells[] = {"0..2..1.", "..3...2.", "1..0....", "2...1.0."};
    TuneScore s = {{}, 0xF1A3u};
    int tone = 3;
    for (int b = 0; b < 18; b++) {
        std::vector<int> c = Tunes_ChordTones(chords[b], 3);
        double bar = 4.0 * b;
        Tunes_PadBar(&s, c, bar, 0.8);
        Tunes_BassBar(&s, c, bar, {2.5, 1.5}, 0.8);
        Tunes_ArpBar(&s, TunesInst_Bell, Tunes_ChordTones(chords[b], 4), bar, bells[b % 4], 0.5);
        if (b >= 6) Tunes_ArpBar(&s, TunesInst_Pluck, c, bar, b % 2 ? "..0...2." : "0...1...", 0.8);
        if (b >= 10 && b < 16)
            Tunes_LeadBar(&s, Tunes_ChordTones(chords[b], 4), bar, "x---x-x-", 1, 5, &tone, 0.5);
    }
    return Tunes_Finish(&s, "music_puzzles.wav", 72.0, 18, 1133.0);
}

const std::vector<Tune>& Tunes_All() {
    if (_tunes.empty()) _tunes = {Tunes_Title(), Tunes_Learning(), Tunes_Combining(), Tunes_Puzzles()};
    return _tunes;
}

// ---- rendering ----

static uint32_t Tunes_BeatSamples(const Tune* t, double beats) {
    return static_cast<uint32_t>(beats * 60.0 / t->bpm * SYNTH_RATE + 0.5);
}

uint32_t Tunes_Samples(const Tune* t) { return Tunes_BeatSamples(t, t->beats); }

// A note's voices: its instrument's at its pitch, each held for the note and then decaying.
static std::vector<SynthVoice> Tunes_NoteVoices(const Tune* t, const TuneNote* n) {
    double hz = 440.0 * Synth_Pow2((n->midi - 69) / 12.0);
    double held = n->beats * 60.0 / t->bpm;
    std::vector<SynthVoice> voices = t->instruments[static_cast<size_t>(n->instrument)].voices;
    for (SynthVoice& v : voices) {
        v.freq *= hz;
        v.sustain = std::max(0.0, held + v.sustain - v.attack);
    }
    return voices;
}

static uint64_t Tunes_NoteKey(const Tune* t, const TuneNote* n) {
    return static_cast<uint64_t>(n->instrument) << 56 | static_cast<uint64_t>(n->midi) << 40 |
           Tunes_BeatSamples(t, n->beats);
}

// Renders a piece of the note's sound, r->piece samples of one voice at most; 1 once it is whole.
static int Tunes_BuildNote(TuneRender* r, const TuneNote* n) {
    if (r->voices.empty()) {
        r->voices = Tunes_NoteVoices(r->tune, n);
        r->voice = 0;
        size_t longest = 0;
        for (const SynthVoice& v : r->voices)
            longest = std::max(longest, static_cast<size_t>(Synth_VoiceSamples(&v)));
        r->sound.assign(longest, 0.0);
        Synth_VoiceBegin(&r->voices[0], &r->run);
    }
    const SynthVoice* v = &r->voices[r->voice];
    size_t total = static_cast<size_t>(Synth_VoiceSamples(v));
    size_t count = std::min(r->piece, total - r->run.at);
    r->work = count;
    while (count > 0) {
        double piece[512];
        size_t part = std::min(count, sizeof(piece) / sizeof(piece[0]));
        size_t from = r->run.at;
        Synth_VoiceRender(v, &r->run, piece, part);
        for (size_t i = 0; i < part; i++) r->sound[from + i] += piece[i];
        count -= part;
    }
    if (r->run.at < total) return 0;
    if (++r->voice < r->voices.size()) {
        Synth_VoiceBegin(&r->voices[r->voice], &r->run);
        return 0;
    }
    r->cache.emplace(Tunes_NoteKey(r->tune, n), std::move(r->sound));
    r->sound.clear();
    r->voices.clear();
    return 1;
}

static uint32_t Tunes_NoteStart(const TuneRender* r, size_t k) {
    return std::min(Tunes_BeatSamples(r->tune, r->tune->notes[r->order[k]].beat), Tunes_Samples(r->tune));
}

void Tunes_Begin(TuneRender* r, const Tune* t) {
    *r = TuneRender();
    r->tune = t;
    for (size_t i = 0; i < t->notes.size(); i++) r->order.push_back(i);
    std::stable_sort(r->order.begin(), r->order.end(),
                     [t](size_t a, size_t b) { return t->notes[a].beat < t->notes[b].beat; });
    r->frontier = r->order.empty() ? Tunes_Samples(t) : Tunes_NoteStart(r, 0);
    r->acc.assign(size_t{1} << 19, 0.0);  // 12 s: longer than any note rings past the next's start
}

static int16_t Tunes_ToSample(double x, double gain) {
    double y = std::clamp(x * gain, -32767.0, 32767.0);
    return static_cast<int16_t>(y < 0.0 ? y - 0.5 : y + 0.5);
}

// Makes the ring hold samples `done` .. `done + span` at least, keeping what it holds.
static void Tunes_RingFit(TuneRender* r, size_t span) {
    if (span <= r->acc.size()) return;
    size_t size = r->acc.size();
    while (size < span) size *= 2;
    std::vector<double> bigger(size, 0.0);
    for (size_t i = r->done; i < r->done + r->acc.size(); i++)
        bigger[i & (size - 1)] = r->acc[i & (r->acc.size() - 1)];
    r->acc.swap(bigger);
}

// Adds a piece of the note's sound into the mix; 1 once all of it is in.
static int Tunes_AddNote(TuneRender* r, const TuneNote* n, const std::vector<double>& snd) {
    uint32_t len = Tunes_Samples(r->tune);
    uint32_t start = std::min(Tunes_BeatSamples(r->tune, n->beat), len);
    if (r->adding == 0) {
        size_t end = start + snd.size();
        Tunes_RingFit(r, std::min<size_t>(end, len) - r->done);
        if (end > len && r->wrap.size() < end - len) r->wrap.resize(end - len, 0.0);
    }
    size_t stop = std::min(snd.size(), r->adding + r->piece);
    size_t mask = r->acc.size() - 1;
    for (size_t i = r->adding; i < stop; i++) {
        size_t at = start + i;
        if (at < len) {
            r->acc[at & mask] += snd[i] * n->gain;
        } else {
            r->wrap[at - len] += snd[i] * n->gain;
        }
    }
    r->work = stop - r->adding;
    r->adding = stop < snd.size() ? stop : 0;
    return stop == snd.size();
}

// Hands out a piece of the samples from `done` up to `upto`, keeping the loop's first ones for the wrap.
static void Tunes_HandOut(TuneRender* r, uint32_t upto, std::vector<int16_t>* out, uint32_t* at) {
    upto = static_cast<uint32_t>(std::min<size_t>(upto, r->done + r->piece));
    *at = r->done;
    size_t mask = r->acc.size() - 1;
    for (uint32_t i = r->done; i < upto; i++) {
        double x = r->acc[i & mask];
        r->acc[i & mask] = 0.0;  // the ring's slot is free for a later sample
        if (i < TUNES_HEAD) r->head.push_back(x);
        out->push_back(Tunes_ToSample(x, r->tune->gain));
    }
    r->work = upto - r->done;
    r->done = upto;
}

// The render's buffers, given back once the tune is whole.
static void Tunes_Free(TuneRender* r) {
    const Tune* t = r->tune;
    size_t piece = r->piece;
    *r = TuneRender();
    r->tune = t;
    r->piece = piece;
    r->finished = true;
}

int Tunes_Step(TuneRender* r, std::vector<int16_t>* out, uint32_t* at) {
    out->clear();
    r->work = 0;
    if (r->finished || !r->tune) return 0;
    const Tune* t = r->tune;
    uint32_t len = Tunes_Samples(t);
    if (r->done < r->frontier) {
        Tunes_HandOut(r, r->frontier, out, at);
        return 1;
    }
    if (r->next < r->order.size()) {
        const TuneNote* n = &t->notes[r->order[r->next]];
        auto found = r->cache.find(Tunes_NoteKey(t, n));
        if (found == r->cache.end()) {
            Tunes_BuildNote(r, n);
            return 1;
        }
        if (!Tunes_AddNote(r, n, found->second)) return 1;
        r->next++;
        r->frontier = r->next < r->order.size() ? Tunes_NoteStart(r, r->next) : len;
        return 1;
    }
    // The tails that rang past the end, over the loop's start as it was handed out.
    size_t whole = std::min(r->wrap.size(), r->head.size());
    if (r->wrapped < whole) {
        size_t stop = std::min(whole, r->wrapped + r->piece);
        *at = static_cast<uint32_t>(r->wrapped);
        for (size_t i = r->wrapped; i < stop; i++)
            out->push_back(Tunes_ToSample(r->head[i] + r->wrap[i], t->gain));
        r->work = stop - r->wrapped;
        r->wrapped = stop;
        return 1;
    }
    Tunes_Free(r);
    return 0;
}

std::vector<int16_t> Tunes_Render(const Tune* t) {
    std::vector<int16_t> all(Tunes_Samples(t), 0);
    TuneRender r;
    Tunes_Begin(&r, t);
    std::vector<int16_t> part;
    uint32_t at = 0;
    while (Tunes_Step(&r, &part, &at)) std::copy(part.begin(), part.end(), all.begin() + at);
    return all;
}
