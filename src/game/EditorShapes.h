// EditorShapes: the level editor's shapes and blocks, worked out on a room's rows (two characters a
// cell, as the level format writes them) without a window: which cells a rectangle, a line or a
// flood fill covers, and a block of cells cut out, flipped, turned and stamped back. The editor
// paints the cells these give one by one, so its rules (one start) hold for every shape. Called by
// the editor and its tests; it knows nothing of the screen or the mouse.
#ifndef EDITORSHAPES_H
#define EDITORSHAPES_H

#include <string>
#include <vector>

struct EditorCellPos {
    int i, j;
};

// A rectangle of cells between two corners given in any order, inclusive.
struct EditorArea {
    int i0, j0, i1, j1;
};
EditorArea EditorShapes_Area(int ia, int ja, int ib, int jb);
// The area cut to a room of w x h cells; 0 when nothing of it is left.
int EditorShapes_Clip(EditorArea* a, int w, int h);

// The cells of a rectangle's outline (or all of it, `filled`), in reading order.
std::vector<EditorCellPos> EditorShapes_Box(const EditorArea& a, int filled);
// The cells of a straight line from one cell to another, both ends included, each step to a
// neighbour (sideways or corner to corner).
std::vector<EditorCellPos> EditorShapes_Line(int ia, int ja, int ib, int jb);
// The cells joined to (i, j) side by side that hold the same cell (kind and parameter).
std::vector<EditorCellPos> EditorShapes_Fill(const std::vector<std::string>& rows, int w, int h, int i,
                                             int j);

// A block of cells: rows of two characters a cell, all of one width.
struct EditorBlock {
    int w = 0, h = 0;
    std::vector<std::string> rows;
};
EditorBlock EditorShapes_Copy(const std::vector<std::string>& rows, const EditorArea& a);
// Mirrored left to right (`across`: shooters right and left change places) or top to bottom (up
// and down change places).
EditorBlock EditorShapes_Flip(const EditorBlock& b, int across);
// A quarter turn clockwise (or back): the block is h x w, and every shooter turns with it.
EditorBlock EditorShapes_Turn(const EditorBlock& b, int clockwise);

#endif
