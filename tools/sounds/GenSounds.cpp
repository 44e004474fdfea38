// gen-sounds OUTDIR: renders every game sound into OUTDIR as a WAV file.
#include "Sounds.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-sounds OUTDIR\n");
        return 2;
    }
    for (const SynthSound& s : Sounds_All()) {
        std::string path = std::string(argv[1]) + "/" + s.file;
        if (!Synth_WriteFile(path, Synth_EncodeWav(Synth_Render(&s)))) {
            std::fprintf(stderr, "gen-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
