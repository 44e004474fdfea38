// Tunes: the game's music as scores for the synthesizer (Synth), a calm loop for the title and the
// end and one loop for each act of the campaign, and their rendering a piece at a time. A score is a
// few instruments (voices whose `freq` is a ratio to the note's pitch) and a list of notes in beats; a
// note that rings past the loop's end is added to its start, so the loop joins without a seam. Music
// renders the loop that plays in its logic steps (Tunes_Step); gen-music and the level tools render
// them whole (Tunes_Render). Main thread only.
#ifndef TUNES_H
#define TUNES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Synth.h"

struct TuneInstrument {
    std::vector<SynthVoice> voices;  // freq: a multiple of the note's pitch; sustain: added to the note's
};

struct TuneNote {
    int instrument = 0;
    int midi = 60;       // 69 is A at 440 Hz
    double beat = 0.0;   // start within the loop
    double beats = 1.0;  // held this long, then each voice decays
    double gain = 1.0;
};

struct Tune {
    std::string file;  // what gen-music names its WAV
    double bpm = 60.0;
    int beats = 64;     // the loop's length
    double gain = 1.0;  // from the voices' sum to samples
    std::vector<TuneInstrument> instruments;
    std::vector<TuneNote> notes;
};

// The music's loudest sample: with three sounds at their loudest it stays below the mixer's clamp.
constexpr int TUNES_PEAK = 2000;

// The loops in the order of Tunes_All, the same as Music's MusicTune.
enum TuneId { TuneId_Title, TuneId_Learning, TuneId_Combining, TuneId_Puzzles, TuneId_Count };

// Samples handled at most by one Tunes_Step, whatever it does: a piece of a note's voice, of adding a
// note's sound into the mix, or of handing samples out. Small enough that a step of the game rendering
// the music can stop close to its budget even on a slow processor.
constexpr size_t TUNES_PIECE = 2048;

// A tune being rendered a note at a time.
struct TuneRender {
    const Tune* tune = nullptr;
    size_t piece = TUNES_PIECE;  // samples a step handles at most
    size_t work = 0;             // samples the last step handled
    std::vector<size_t> order;   // the notes by their start
    size_t next = 0;             // the next note of `order` to render
    size_t adding = 0;           // samples of that note's sound already in the mix
    std::vector<double> acc;     // a ring: sample i, from `done` on, at acc[i & (acc.size() - 1)]
    uint32_t done = 0;           // samples before this are handed out
    uint32_t frontier = 0;       // samples before this no later note changes
    std::vector<double> head;    // the first samples as handed out, for the tails that wrap onto them
    std::vector<double> wrap;    // what rang past the loop's end
    size_t wrapped = 0;          // samples of the loop's start handed out again with the tails
    bool finished = false;
    std::map<uint64_t, std::vector<double>> cache;  // a note's sound, by instrument, pitch and length
    std::vector<SynthVoice> voices;                 // of the note being rendered, a piece at a time
    size_t voice = 0;
    SynthRun run;
    std::vector<double> sound;
};

// The game's loops, built on first use and kept.
const std::vector<Tune>& Tunes_All();
uint32_t Tunes_Samples(const Tune* t);

void Tunes_Begin(TuneRender* r, const Tune* t);
// One piece of work, at most `r->piece` samples: hands out in `out` samples no later note changes,
// from sample `*at` on, or else renders a piece of the next note or adds a piece of it into the mix
// (handing out none). The last calls hand out the loop's start again with the wrapped tails added.
// Returns 0 when the tune is complete and nothing was handed out; its buffers are freed then.
int Tunes_Step(TuneRender* r, std::vector<int16_t>* out, uint32_t* at);
// The whole loop at once, the same samples as Tunes_Step hands out.
std::vector<int16_t> Tunes_Render(const Tune* t);

#endif
