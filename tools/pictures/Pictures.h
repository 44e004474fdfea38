// Every picture of the game, painted in memory and written as BMP files.
#pragma once

#include <string>
#include <vector>

#include "Art.h"

struct Picture {
    std::string name;  // file name without ".bmp"
    Image image;
};

// All pictures in a fixed order; false, with st.err told, if the artwork is broken.
bool paintAll(Studio& st, std::vector<Picture>& out);
bool writePictures(const std::vector<Picture>& pictures, const std::string& dir, std::string& err);
