// The editor's screen: the room in its pictures (or, zoomed out, in colours), the frames on it, the
// palette, the lines along the top and the bottom, the help page and Ctrl+T's box.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Anim.h"
#include "Draw.h"
#include "EditorInternal.h"
#include "GameEnts.h"
#include "Hint.h"
#include "Lang.h"
#include "Text.h"

// ---- drawing ----

void Editor_Print(const std::string& text, int x, int y, float r, float g, float b) {
    Draw_SetColor(r, g, b, 1.0f);
    Draw_DrawText(font, text.c_str(), x, y);
}

// `x`, `y` are the middle of the cell, as Editor_DrawPictures passes them, and not its top-left
// corner. A null entity draws nothing.
static void Editor_Sprite(Entity* e, int x, int y) {
    if (!e) return;
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);  // fully lit
    AnimPlay_Draw(&e->anim, x, y);
}

// A line of the editor's text that fits its width: longer ones wrap at spaces into more lines.
static std::vector<std::string> Editor_Wrap(const std::string& text, size_t chars) {
    // The rest of the text is pushed even when it is empty, so the result has at least one line.
    // Editor_DrawBars relies on this when it takes [0] without a check.
    std::vector<std::string> out;
    std::string rest = text;
    while (rest.size() > chars) {
        // The search starts at index `chars` itself, so a word that ends exactly at the width
        // stays whole. With "abc def" and chars 3, the space is found at 3: the line is "abc" and
        // the rest is "def".
        size_t cut = rest.rfind(' ', chars);
        // With no space to break at, the word is cut at the full width. A space at index 0 counts
        // as none, as breaking there would give an empty line.
        if (cut == std::string::npos || cut == 0) cut = chars;
        out.push_back(rest.substr(0, cut));
        // Only a space is dropped at the break; a word cut in the middle keeps all its letters.
        // `cut` is at most `chars`, which is less than the size here, so the index is valid.
        rest = rest.substr(cut + (rest[cut] == ' '));
    }
    out.push_back(rest);
    return out;
}

// One picture waiting to be sorted: `z` is the entity's zorder, `j` its row, and `x`, `y` the
// middle of its cell on the screen. The entity is only pointed to, and is not freed here.
struct EditorDraw {
    int z, j, x, y;
    Entity* e;
};

// The colour of a kind in the whole room's view, where a cell is a few pixels.
static void Editor_KindColour(char kind) {
    // A kind without a row here falls through to the void colour below, so a new kind of cell
    // needs its own entry to be told from void when zoomed out. The four shooters share one
    // colour.
    static const struct {
        char kind;
        float r, g, b;
    } colours[] = {{'.', 0.42f, 0.40f, 0.36f}, {'#', 0.80f, 0.76f, 0.66f}, {'m', 0.62f, 0.58f, 0.50f},
                   {'r', 0.55f, 0.50f, 0.45f}, {'l', 1.00f, 0.90f, 0.40f}, {'B', 0.70f, 0.42f, 0.18f},
                   {'|', 0.85f, 0.20f, 0.20f}, {'L', 1.00f, 0.45f, 0.05f}, {'S', 0.30f, 0.85f, 0.35f},
                   {'E', 0.30f, 0.80f, 1.00f}, {'F', 1.00f, 0.55f, 0.85f}, {'>', 0.65f, 0.40f, 0.85f},
                   {'<', 0.65f, 0.40f, 0.85f}, {'V', 0.65f, 0.40f, 0.85f}, {'A', 0.65f, 0.40f, 0.85f}};
    for (const auto& c : colours) {
        if (c.kind == kind) {
            Draw_SetColor(c.r, c.g, c.b, 1.0f);
            return;
        }
    }
    Draw_SetColor(0.12f, 0.12f, 0.16f, 1.0f);  // void
}

// The screen's pixel of cell (i, j)'s top-left.
static int Editor_CellX(int i) { return i * Editor_CellSize() - _ed.view_x; }
// Only y has an offset, because the map begins under the top bar. The view is in pixels of the
// current cell size: with 32-pixel cells and view_y 40, row 2 begins at 64 - 40 = 24 pixels below
// EDITOR_MAP_Y.
static int Editor_CellY(int j) { return j * Editor_CellSize() - _ed.view_y + EDITOR_MAP_Y; }

// Four bars in the colour already set, so the caller sets it first. They lie inside the rectangle,
// and a frame never spills onto the neighbouring cells.
static void Editor_Frame(int x, int y, int w, int h, int t) {
    Draw_FillRect(x, y, w, t);
    Draw_FillRect(x, y + h - t, w, t);
    Draw_FillRect(x, y, t, h);
    Draw_FillRect(x + w - t, y, t, h);
}

// A frame round an area of cells.
static void Editor_FrameArea(const EditorArea& a, float r, float g, float b) {
    int c = Editor_CellSize();
    Draw_SetColor(r, g, b, 0.9f);
    // i1 and j1 belong to the area, hence the + 1: columns 3 to 5 are three cells, 96 pixels at 32
    // each. Small cells get a thinner frame so that it doesn't hide them.
    Editor_Frame(Editor_CellX(a.i0), Editor_CellY(a.j0), (a.i1 - a.i0 + 1) * c, (a.j1 - a.j0 + 1) * c,
                 c >= 16 ? 2 : 1);
}

// The visible cells with the game's pictures, in the world's order: floors and holes, save points,
// then everything else row by row, so that tall walls cover what stands above them.
static void Editor_DrawPictures(int i0, int i1, int j0, int j1) {
    std::vector<EditorDraw> list;
    for (int j = j0; j < j1; j++) {
        for (int i = i0; i < i1; i++) {
            int x = Editor_CellX(i) + EDITOR_CELL / 2, y = Editor_CellY(j) + EDITOR_CELL / 2;
            // A cell can add two entries, its floor and the thing on it. The floor is pushed
            // first, which matters to the stable sort when both have the same zorder.
            Entity* floor = GameMap_FloorFor(_ed.rows[j].c_str(), i, _ed.w);
            Entity* thing = GameMap_Template(Editor_Kind(i, j));
            if (floor) list.push_back({floor->zorder, j, x, y, floor});
            if (thing) list.push_back({thing->zorder, j, x, y, thing});
            if (!floor && !thing) {
                Draw_SetColor(0.12f, 0.12f, 0.16f, 1.0f);  // void, so the grid shows
                // Drawn at once and not put in the list, so void lies under every picture,
                // including tall ones from other rows. 30 of the cell's 32 pixels are filled,
                // which leaves one pixel free on each side.
                Draw_FillRect(x - 15, y - 15, 30, 30);
            }
        }
    }
    // Lower zorder first, then upper rows before lower ones. The sort must be stable: entries
    // equal in both keep the order they were pushed in, left to right, so overlaps come out the
    // same in each frame.
    std::stable_sort(list.begin(), list.end(), [](const EditorDraw& a, const EditorDraw& b) {
        return a.z != b.z ? a.z < b.z : a.j < b.j;
    });
    for (const EditorDraw& d : list) Editor_Sprite(d.e, d.x, d.y);
}

static void Editor_DrawRoom() {
    int c = Editor_CellSize();
    // The cells in view with a margin round them, for those partly scrolled in. The ends are
    // exclusive and clamped to the room, which keeps the indexing of _ed.rows in bounds.
    int i0 = std::max(0, _ed.view_x / c - 1), i1 = std::min(_ed.w, (_ed.view_x + EDITOR_MAP_W) / c + 2);
    // The margin below is larger, since the picture of a tall thing in a row under the view can
    // reach up into it.
    int j0 = std::max(0, _ed.view_y / c - 1), j1 = std::min(_ed.h, (_ed.view_y + EDITOR_MAP_H) / c + 4);
    if (c == EDITOR_CELL) {
        Editor_DrawPictures(i0, i1, j0, j1);
    } else {
        for (int j = j0; j < j1; j++) {
            for (int i = i0; i < i1; i++) {
                Editor_KindColour(Editor_Kind(i, j));
                // The last pixel of a cell is left out as a grid line: a cell of 8 is filled 7
                // wide. At 3 pixels or less the line would take too much of the cell, so it is
                // filled whole.
                Draw_FillRect(Editor_CellX(i), Editor_CellY(j), c > 3 ? c - 1 : c, c > 3 ? c - 1 : c);
            }
        }
    }
    if (_ed.has_sel) {
        EditorArea a = _ed.selection;
        // While a selection is dragged only this copy of its frame moves, by the distance from
        // where the drag began. Columns 4 to 6 dragged from cell 5 to cell 8 are framed at 7 to 9.
        if (_ed.dragging && _ed.moving) {
            a = {a.i0 + _ed.drag_to_i - _ed.drag_i, a.j0 + _ed.drag_to_j - _ed.drag_j,
                 a.i1 + _ed.drag_to_i - _ed.drag_i, a.j1 + _ed.drag_to_j - _ed.drag_j};
        }
        Editor_FrameArea(a, 0.3f, 0.9f, 1.0f);
    }
    if (_ed.dragging && !_ed.moving)
        Editor_FrameArea(EditorShapes_Area(_ed.drag_i, _ed.drag_j, _ed.drag_to_i, _ed.drag_to_j), 1.0f, 0.6f,
                         0.2f);
    // warn_shown is checked against the list, which may have become shorter since it was set, and
    // is negative when no warning is chosen. A warning with a negative `i` belongs to no cell and
    // gets no frame.
    if (_ed.warn_shown >= 0 && _ed.warn_shown < static_cast<int>(_ed.warnings.size()) &&
        _ed.warnings[_ed.warn_shown].i >= 0) {
        const EditorWarning& w = _ed.warnings[_ed.warn_shown];
        Editor_FrameArea({w.i, w.j, w.i, w.j}, 1.0f, 0.3f, 0.2f);
    }
    int i, j;
    // `i` and `j` are used only when the pointer is on a cell. This frame comes last, so it stays
    // visible over the others.
    if (Editor_CellAt(_ed.mouse_x, _ed.mouse_y, &i, &j)) Editor_FrameArea({i, j, i, j}, 1.0f, 1.0f, 0.3f);
}

static void Editor_DrawPalette() {
    Draw_SetColor(0.08f, 0.08f, 0.1f, 1.0f);
    Draw_FillRect(EDITOR_PAL_X, EDITOR_MAP_Y, EDITOR_SCREEN_W - EDITOR_PAL_X, EDITOR_MAP_H);
    Editor_Print(Lang_Text("Cells"), EDITOR_PAL_X + 8, EDITOR_PAL_Y - 13, 0.7f, 0.7f, 0.8f);
    for (int k = 0; k < EDITOR_NCELLS; k++) {
        const EditorCell& c = EDITOR_CELLS[k];
        int y = EDITOR_PAL_Y + k * EDITOR_PAL_ROW;
        if (k == _ed.sel) {
            Draw_SetColor(0.3f, 0.3f, 0.6f, 1.0f);
            Draw_FillRect(EDITOR_PAL_X + 2, y - 3, EDITOR_SCREEN_W - EDITOR_PAL_X - 4, EDITOR_PAL_ROW);
        }
        char line[40];
        // A space would not be seen in the list, so void is shown as '_'. A name too long for the
        // buffer is cut, not overrun.
        snprintf(line, sizeof(line), "%c%c %s", c.kind == ' ' ? '_' : c.kind, c.param, Lang_Text(c.name));
        Editor_Print(line, EDITOR_PAL_X + 6, y, 1.0f, 1.0f, 1.0f);
    }
    for (int t = 0; t < EditorTool_Count; t++) {
        // Two tools to a row: tool 3 is in the right column (3 % 2 = 1) of the second row (3 / 2 =
        // 1). A click on a tool has to be matched to this same layout.
        int x = EDITOR_PAL_X + 2 + 78 * (t % 2), y = EDITOR_TOOLS_Y + EDITOR_PAL_ROW * (t / 2);
        if (t == _ed.tool) {
            Draw_SetColor(0.3f, 0.5f, 0.3f, 1.0f);
            Draw_FillRect(x, y - 3, 76, EDITOR_PAL_ROW);
        }
        char line[24];
        snprintf(line, sizeof(line), "%c %s", EDITOR_TOOLS[t].key, Lang_Text(EDITOR_TOOLS[t].name));
        Editor_Print(line, x + 4, y, 0.9f, 1.0f, 0.9f);
    }
}

// The one key that matters next for this room, said on the tool's line.
static std::string Editor_NextKey() {
    // The order of these tests is the order of the work, and the first step not yet done is the
    // one named. Pasting goes before them all, but only with the select tool in hand, something
    // copied and nothing selected.
    if (_ed.clipboard.w && !_ed.has_sel && _ed.tool == EditorTool_Select)
        return "[Ctrl+V] pastes at the pointer";
    if (!Editor_Count('S', '1')) return "[1] then a click places the start";
    if (!Editor_Count('E', 0) && !Editor_Count('F', 0)) return "[E] then a click places the exit";
    // Asked before saving, because the proof is written into the file with the level.
    // Editor_Proven compares the level's text with the one proven, so an edit brings this hint
    // back and undoing it takes it away.
    if (!Editor_Proven()) return "[Return] test-plays it";
    if (Editor_File() != _ed.on_disk) return "[Ctrl+S] saves it";
    return "[F1] every key";
}

// What the tool in hand does, and the next key.
static std::string Editor_ToolLine() {
    const EditorCell& c = EDITOR_CELLS[_ed.sel];
    std::string in_hand = std::string(" with ") + c.name + ": ";
    switch (_ed.tool) {
        case EditorTool_Select:
            // With a selection the line is filled by the selection's own keys, so the next key is
            // left out.
            if (_ed.has_sel)
                return "Selection: drag it to move; [Ctrl+C] copy [h] [j] flip [ or ] turn [Del] floor";
            return "Select: drag over cells. " + Editor_NextKey();
        case EditorTool_Pen: return "Pen" + in_hand + "click or drag. " + Editor_NextKey();
        case EditorTool_Fill: return "Fill" + in_hand + "click a region. " + Editor_NextKey();
        case EditorTool_Line: return "Line" + in_hand + "drag end to end. " + Editor_NextKey();
        default:
            return std::string(EDITOR_TOOLS[_ed.tool].name) + in_hand + "drag corner to corner. " +
                   Editor_NextKey();
    }
}

static void Editor_DrawBars() {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    Draw_FillRect(0, 0, EDITOR_SCREEN_W, EDITOR_MAP_Y);
    Draw_FillRect(0, EDITOR_BOTTOM_Y, EDITOR_SCREEN_W, EDITOR_SCREEN_H - EDITOR_BOTTOM_Y);
    // Along the top: the file (its folders left out first when the line is long), its state, help.
    char state[160];
    // '*' marks a room that differs from what was last read or written. The temporary string
    // behind c_str() lives until snprintf returns, so its pointer is good for the call.
    snprintf(state, sizeof(state), "%s %dx%d %s%s%s", Editor_File() == _ed.on_disk ? "" : "*", _ed.w, _ed.h,
             Editor_Proven() ? (std::string("PROVEN ") + Hint_Line(HintLine_EditorLink)).c_str() : "unproven",
             *_ed.info.title ? "  " : "", _ed.info.title);
    const char help[] = "[F1] help";
    size_t room = EDITOR_CHARS - sizeof(help) - strlen(state);
    std::string file =
        _ed.path.size() <= room ? _ed.path : "..." + _ed.path.substr(_ed.path.size() - room + 3);
    std::string top = (file + state).substr(0, EDITOR_CHARS - sizeof(help));
    Editor_Print(top, 4, 4, 1.0f, 1.0f, 1.0f);
    // Set against the right edge at 8 pixels a character. sizeof counts the closing zero, hence
    // the - 1: nine characters take 72 pixels, with 4 left as a margin.
    Editor_Print(help, EDITOR_SCREEN_W - 4 - 8 * (sizeof(help) - 1), 4, 0.6f, 0.9f, 1.0f);
    // Along the bottom: the last message (on two lines if it needs them), the warnings, the tool.
    std::vector<std::string> message = Editor_Wrap(_ed.status, EDITOR_CHARS);
    int y = EDITOR_BOTTOM_Y + 3;
    Editor_Print(message[0], 4, y, 1.0f, 1.0f, 0.4f);
    // Called before the lines below read the warnings and built_unchecked. The room is already
    // drawn by then, so its warning frame used the list as it stood before this call.
    Editor_Warn();
    // The second line is shared: a message that needs it hides the warnings until a shorter one
    // replaces it. Whatever would wrap to a third line is not shown.
    if (message.size() > 1) {
        Editor_Print(message[1].substr(0, EDITOR_CHARS), 4, y + EDITOR_LINE, 1.0f, 1.0f, 0.4f);
    } else if (_ed.warnings.empty() && _ed.built_unchecked) {
        Editor_Print("No warnings so far; a room this large is checked whole on saving or [w].", 4,
                     y + EDITOR_LINE, 0.5f, 0.9f, 0.5f);
    } else if (_ed.warnings.empty()) {
        Editor_Print("No warnings.", 4, y + EDITOR_LINE, 0.5f, 0.9f, 0.5f);
    } else {
        // With no warning chosen, or one past the end of the list, the first is shown. The list is
        // not empty in this branch, so index 0 exists.
        int k = _ed.warn_shown >= 0 && _ed.warn_shown < static_cast<int>(_ed.warnings.size()) ? _ed.warn_shown
                                                                                              : 0;
        std::string w = _ed.warnings[k].text;
        if (_ed.warnings.size() > 1)
            w = "(" + std::to_string(k + 1) + "/" + std::to_string(_ed.warnings.size()) + ") " + w;
        // The key is offered only where it has something to show: another warning, or a cell to
        // frame.
        w += _ed.warnings.size() > 1 || _ed.warnings[k].i >= 0 ? " [w]" : "";
        Editor_Print(Editor_Wrap(w, EDITOR_CHARS)[0], 4, y + EDITOR_LINE, 1.0f, 0.45f, 0.35f);
    }
    Editor_Print(Editor_Wrap(Editor_ToolLine(), EDITOR_CHARS)[0], 4, y + 2 * EDITOR_LINE, 0.6f, 0.9f, 1.0f);
}

// F1 or ?: every key and what the mouse does.
static const char* const EDITOR_HELP[] = {
    LANG_N("The editor's keys and mouse                      Any key closes this page"),
    "",
    LANG_N("Cells: type one to take it in hand, or click it on the palette:"),
    LANG_N("  . floor  Space void  # column  m low wall  r rock  l lamp  B barrel"),
    LANG_N("  | spiked hole  L lava  > < V A shooters  1-9 save points (S: next free)"),
    LANG_N("  E exit  F end point (the kitten)"),
    LANG_N("Tools: [p] pen  [o] box  [u] filled box  [n] line  [k] fill  [c] select"),
    LANG_N("  Left button: the tool with the cell in hand; right button: with floor."),
    LANG_N("  Pen: click or drag. Box, line: drag from end to end. Fill: click a region."),
    LANG_N("Select ([c]): drag over cells; drag inside the selection to move it;"),
    LANG_N("  a right click lets it go. [Ctrl+C] copy  [Ctrl+X] cut  [Del] floor"),
    LANG_N("  [Ctrl+V] paste at the pointer  [h] flip left-right  [j] flip top-bottom"),
    LANG_N("  []] a quarter turn clockwise  [[] back (shooters turn with it)"),
    LANG_N("[Ctrl+Z] undo  [Ctrl+Y] redo: every stroke, shape or change is one step"),
    LANG_N("[Arrows], the wheel (Shift: sideways), a drag to the edge: scroll"),
    LANG_N("[z] the whole room at a glance, and back"),
    LANG_N("[Ctrl+Arrows] a column or a row more or less, right and bottom"),
    LANG_N("[Ctrl+T] title and author   [Ctrl+S] save   [Ctrl+L] link (proven)"),
    LANG_N("[Return] or [F5] test-play: from save point 1, or the one under the pointer"),
    LANG_N("  A run from save point 1 to the exit is the level's proof."),
    LANG_N("[w] the next warning, framed on the room"),
    LANG_N("[Esc] leave (asks first when something is not saved)"),
};

static void Editor_DrawHelp() {
    Draw_SetColor(0.0f, 0.0f, 0.05f, 0.92f);
    Draw_FillRect(8, 24, EDITOR_SCREEN_W - 16, EDITOR_SCREEN_H - 48);
    // The count comes from the table, so a line added there is drawn without a change here, but
    // the page doesn't scroll. The 22 lines, 18 pixels apart from 34, put the last at 412.
    int n = static_cast<int>(sizeof(EDITOR_HELP) / sizeof(EDITOR_HELP[0]));
    for (int k = 0; k < n; k++) {
        float shade = k == 0 ? 1.0f : 0.85f;
        Editor_Print(Lang_Text(EDITOR_HELP[k]), 16, 34 + 18 * k, shade, shade, k == 0 ? 0.4f : shade);
    }
}

// Ctrl+T's box: the two lines, the one being typed with a cursor.
static void Editor_DrawTyping() {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.85f);
    Draw_FillRect(20, 170, 600, 110);
    const char* labels[2] = {"Title: ", "Author: "};
    for (int k = 0; k < 2; k++) {
        // _ed.typing is 1 for the title, 2 for the author and 0 when the box is closed, so it is
        // one more than the index into `typed`.
        float shade = _ed.typing == k + 1 ? 1.0f : 0.6f;
        std::string line = labels[k] + _ed.typed[k] + (_ed.typing == k + 1 ? "_" : "");
        Editor_Print(line, 32, 186 + 20 * k, shade, shade, shade);
    }
    Editor_Print(Hint_Line(HintLine_EditorTitle), 32, 250, 1.0f, 1.0f, 0.4f);
}

// The order matters: the room is drawn with a margin of cells beyond its area, and the bars and
// the palette then cover what spills over. The boxes come last to lie on top, and the questions in
// EditorFile.cpp call this first and draw over it in turn.
void Editor_Draw() {
    Draw_Clean(0, 0, 0);
    Editor_DrawRoom();
    Editor_DrawBars();
    Editor_DrawPalette();
    if (_ed.typing) Editor_DrawTyping();
    if (_ed.help) Editor_DrawHelp();
}
