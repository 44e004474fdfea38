// The game's music as scores for the synthesizer: a calm loop for the title and the end, and one
// loop for each act of the campaign. A score is a few instruments (voices whose `freq` is a ratio to
// the note's pitch) and a list of notes in beats; a note that rings past the loop's end is added to
// its start, so the loop joins without a seam. The game renders a score while it plays (a note at a
// time, `tuneStep`), gen-music renders it whole into a WAV for listening and the reports.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Synth.h"

namespace synth {

struct Instrument {
    std::vector<Voice> voices;  // freq: a multiple of the note's pitch; sustain: added to the note's
};

struct Note {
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
    std::vector<Instrument> instruments;
    std::vector<Note> notes;
};

// The music's loudest sample: with three sounds at their loudest it stays below the mixer's clamp.
constexpr int kMusicPeak = 2000;

enum { Tune_Title, Tune_Learning, Tune_Combining, Tune_Puzzles, Tune_Count };
const std::vector<Tune>& gameTunes();

std::uint32_t tuneSamples(const Tune& t);

// Samples handled at most by one tuneStep, whatever it does: a piece of a note's voice, of adding a
// note's sound into the mix, or of handing samples out. Small enough that a step of the game rendering
// the music can stop close to its budget even on a slow processor.
constexpr std::size_t kTunePiece = 2048;

// A tune being rendered a note at a time.
struct TuneRender {
    const Tune* tune = nullptr;
    std::size_t piece = kTunePiece;  // samples a step handles at most
    std::size_t work = 0;            // samples the last step handled
    std::vector<std::size_t> order;  // the notes by their start
    std::size_t next = 0;            // the next note of `order` to render
    std::size_t adding = 0;          // samples of that note's sound already in the mix
    std::vector<double> acc;         // a ring: sample i, from `done` on, at acc[i & (acc.size() - 1)]
    std::uint32_t done = 0;          // samples before this are handed out
    std::uint32_t frontier = 0;      // samples before this no later note changes
    std::vector<double> head;        // the first samples as handed out, for the tails that wrap onto them
    std::vector<double> wrap;        // what rang past the loop's end
    std::size_t wrapped = 0;         // samples of the loop's start handed out again with the tails
    bool finished = false;
    std::map<std::uint64_t, std::vector<double>> cache;  // a note's sound, by instrument, pitch and length
    std::vector<Voice> voices;                           // of the note being rendered, a piece at a time
    std::size_t voice = 0;
    VoiceRun run;
    std::vector<double> sound;
};

void tuneBegin(TuneRender& r, const Tune& t);
// One piece of work, at most `r.piece` samples: hands out in `out` samples no later note changes, from
// sample `*at` on, or else renders a piece of the next note or adds a piece of it into the mix (handing
// out none). The last calls hand out the loop's start again with the wrapped tails added. Returns false
// when the tune is complete and nothing was handed out; its buffers are freed then.
bool tuneStep(TuneRender& r, std::vector<std::int16_t>* out, std::uint32_t* at);
std::vector<std::int16_t> renderTune(const Tune& t);

}  // namespace synth
