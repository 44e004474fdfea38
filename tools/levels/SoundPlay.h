// SoundPlay: a level's proof played with its sound through the game's own mixer, as the audio device
// would call it (a buffer of 1024 frames whenever the steps have run that far), with the level's
// music at its default volume. Tells how loud the output got and how often it reached the clamp.
// Used by sound-levels and the level tests.
#ifndef SOUNDPLAY_H
#define SOUNDPLAY_H

#include <cstdint>
#include <vector>

struct SoundPlayStats {
    int peak;           // the largest sample, either side
    double rms;         // over the whole run, both sides
    long clamped;       // samples at the mixer's clamp
    long frames;        // stereo frames mixed
    int loudest_frame;  // where the peak was
    int most_sounds;    // the most sounds that played at once
    int died;           // the keys led to a death (heard too)
};

// The mixer's clamp: a sample there may have been cut.
static constexpr int SOUNDPLAY_CLAMP = 16384;

// Plays level `level` built after srand(seed) (the proofs' seed LEVELSIM_SEED as verify-levels does,
// or another: other shooter phases, where the proof may die) with `steps`, until they end or the
// player dies, then one second more for the sounds to end. `music` 0 leaves the music out. When `out` is
// given, the stereo samples are appended to it. LevelSim_Init must have run. Returns 0 when the level cannot
// be built.
int SoundPlay_Level(int level, unsigned seed, const std::vector<uint8_t>& steps, int music,
                    SoundPlayStats* stats, std::vector<int16_t>* out);

#endif
