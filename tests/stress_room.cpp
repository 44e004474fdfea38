/*
 * Builds the text from a number sequence seeded by the size alone, with no call to rand(), so
 * neither earlier calls nor the global seed can change a room.
 */
#include "stress_room.h"

std::string StressRoom_Text(int w, int h) {
    unsigned seed = 12345u + static_cast<unsigned>(w * 1000 + h);
    std::string text = std::to_string(w) + " " + std::to_string(h) + "\n";
    static const char shooters[4] = {'>', '<', 'V', 'A'};
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            // Drawn for every cell, walls included, so a cell's number depends only on its
            // position and the room's size.
            seed = seed * 1103515245u + 12345u;
            int r = static_cast<int>((seed >> 16) % 100);
            char kind = '.', arg = ' ';
            if (i == 0 || j == 0 || i == w - 1 || j == h - 1) {
                kind = '#';
            } else if (i == 1 && j == 1) {
                kind = 'S', arg = '1';
            } else if (i % 4 == 0 && j % 4 == 0) {
                kind = (i % 12 == 0 && j % 12 == 0) ? 'l' : '#';
            } else if (i > 3 || j > 3) {
                // Leaves the corner up to column and row 3 empty around the start.
                if (r < 5)
                    kind = 'B';
                else if (r < 7)
                    kind = 'L';
                else if (r < 8)
                    kind = shooters[(seed >> 8) % 4];
            }
            text += kind;
            text += arg;
        }
        text += "\n";
    }
    return text;
}
