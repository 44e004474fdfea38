/*
 * Works on the text of a room alone. One pass over the cells finds hidden lamps and save points
 * and shooters that face a wall, and picks up the starting save point on the way. Two flood fills
 * from that start then use different sets of passable kinds: the narrow one shows a goal that
 * needs no pushing, the wide one the cells left cut off. Further fills from those cells group
 * them, so that each such warning covers a whole part.
 */
#include "EditorWarnings.h"

#include <cstring>

static constexpr int EDITORWARNINGS_PARTS = 20;

static std::string EditorWarnings_Cell(int i, int j) {
    return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

// strchr also matches the terminating zero, so an empty kind has to be ruled out first or it would
// count as a wall.
static int EditorWarnings_IsWall(char kind) { return kind && strchr("#mrl><VA", kind) != nullptr; }

// The cells reached from (i, j) through cells whose kind is in `through`, side by side.
static std::vector<char> EditorWarnings_Reach(const std::vector<std::string>& rows, int w, int h, int i,
                                              int j, const char* through) {
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<int> todo = {j * w + i};
    // The first cell counts as reached whatever its kind; only its neighbours are tested against
    // `through`.
    seen[static_cast<size_t>(j) * w + i] = 1;
    while (!todo.empty()) {
        int at = todo.back();
        todo.pop_back();
        int x = at % w, y = at / w;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const int* n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
            size_t k = static_cast<size_t>(n[1]) * w + n[0];
            char kind = rows[n[1]][2 * n[0]];
            if (seen[k] || !kind || !strchr(through, kind)) continue;
            seen[k] = 1;
            todo.push_back(static_cast<int>(k));
        }
    }
    return seen;
}

std::vector<EditorWarning> EditorWarnings_Find(const std::vector<std::string>& rows, int w, int h) {
    std::vector<EditorWarning> out;
    int si = -1, sj = -1;
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            char kind = rows[j][2 * i];
            // The first S1 in row order wins.
            if (kind == 'S' && rows[j][2 * i + 1] == '1' && si < 0) {
                si = i;
                sj = j;
            }
            // A column's picture rises two cells above its own.
            int hidden = (kind == 'l' || kind == 'S') && ((j + 1 < h && rows[j + 1][2 * (i)] == '#') ||
                                                          (j + 2 < h && rows[j + 2][2 * i] == '#'));
            if (hidden)
                out.push_back({std::string(kind == 'l' ? "The lamp" : "The save point") + " at " +
                                   EditorWarnings_Cell(i, j) + " is hidden by the column below it.",
                               i, j});
            // The order matches the rows of `step`: 'V' is at index 2, giving {0, 1}, the cell
            // below.
            const char* shooters = "><VA";
            const char* at = kind ? strchr(shooters, kind) : nullptr;
            if (at) {
                const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                int ni = i + step[at - shooters][0], nj = j + step[at - shooters][1];
                if (ni >= 0 && nj >= 0 && ni < w && nj < h && EditorWarnings_IsWall(rows[nj][2 * ni]))
                    out.push_back({"The shooter at " + EditorWarnings_Cell(i, j) +
                                       " fires into the wall at " + EditorWarnings_Cell(ni, nj) + ".",
                                   i, j});
            }
        }
    }
    // No S1 in the room: the warnings below have nothing to start from.
    if (si < 0) return out;
    // Walking alone: floor, save points and the goals, never a barrel pushed or a hole crossed.
    std::vector<char> walk = EditorWarnings_Reach(rows, w, h, si, sj, ".SEF");
    // k counts cells row by row: with w = 10, k = 23 is column 3 of row 2.
    for (int k = 0; k < w * h; k++) {
        char kind = rows[k / w][2 * (k % w)];
        if (walk[k] && (kind == 'E' || kind == 'F')) {
            out.push_back({std::string(kind == 'E' ? "The exit" : "The end point") + " at " +
                               EditorWarnings_Cell(k % w, k / w) +
                               " is reached by walking alone: no barrel to push.",
                           k % w, k / w});
            break;
        }
    }
    // With every push and every hole filled: the parts of the room nothing can reach, one warning each.
    std::vector<char> any = EditorWarnings_Reach(rows, w, h, si, sj, ".SEFB|");
    std::vector<char> told(static_cast<size_t>(w) * h, 0);
    int parts = 0;
    for (int k = 0; k < w * h; k++) {
        char kind = rows[k / w][2 * (k % w)];
        if (any[k] || told[k] || !kind || !strchr(".SEFB|", kind)) continue;
        if (++parts > EDITORWARNINGS_PARTS) break;  // enough to act on; the rest show once these are fixed
        // Passage works both ways, so this fill cannot run into cells in `any`, and its entries of
        // 0 or 1 add up to the size of the part.
        std::vector<char> part = EditorWarnings_Reach(rows, w, h, k % w, k / w, ".SEFB|");
        int n = 0;
        for (size_t c = 0; c < part.size(); c++) {
            n += part[c];
            told[c] |= part[c];
        }
        out.push_back({std::to_string(n) + (n == 1 ? " cell" : " cells") + " from " +
                           EditorWarnings_Cell(k % w, k / w) + " cannot be reached from the start.",
                       k % w, k / w});
    }
    return out;
}
