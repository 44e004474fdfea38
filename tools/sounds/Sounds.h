// The game's sound effects as synthesizer recipes.
#pragma once

#include "Synth.h"

#include <vector>

std::vector<synth::Sound> gameSounds();
