// gen-music OUTDIR: renders every music loop into OUTDIR as a WAV file, as the game renders it.
#include <cstdio>

#include "Tunes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-music OUTDIR\n");
        return 2;
    }
    for (const Tune& t : Tunes_All()) {
        std::string path = std::string(argv[1]) + "/" + t.file;
        if (!Synth_WriteFile(path, Synth_EncodeWav(Tunes_Render(&t)))) {
            std::fprintf(stderr, "gen-music: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
