// EditorWarnings: what the level editor warns a maker of, found on the room's rows (two characters
// a cell) without building it, each with the cell it is about: an exit the start reaches by
// walking alone (no barrel pushed), a lamp or save point hidden behind the picture of a column
// below it, a shooter that fires into a wall beside it, and parts of the room the start can never
// reach. Called by the editor as the room changes; its tests call it on small rooms.
#ifndef EDITORWARNINGS_H
#define EDITORWARNINGS_H

#include <string>
#include <vector>

struct EditorWarning {
    std::string text;
    int i, j;  // the cell it is about; -1 for the whole room
};

std::vector<EditorWarning> EditorWarnings_Find(const std::vector<std::string>& rows, int w, int h);

#endif
