// The editor's keys and mouse: choosing a cell or a tool, the keys with and without Ctrl, painting
// and dragging on the room, the palette's clicks, and the scrolling of a drag held at the edge.

#include <algorithm>
#include <cstring>

#include "Draw.h"
#include "Editor.h"
#include "EditorInternal.h"
#include "Lang.h"

// ---- input ----

static void Editor_Choose(int index) {
    _ed.sel = index;
    _ed.status = Lang_Format("In hand: %s.", Lang_Text(EDITOR_CELLS[index].name));
}

// A typed character of the level format chooses its cell; 1 to 9 choose save points, S the first
// save point the room lacks.
void Editor_Typed(unsigned c) {
    if (c >= '1' && c <= '9') c = 'S' + ((c - '0') << 8);
    if (c == 'S') {
        int n = 1;
        while (n < 9 && Editor_Count('S', static_cast<char>('0' + n))) n++;
        c = 'S' + (n << 8);
    }
    for (int k = 0; k < EDITOR_NCELLS; k++) {
        const EditorCell& e = EDITOR_CELLS[k];
        unsigned want = static_cast<unsigned char>(e.kind) + (e.kind == 'S' ? (e.param - '0') << 8 : 0);
        if (want == c) Editor_Choose(k);
    }
}

void Editor_Scroll(int dx, int dy) {
    int c = Editor_CellSize();
    int max_x = std::max(-c, _ed.w * c - EDITOR_MAP_W + c);
    int max_y = std::max(-c, _ed.h * c - EDITOR_MAP_H + c);
    _ed.view_x = std::min(std::max(_ed.view_x + dx, -EDITOR_MAP_W / 2), std::max(max_x, -EDITOR_MAP_W / 2));
    _ed.view_y = std::min(std::max(_ed.view_y + dy, -EDITOR_MAP_H / 2), std::max(max_y, -EDITOR_MAP_H / 2));
}

static void Editor_ChooseTool(EditorTool tool) {
    _ed.tool = tool;
    if (tool != EditorTool_Select) _ed.has_sel = 0;
    _ed.status = Lang_Format("Tool: %s.", Lang_Text(EDITOR_TOOLS[tool].name));
}

// The keys of a tool or of the selection, typed without Ctrl: 1 when the key was one of them.
static int Editor_ToolKey(unsigned c) {
    for (int t = 0; t < EditorTool_Count; t++) {
        if (c == static_cast<unsigned char>(EDITOR_TOOLS[t].key)) {
            Editor_ChooseTool(static_cast<EditorTool>(t));
            return 1;
        }
    }
    if (c == 'z') Editor_Zoom();
    if (c == '?') _ed.help = 1;
    if (c == 'w') Editor_NextWarning();
    if (_ed.has_sel && (c == 'h' || c == 'j')) Editor_Transform(static_cast<char>(c), 0, 0);
    if (_ed.has_sel && (c == ']' || c == '[')) Editor_Transform(c == ']' ? 'r' : 'l', 0, 0);
    return strchr("z?whj[]", static_cast<int>(c)) != nullptr;
}

static void Editor_CtrlKey(SDLKey sym) {
    int i, j;
    if (sym == SDLK_z) Editor_UndoRedo(&_ed.undo, &_ed.redo, "undo");
    if (sym == SDLK_y) Editor_UndoRedo(&_ed.redo, &_ed.undo, "redo");
    if (sym == SDLK_s) Editor_Save();
    if (sym == SDLK_l) Editor_Link();
    if (sym == SDLK_t) Editor_BeginTyping();
    if (sym == SDLK_c || sym == SDLK_x) Editor_Copy(sym == SDLK_x);
    if (sym == SDLK_v && Editor_CellAt(_ed.mouse_x, _ed.mouse_y, &i, &j)) Editor_Paste(i, j);
    if (sym == SDLK_v && !Editor_CellAt(_ed.mouse_x, _ed.mouse_y, &i, &j))
        Editor_Paste(_ed.has_sel ? _ed.selection.i0 : 0, _ed.has_sel ? _ed.selection.j0 : 0);
    if (sym == SDLK_RIGHT) Editor_Resize(1, 0);
    if (sym == SDLK_LEFT) Editor_Resize(-1, 0);
    if (sym == SDLK_DOWN) Editor_Resize(0, 1);
    if (sym == SDLK_UP) Editor_Resize(0, -1);
}

static void Editor_Key(const SDL_KeyboardEvent& key) {
    SDLKey sym = key.keysym.sym;
    int ctrl = (key.keysym.mod & KMOD_CTRL) != 0, alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (_ed.typing) {
        Editor_TypeKey(key);
        return;
    }
    if (_ed.help) {  // any key closes the help (Escape in Editor_Run), but those of every screen
        _ed.help = sym == SDLK_ESCAPE || sym == SDLK_F11 || sym == SDLK_F12 ||
                   (sym >= SDLK_NUMLOCK && sym <= SDLK_COMPOSE);
        return;
    }
    if (ctrl) {
        Editor_CtrlKey(sym);
        return;
    }
    if (sym == SDLK_F1) _ed.help = 1;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !alt) _ed.action = EditorAction_Play;
    if (sym == SDLK_F5) _ed.action = EditorAction_Play;
    if (sym == SDLK_DELETE) Editor_Delete();
    int c = Editor_CellSize();
    if (sym == SDLK_RIGHT) Editor_Scroll(c, 0);
    if (sym == SDLK_LEFT) Editor_Scroll(-c, 0);
    if (sym == SDLK_DOWN) Editor_Scroll(0, c);
    if (sym == SDLK_UP) Editor_Scroll(0, -c);
    unsigned u = key.keysym.unicode;
    if (u > 32 && u < 127 && !Editor_ToolKey(u)) Editor_Typed(u);
    if (sym == SDLK_SPACE) Editor_Typed(' ');
}

// The pointer moved or was pressed on the room with a button held: the pen paints, a shape or a
// selection follows it.
static void Editor_DragAt(int mx, int my) {
    int i, j;
    if (_ed.painting && Editor_CellAt(mx, my, &i, &j)) {
        if (_ed.pen_i < 0) Editor_Paint(i, j, Editor_InHand(_ed.painting));
        if (_ed.pen_i >= 0)
            Editor_PaintAll(EditorShapes_Line(_ed.pen_i, _ed.pen_j, i, j), Editor_InHand(_ed.painting));
        _ed.pen_i = i;
        _ed.pen_j = j;
    }
    if (_ed.dragging && Editor_CellOf(mx, my, 1, &i, &j)) {
        _ed.drag_to_i = i;
        _ed.drag_to_j = j;
    }
}

// A button down on the room: the tool in hand begins its stroke.
static void Editor_Press(int button, int mx, int my) {
    int i, j;
    if (!Editor_CellAt(mx, my, &i, &j)) return;
    if (_ed.tool == EditorTool_Select && button == SDL_BUTTON_RIGHT) {
        _ed.has_sel = 0;
        return;
    }
    if (_ed.tool == EditorTool_Fill) {
        Editor_Shape(EditorTool_Fill, i, j, i, j, button);
        return;
    }
    if (_ed.tool == EditorTool_Pen) {
        _ed.painting = button;
        _ed.pen_i = -1;
        _ed.stroke_from = Editor_Text();
        Editor_DragAt(mx, my);
        return;
    }
    _ed.dragging = button;
    _ed.drag_i = _ed.drag_to_i = i;
    _ed.drag_j = _ed.drag_to_j = j;
    _ed.moving = _ed.tool == EditorTool_Select && _ed.has_sel && i >= _ed.selection.i0 &&
                 i <= _ed.selection.i1 && j >= _ed.selection.j0 && j <= _ed.selection.j1;
}

static void Editor_Release(int button) {
    if (button == _ed.painting) {
        _ed.painting = 0;
        Editor_Changed(_ed.stroke_from);
    }
    if (button != _ed.dragging) return;
    _ed.dragging = 0;
    if (_ed.tool == EditorTool_Select && _ed.moving) {
        if (_ed.drag_to_i != _ed.drag_i || _ed.drag_to_j != _ed.drag_j)
            Editor_Transform('m', _ed.drag_to_i - _ed.drag_i, _ed.drag_to_j - _ed.drag_j);
    } else if (_ed.tool == EditorTool_Select) {
        Editor_Select(EditorShapes_Area(_ed.drag_i, _ed.drag_j, _ed.drag_to_i, _ed.drag_to_j));
    } else {
        Editor_Shape(_ed.tool, _ed.drag_i, _ed.drag_j, _ed.drag_to_i, _ed.drag_to_j, button);
    }
    _ed.moving = 0;
}

// A click on the palette: a cell, or a tool.
static void Editor_PaletteClick(int my, int mx) {
    int k = (my - EDITOR_PAL_Y + 3) / EDITOR_PAL_ROW;
    if (my >= EDITOR_PAL_Y - 3 && k < EDITOR_NCELLS) Editor_Choose(k);
    int row = (my - EDITOR_TOOLS_Y + 3) / EDITOR_PAL_ROW, col = mx >= EDITOR_PAL_X + 80;
    int t = 2 * row + col;
    if (my >= EDITOR_TOOLS_Y - 3 && row < (EditorTool_Count + 1) / 2 && t < EditorTool_Count)
        Editor_ChooseTool(static_cast<EditorTool>(t));
}

static void Editor_Mouse(const SDL_Event* ev) {
    if (_ed.typing || _ed.help) return;
    int mx = ev->type == SDL_MOUSEMOTION ? ev->motion.x : ev->button.x;
    int my = ev->type == SDL_MOUSEMOTION ? ev->motion.y : ev->button.y;
    Draw_WindowToScreen(&mx, &my);
    _ed.mouse_x = mx;
    _ed.mouse_y = my;
    if (ev->type == SDL_MOUSEMOTION) {
        Editor_DragAt(mx, my);
        return;
    }
    int button = ev->button.button;
    if (ev->type == SDL_MOUSEBUTTONUP) {
        Editor_Release(button);
        return;
    }
    if (button == SDL_BUTTON_WHEELUP || button == SDL_BUTTON_WHEELDOWN) {
        int d = button == SDL_BUTTON_WHEELUP ? -Editor_CellSize() : Editor_CellSize();
        if (SDL_GetModState() & KMOD_SHIFT) Editor_Scroll(d, 0);
        if (!(SDL_GetModState() & KMOD_SHIFT)) Editor_Scroll(0, d);
        return;
    }
    if (mx >= EDITOR_PAL_X && my >= EDITOR_MAP_Y && my < EDITOR_BOTTOM_Y) {
        Editor_PaletteClick(my, mx);
        return;
    }
    if ((button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) && !_ed.painting && !_ed.dragging)
        Editor_Press(button, mx, my);
}

void Editor_Event(const SDL_Event* ev) {
    if (ev->type == SDL_KEYDOWN) Editor_Key(ev->key);
    if (ev->type == SDL_MOUSEMOTION || ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP)
        Editor_Mouse(ev);
}

// A step: a drag held at the room's edge (or past it) scrolls a cell every few steps.
int Editor_Proc() {
    static int wait = 0;
    if ((_ed.painting || _ed.dragging) && ++wait >= 5) {
        wait = 0;
        int c = Editor_CellSize(), mx = _ed.mouse_x, my = _ed.mouse_y;
        int dx = mx < EDITOR_EDGE ? -c : mx >= EDITOR_MAP_W - EDITOR_EDGE ? c : 0;
        int dy = my < EDITOR_MAP_Y + EDITOR_EDGE ? -c : my >= EDITOR_BOTTOM_Y - EDITOR_EDGE ? c : 0;
        int vx = _ed.view_x, vy = _ed.view_y;
        Editor_Scroll(dx, dy);
        // The pointer stands still on the screen while the room moves under it.
        if (vx != _ed.view_x || vy != _ed.view_y)
            Editor_DragAt(std::min(mx, EDITOR_MAP_W - 1), std::min(my, EDITOR_BOTTOM_Y - 1));
    }
    return _ed.action == EditorAction_None;
}
