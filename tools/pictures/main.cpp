// gen-pictures OUTDIR: paints every picture of the game into OUTDIR as BMP files, and each other
// palette's pictures into OUTDIR/clear and OUTDIR/contrast.
// gen-pictures --legibility: prints how the floor's things read under the campaign's lights, to each
// simulated eye, in the default pictures and in the clear palette's.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Legibility.h"
#include "Palettes.h"
#include "Pictures.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--legibility") {
        Studio st;
        std::vector<Picture> pictures, clear;
        std::string err;
        if (!openStudio(st) || !paintAll(st, pictures) ||
            !paintPalette(pictures, kClearPalette, clear, err)) {
            std::fprintf(stderr, "gen-pictures: %s\n", err.empty() ? st.err.c_str() : err.c_str());
            return 1;
        }
        std::fputs("# The default pictures\n", stdout);
        std::fputs(legibilityReport(pictures).c_str(), stdout);
        std::fputs("# palette = clear\n", stdout);
        std::fputs(legibilityReport(withPalette(pictures, clear)).c_str(), stdout);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-pictures OUTDIR | --legibility\n");
        return 2;
    }
    Studio st;
    std::vector<Picture> pictures;
    std::string err;
    if (!openStudio(st) || !paintAll(st, pictures)) {
        std::fprintf(stderr, "gen-pictures: %s\n", st.err.c_str());
        return 1;
    }
    for (int palette = -1; palette < kPaletteKindCount; ++palette) {
        std::vector<Picture> own;
        const std::string dir = palette < 0 ? argv[1] : std::string(argv[1]) + "/" + paletteName(palette);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "gen-pictures: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
        if ((palette >= 0 && !paintPalette(pictures, palette, own, err)) ||
            !writePictures(palette < 0 ? pictures : own, dir, err)) {
            std::fprintf(stderr, "gen-pictures: %s\n", err.c_str());
            return 1;
        }
    }
    return 0;
}
