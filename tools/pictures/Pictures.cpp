/*
 * Paints the whole set of pictures into a named list, and writes such a list out as BMP files. The
 * names serve both as file names and as the keys by which the legibility check finds its pictures,
 * so renaming one affects both.
 */
#include "Pictures.h"

#include <cstdio>

#include "Painters.h"

bool paintAll(Studio& st, std::vector<Picture>& out) {
    static const char* const kFacing[] = {"up", "right", "down", "left"};
    out.clear();
    auto add = [&](const std::string& name, const Image& img) { out.push_back(Picture{name, img}); };
    add("floor", paintFloor(st, false, false));
    add("floor_left", paintFloor(st, true, false));
    add("floor_right", paintFloor(st, false, true));
    add("floor_center", paintFloor(st, true, true));
    add("column", paintColumn(st));
    add("column_faded", paintFadedColumn(st));
    add("rock", paintRock(st));
    add("barrel", paintBarrel(st));
    add("barrel2", paintSunkBarrel(st));
    add("hole_spiked", paintSpikedHole(st));
    add("hole_lava", paintLava(st));
    add("lamp", paintLamp(st));
    add("fire", paintFire(st));
    add("save_point", paintSavePoint(st, false));
    add("save_point_active", paintSavePoint(st, true));
    add("exit_point", paintExit(st));
    add("end_point", paintKitten(st));
    // kFacing is indexed by the Facing value, so its order must match that enum.
    for (int f = kUp; f <= kLeft; ++f) {
        const Facing facing = static_cast<Facing>(f);
        add(std::string("player_") + kFacing[f], paintPlayer(st, facing));
        add(std::string("arrowshooter_") + kFacing[f], paintShooter(st, facing));
        add(std::string("arrow_") + kFacing[f], paintArrow(st, facing));
    }
    add("player_broken", paintBrokenPlayer(st));
    add("logo", paintLogo(st));
    add("end", paintEnd(st));
    // st.err is not cleared at the start, so an error already there also gives false. The list is
    // filled either way.
    return st.err.empty();
}

// Stops at the first failure and leaves the files already written in place. The directory must
// exist, since fopen does not create it.
bool writePictures(const std::vector<Picture>& pictures, const std::string& dir, std::string& err) {
    for (const Picture& p : pictures) {
        const std::string path = dir + "/" + p.name + ".bmp";
        const std::vector<uint8_t> bytes = encodeBmp(p.image);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // Closing flushes buffered bytes, so a full disk may show only here. It comes before the
        // ok test so that a short write still closes the file.
        if (f && std::fclose(f) != 0) {
            err = "cannot finish " + path;
            return false;
        }
        if (!ok) {
            err = "cannot write " + path;
            return false;
        }
    }
    return true;
}
