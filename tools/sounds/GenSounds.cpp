// gen-sounds OUTDIR: renders every game sound into OUTDIR as a WAV file.
#include "Sounds.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-sounds OUTDIR\n");
        return 2;
    }
    for (const synth::Sound& s : gameSounds()) {
        std::string path = std::string(argv[1]) + "/" + s.file;
        if (!synth::writeFile(path, synth::encodeWav(synth::render(s)))) {
            std::fprintf(stderr, "gen-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
