// gen-music OUTDIR: renders every music loop into OUTDIR as a WAV file, as the game renders it.
#include <cstdio>

#include "Tunes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-music OUTDIR\n");
        return 2;
    }
    for (const synth::Tune& t : synth::gameTunes()) {
        std::string path = std::string(argv[1]) + "/" + t.file;
        if (!synth::writeFile(path, synth::encodeWav(synth::renderTune(t)))) {
            std::fprintf(stderr, "gen-music: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
