// Sounds: the recipes of the game's sound effects for the synthesizer (Synth), one a file in data/.
// gen-sounds renders them into data/ and the sound tests check what each one does; the game itself
// only loads the WAVs they made.
#ifndef SOUNDS_H
#define SOUNDS_H

#include <vector>

#include "Synth.h"

// No game sound is louder: three at full volume and the music (TUNES_PEAK, 2000) sum below the
// mixer's clamp at 16384. The frequent ones (shot, arrow hit) stay well under it, since a room of
// shooters plays many at once.
constexpr int SOUNDS_MAX_PEAK = 4600;

std::vector<SynthSound> Sounds_All();

#endif
