// gen-pictures OUTDIR: paints every picture of the game into OUTDIR as BMP files.
// gen-pictures --legibility: prints how the floor's things read under the campaign's lights.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Legibility.h"
#include "Pictures.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--legibility") {
        Studio st;
        std::vector<Picture> pictures;
        if (!openStudio(st) || !paintAll(st, pictures)) {
            std::fprintf(stderr, "gen-pictures: %s\n", st.err.c_str());
            return 1;
        }
        std::fputs(legibilityReport(pictures).c_str(), stdout);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-pictures OUTDIR | --legibility\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "gen-pictures: cannot make %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    Studio st;
    std::vector<Picture> pictures;
    std::string err;
    if (!openStudio(st) || !paintAll(st, pictures) || !writePictures(pictures, argv[1], err)) {
        std::fprintf(stderr, "gen-pictures: %s\n", err.empty() ? st.err.c_str() : err.c_str());
        return 1;
    }
    return 0;
}
