/*
 * Works on a room's rows, where cell (i, j) is two characters of rows[j]: its kind at 2 * i and
 * its parameter just after. The shape functions give back lists of positions and the block
 * functions new blocks, so the rows passed in stay as they were and no state is kept between
 * calls. Only the fill checks its start against the room; a box or line may name cells outside it,
 * and a copy needs an area already inside.
 */
#include "EditorShapes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

EditorArea EditorShapes_Area(int ia, int ja, int ib, int jb) {
    return {std::min(ia, ib), std::min(ja, jb), std::max(ia, ib), std::max(ja, jb)};
}

// Works in place. An area wholly outside ends with crossed corners: columns 5 to 7 in a room 4
// wide become 5 to 3, which gives 0.
int EditorShapes_Clip(EditorArea* a, int w, int h) {
    a->i0 = std::max(a->i0, 0);
    a->j0 = std::max(a->j0, 0);
    a->i1 = std::min(a->i1, w - 1);
    a->j1 = std::min(a->j1, h - 1);
    return a->i0 <= a->i1 && a->j0 <= a->j1;
}

std::vector<EditorCellPos> EditorShapes_Box(const EditorArea& a, int filled) {
    std::vector<EditorCellPos> out;
    for (int j = a.j0; j <= a.j1; j++) {
        for (int i = a.i0; i <= a.i1; i++) {
            if (filled || i == a.i0 || i == a.i1 || j == a.j0 || j == a.j1) out.push_back({i, j});
        }
    }
    return out;
}

std::vector<EditorCellPos> EditorShapes_Line(int ia, int ja, int ib, int jb) {
    std::vector<EditorCellPos> out;
    // dj is kept negative so that one err weighs both directions. From (0, 0) to (3, 1), di = 3,
    // dj = -1 and err starts at 2; the cells are (0, 0), (1, 0), (2, 1), (3, 1).
    int di = abs(ib - ia), dj = -abs(jb - ja), si = ia < ib ? 1 : -1, sj = ja < jb ? 1 : -1;
    int err = di + dj, i = ia, j = ja;
    for (;;) {  // Bresenham's: the cell nearest the true line in each column or row
        out.push_back({i, j});
        if (i == ib && j == jb) return out;
        // Taken once, before err changes, so both tests judge the same error; when both pass, the
        // step is diagonal.
        int e2 = 2 * err;
        if (e2 >= dj) {
            err += dj;
            i += si;
        }
        if (e2 <= di) {
            err += di;
            j += sj;
        }
    }
}

// Save points of different numbers are different cells; any other kind ignores its parameter.
static int EditorShapes_Same(const std::vector<std::string>& rows, int i, int j, char kind, char param) {
    return rows[j][2 * i] == kind && (kind != 'S' || rows[j][2 * i + 1] == param);
}

std::vector<EditorCellPos> EditorShapes_Fill(const std::vector<std::string>& rows, int w, int h, int i,
                                             int j) {
    std::vector<EditorCellPos> out;
    if (i < 0 || j < 0 || i >= w || j >= h) return out;
    char kind = rows[j][2 * i], param = rows[j][2 * i + 1];
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<EditorCellPos> todo = {{i, j}};
    seen[static_cast<size_t>(j) * w + i] = 1;
    while (!todo.empty()) {
        EditorCellPos c = todo.back();
        todo.pop_back();
        out.push_back(c);
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : step) {
            int ni = c.i + s[0], nj = c.j + s[1];
            if (ni < 0 || nj < 0 || ni >= w || nj >= h || seen[static_cast<size_t>(nj) * w + ni]) continue;
            if (!EditorShapes_Same(rows, ni, nj, kind, param)) continue;
            // Marked when pushed, not when popped, so a cell reached from two neighbours is listed
            // once.
            seen[static_cast<size_t>(nj) * w + ni] = 1;
            todo.push_back({ni, nj});
        }
    }
    // The stack visits cells in a wandering order; sorting restores reading order.
    std::sort(out.begin(), out.end(), [](const EditorCellPos& a, const EditorCellPos& b) {
        return a.j != b.j ? a.j < b.j : a.i < b.i;
    });
    return out;
}

EditorBlock EditorShapes_Copy(const std::vector<std::string>& rows, const EditorArea& a) {
    EditorBlock b;
    b.w = a.i1 - a.i0 + 1;
    b.h = a.j1 - a.j0 + 1;
    for (int j = a.j0; j <= a.j1; j++) b.rows.push_back(rows[j].substr(2 * a.i0, 2 * b.w));
    return b;
}

// The shooter a kind becomes: `from` and `to` list kinds at the same places.
static char EditorShapes_Map(char kind, const char* from, const char* to) {
    const char* at = strchr(from, kind);
    return kind && at ? to[at - from] : kind;
}

EditorBlock EditorShapes_Flip(const EditorBlock& b, int across) {
    // The copy gives the size; reading stays on b, as out is overwritten along the way.
    EditorBlock out = b;
    for (int j = 0; j < b.h; j++) {
        for (int i = 0; i < b.w; i++) {
            const std::string& from = b.rows[across ? j : b.h - 1 - j];
            int fi = across ? b.w - 1 - i : i;
            out.rows[j][2 * i] = EditorShapes_Map(from[2 * fi], across ? "><" : "VA", across ? "<>" : "AV");
            out.rows[j][2 * i + 1] = from[2 * fi + 1];
        }
    }
    return out;
}

EditorBlock EditorShapes_Turn(const EditorBlock& b, int clockwise) {
    EditorBlock out;
    out.w = b.h;
    out.h = b.w;
    out.rows.assign(out.h, std::string(2 * out.w, ' '));
    for (int j = 0; j < b.h; j++) {
        for (int i = 0; i < b.w; i++) {
            // Clockwise, column i of the old block is row i of the new, read from the bottom up.
            int ni = clockwise ? b.h - 1 - j : j, nj = clockwise ? i : b.w - 1 - i;
            // In a block 3 wide and 2 high, a '>' at (2, 0) turned clockwise lands at (1, 2) as
            // 'V'.
            out.rows[nj][2 * ni] = EditorShapes_Map(b.rows[j][2 * i], ">V<A", clockwise ? "V<A>" : "A>V<");
            out.rows[nj][2 * ni + 1] = b.rows[j][2 * i + 1];
        }
    }
    return out;
}
