#include "Editor.h"

// The level editor: the room being made (its cells, undo, resizing), what verify-levels would fail
// in it, where it sits on the screen, its shapes and selections, test-play, the title and author,
// and leaving. The file is EditorFile.cpp's, the keys and mouse EditorInput.cpp's, the screen
// EditorDraw.cpp's; the state they share is the one record `_ed` (EditorInternal.h).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DrawLoop.h"
#include "EditorInternal.h"
#include "Hint.h"
#include "Lang.h"
#include "LevelChecks.h"
#include "Platform.h"
#include "Proof.h"
#include "RecentLevels.h"
#include "Solo.h"

EditorState _ed;

// The palette: every cell and tool, with the names the catalogue translates where they are drawn.
const EditorCell EDITOR_CELLS[EDITOR_NCELLS] = {
    {'.', ' ', LANG_N("floor")},        {' ', ' ', LANG_N("void (nothing)")},
    {'#', ' ', LANG_N("column")},       {'m', ' ', LANG_N("low wall")},
    {'r', ' ', LANG_N("rock")},         {'l', ' ', LANG_N("lamp")},
    {'B', ' ', LANG_N("barrel")},       {'|', ' ', LANG_N("spiked hole")},
    {'L', ' ', LANG_N("lava")},         {'>', ' ', LANG_N("shooter right")},
    {'<', ' ', LANG_N("shooter left")}, {'V', ' ', LANG_N("shooter down")},
    {'A', ' ', LANG_N("shooter up")},   {'S', '1', LANG_N("save point 1")},
    {'S', '2', LANG_N("save point 2")}, {'S', '3', LANG_N("save point 3")},
    {'S', '4', LANG_N("save point 4")}, {'S', '5', LANG_N("save point 5")},
    {'S', '6', LANG_N("save point 6")}, {'S', '7', LANG_N("save point 7")},
    {'S', '8', LANG_N("save point 8")}, {'S', '9', LANG_N("save point 9")},
    {'E', ' ', LANG_N("exit")},         {'F', ' ', LANG_N("end (kitten)")},
};

const EditorToolName EDITOR_TOOLS[EditorTool_Count] = {{'p', LANG_N("Pen")},    {'o', LANG_N("Box")},
                                                       {'u', LANG_N("Filled")}, {'n', LANG_N("Line")},
                                                       {'k', LANG_N("Fill")},   {'c', LANG_N("Select")}};

// ---- the room ----

std::string Editor_Text() {
    std::string text = std::to_string(_ed.w) + " " + std::to_string(_ed.h) + "\n";
    for (const std::string& row : _ed.rows) text += row + "\n";
    return text;
}

// The file without its proof: the room, then its title and author.
std::string Editor_File() {
    char info[GAMEMAP_INFO_LINES];
    GameMap_FormatInfo(&_ed.info, info, sizeof(info));
    return Editor_Text() + info;
}

int Editor_SetText(const std::string& text) {
    ProofFile file;
    std::string why;
    if (!Proof_Parse(text, "the room", &file, &why)) return 0;
    _ed.w = file.w;
    _ed.h = file.h;
    _ed.rows.assign(_ed.h, std::string(2 * _ed.w, ' '));
    size_t at = file.level.find('\n') + 1;
    for (int j = 0; j < _ed.h && at < file.level.size(); j++) {
        size_t end = file.level.find('\n', at);
        std::string line = file.level.substr(at, end - at);
        _ed.rows[j].replace(0, std::min(line.size(), _ed.rows[j].size()), line, 0,
                            std::min(line.size(), _ed.rows[j].size()));
        at = end + 1;
    }
    _ed.warnings_stale = 1;
    return 1;
}

void Editor_NewRoom() {
    _ed.w = EDITOR_NEW_W;
    _ed.h = EDITOR_NEW_H;
    _ed.rows.assign(_ed.h, std::string(2 * _ed.w, ' '));
    for (int j = 0; j < _ed.h; j++) {
        for (int i = 0; i < _ed.w; i++) {
            int edge = i == 0 || j == 0 || i == _ed.w - 1 || j == _ed.h - 1;
            _ed.rows[j][2 * i] = !edge ? '.' : j == _ed.h - 1 ? 'm' : '#';
        }
    }
    _ed.warnings_stale = 1;
}

char Editor_Kind(int i, int j) { return _ed.rows[j][2 * i]; }

int Editor_Count(char kind, char param) {
    int n = 0;
    for (const std::string& row : _ed.rows) {
        for (int i = 0; i < _ed.w; i++) n += row[2 * i] == kind && (!param || row[2 * i + 1] == param);
    }
    return n;
}

// A change: the room before it can be had back with Ctrl+Z.
void Editor_Changed(const std::string& before) {
    if (before == Editor_Text()) return;
    _ed.undo.push_back(before);
    if (static_cast<int>(_ed.undo.size()) > EDITOR_MAX_UNDO) _ed.undo.erase(_ed.undo.begin());
    _ed.redo.clear();
    _ed.warnings_stale = 1;
}

void Editor_Paint(int i, int j, const EditorCell& c) {
    if (i < 0 || j < 0 || i >= _ed.w || j >= _ed.h) return;
    // One start: a new save point 1 moves it.
    if (c.kind == 'S' && c.param == '1') {
        for (std::string& row : _ed.rows) {
            for (int k = 0; k < _ed.w; k++) {
                if (row[2 * k] == 'S' && row[2 * k + 1] == '1') row.replace(2 * k, 2, ". ");
            }
        }
    }
    _ed.rows[j][2 * i] = c.kind;
    _ed.rows[j][2 * i + 1] = c.param;
}

void Editor_UndoRedo(std::vector<std::string>* from, std::vector<std::string>* to, const char* what) {
    if (from->empty()) {
        _ed.status = std::string("Nothing to ") + what + ".";
        return;
    }
    to->push_back(Editor_Text());
    Editor_SetText(from->back());
    from->pop_back();
    _ed.status = std::string(what) == "undo" ? "Undone." : "Redone.";
}

// Grows or shrinks the room by a column (dx) or a row (dy), within the format's limits.
void Editor_Resize(int dx, int dy) {
    int w = _ed.w + dx, h = _ed.h + dy;
    if (w < 1 || h < 1 || w > PROOF_MAX_WIDTH || static_cast<long>(w) * h > PROOF_MAX_CELLS) {
        _ed.status = "The format allows 1 to 512 columns and at most 131072 cells.";
        return;
    }
    std::string before = Editor_Text();
    for (std::string& row : _ed.rows) row.resize(2 * w, ' ');
    _ed.rows.resize(h, std::string(2 * w, ' '));
    _ed.w = w;
    _ed.h = h;
    Editor_Changed(before);
    _ed.status = "The room is " + std::to_string(_ed.w) + " x " + std::to_string(_ed.h) + ".";
}

// ---- what verify-levels would fail ----

// Building a room and checking what its pictures hide takes seconds past this many cells: there it is
// done on saving, on a link and on [w], not after every stroke.
static constexpr long EDITOR_LIVE_CELLS = 64 * 64;

void Editor_Warn(int built) {
    if (!_ed.warnings_stale && !(built && _ed.built_unchecked)) return;
    _ed.warnings_stale = 0;
    _ed.warnings.clear();
    _ed.warn_shown = -1;
    int start = Editor_Count('S', '1');
    if (!start) _ed.warnings.push_back({"No save point 1: the player starts there.", -1, -1});
    if (!Editor_Count('E', 0) && !Editor_Count('F', 0))
        _ed.warnings.push_back({"No exit E (or end point F).", -1, -1});
    for (const EditorWarning& w : EditorWarnings_Find(_ed.rows, _ed.w, _ed.h)) _ed.warnings.push_back(w);
    _ed.built_unchecked = !built && static_cast<long>(_ed.w) * _ed.h > EDITOR_LIVE_CELLS;
    if (!start || _ed.built_unchecked) return;
    std::string text = Editor_Text(), why;
    GameMap_CreateLevelText(text.data(), text.size(), "the room", 1);
    if (!Proof_Structure(ProofGoal_Either, &why) && why != "no exit") {
        why[0] = static_cast<char>(toupper(why[0]));
        _ed.warnings.push_back({why + ".", -1, -1});
    }
}

// [w]: the next warning in the message line, its cell framed on the room and scrolled into view.
void Editor_NextWarning() {
    Editor_Warn(1);
    if (_ed.warnings.empty()) {
        _ed.status = "No warnings.";
        return;
    }
    _ed.warn_shown = (_ed.warn_shown + 1) % static_cast<int>(_ed.warnings.size());
    const EditorWarning& w = _ed.warnings[_ed.warn_shown];
    _ed.status = w.text;
    int c = Editor_CellSize();
    int x = w.i * c - _ed.view_x, y = w.j * c - _ed.view_y;
    if (w.i < 0 || (x >= 0 && x + c <= EDITOR_MAP_W && y >= 0 && y + c <= EDITOR_MAP_H)) return;
    _ed.view_x = w.i * c - EDITOR_MAP_W / 2;  // out of sight: the view comes to it
    _ed.view_y = w.j * c - EDITOR_MAP_H / 2;
    Editor_Scroll(0, 0);
}

// ---- where the room is on the screen ----

// The room's area on the screen, and the pixels a cell takes there: 32, or smaller while Z shows
// the whole room.
int Editor_CellSize() { return _ed.zoomed ? _ed.zoom_cell : EDITOR_CELL; }

static int Editor_OnMap(int mx, int my) {
    return mx >= 0 && mx < EDITOR_MAP_W && my >= EDITOR_MAP_Y && my < EDITOR_MAP_Y + EDITOR_MAP_H;
}

// The cell under a point of the screen; `clamp` takes the nearest cell of the room for a point off
// it (a drag that left the room's area).
int Editor_CellOf(int mx, int my, int clamp, int* i, int* j) {
    if (!clamp && !Editor_OnMap(mx, my)) return 0;
    int c = Editor_CellSize();
    int px = mx + _ed.view_x, py = my - EDITOR_MAP_Y + _ed.view_y;
    *i = px < 0 ? -1 : px / c;
    *j = py < 0 ? -1 : py / c;
    if (clamp) {
        *i = std::min(std::max(*i, 0), _ed.w - 1);
        *j = std::min(std::max(*j, 0), _ed.h - 1);
        return 1;
    }
    return *i >= 0 && *j >= 0 && *i < _ed.w && *j < _ed.h;
}

int Editor_CellAt(int mx, int my, int* i, int* j) { return Editor_CellOf(mx, my, 0, i, j); }

// The room's view at the cell size in force: centred when it fits, else from one cell before it.
void Editor_ResetView() {
    int c = Editor_CellSize();
    int room_w = _ed.w * c, room_h = _ed.h * c;
    _ed.view_x = room_w + 2 * c <= EDITOR_MAP_W ? -(EDITOR_MAP_W - room_w) / 2 : -c;
    _ed.view_y = room_h + 2 * c <= EDITOR_MAP_H ? -(EDITOR_MAP_H - room_h) / 2 : -c;
    if (!_ed.zoomed) _ed.view_x = room_w < EDITOR_MAP_W ? -(EDITOR_MAP_W - room_w) / 2 : -c;
    if (!_ed.zoomed) _ed.view_y = -c;
}

// Z: the whole room at the largest cell size (16 pixels down to 2) at which it fits, and back.
void Editor_Zoom() {
    _ed.zoomed = !_ed.zoomed;
    int fit = std::min((EDITOR_MAP_W - 8) / _ed.w, (EDITOR_MAP_H - 8) / _ed.h);
    _ed.zoom_cell = std::min(std::max(fit, 2), EDITOR_CELL / 2);
    Editor_ResetView();
    _ed.status = _ed.zoomed
                     ? "The whole room" + std::string(fit < 2 ? " (at its smallest; it scrolls)" : "") +
                           ". [z] back to its pictures."
                     : "The room in its pictures.";
}

// ---- shapes and selections ----

const EditorCell& Editor_InHand(int button) {
    return button == SDL_BUTTON_RIGHT ? EDITOR_CELLS[0] : EDITOR_CELLS[_ed.sel];
}

void Editor_PaintAll(const std::vector<EditorCellPos>& cells, const EditorCell& c) {
    for (const EditorCellPos& p : cells) Editor_Paint(p.i, p.j, c);
}

// Writes a block with its top-left on (i, j), as far as the room goes; the area it took.
static EditorArea Editor_Stamp(const EditorBlock& b, int i, int j) {
    for (int y = 0; y < b.h; y++) {
        for (int x = 0; x < b.w; x++) {
            EditorCell c = {b.rows[y][2 * x], b.rows[y][2 * x + 1], ""};
            Editor_Paint(i + x, j + y, c);
        }
    }
    EditorArea a = {i, j, i + b.w - 1, j + b.h - 1};
    if (!EditorShapes_Clip(&a, _ed.w, _ed.h)) a = {0, 0, -1, -1};
    return a;
}

void Editor_Select(const EditorArea& a) {
    _ed.selection = a;
    _ed.has_sel = EditorShapes_Clip(&_ed.selection, _ed.w, _ed.h);
    if (_ed.has_sel)
        _ed.status = "Selected " + std::to_string(_ed.selection.i1 - _ed.selection.i0 + 1) + " x " +
                     std::to_string(_ed.selection.j1 - _ed.selection.j0 + 1) + " cells.";
}

void Editor_Copy(int cut) {
    if (!_ed.has_sel) {
        _ed.status = "Select cells first: [c], then drag over them.";
        return;
    }
    _ed.clipboard = EditorShapes_Copy(_ed.rows, _ed.selection);
    _ed.status =
        cut ? "Cut; [Ctrl+V] pastes it at the pointer." : "Copied; [Ctrl+V] pastes it at the pointer.";
    if (!cut) return;
    std::string before = Editor_Text();
    Editor_PaintAll(EditorShapes_Box(_ed.selection, 1), EDITOR_CELLS[0]);
    Editor_Changed(before);
}

void Editor_Paste(int i, int j) {
    if (_ed.clipboard.w == 0) {
        _ed.status = "Nothing to paste: [Ctrl+C] copies a selection.";
        return;
    }
    std::string before = Editor_Text();
    EditorArea a = Editor_Stamp(_ed.clipboard, i, j);
    Editor_Changed(before);
    Editor_Select(a);
    _ed.status = "Pasted; drag it to move it.";
}

// The selection's cells moved by (di, dj), floor left where they were; or turned or flipped in
// place from its top-left (`how`: 'm' move, 'h' or 'j' flip, 'r' or 'l' a quarter turn).
void Editor_Transform(char how, int di, int dj) {
    if (!_ed.has_sel) {
        _ed.status = "Select cells first: [c], then drag over them.";
        return;
    }
    EditorBlock b = EditorShapes_Copy(_ed.rows, _ed.selection);
    if (how == 'h' || how == 'j') b = EditorShapes_Flip(b, how == 'h');
    if (how == 'r' || how == 'l') b = EditorShapes_Turn(b, how == 'r');
    std::string before = Editor_Text();
    Editor_PaintAll(EditorShapes_Box(_ed.selection, 1), EDITOR_CELLS[0]);
    EditorArea a = Editor_Stamp(b, _ed.selection.i0 + di, _ed.selection.j0 + dj);
    Editor_Changed(before);
    Editor_Select(a);
    const char* done = how == 'm' ? "Moved." : how == 'h' || how == 'j' ? "Flipped." : "Turned.";
    if (_ed.has_sel) _ed.status = done;
}

void Editor_Delete() {
    if (!_ed.has_sel) return;
    std::string before = Editor_Text();
    Editor_PaintAll(EditorShapes_Box(_ed.selection, 1), EDITOR_CELLS[0]);
    Editor_Changed(before);
    _ed.status = "The selection is floor.";
}

// A shape dragged from (ia, ja) to (ib, jb), painted with the cell of `button` as one change.
void Editor_Shape(EditorTool tool, int ia, int ja, int ib, int jb, int button) {
    std::string before = Editor_Text();
    const EditorCell& c = Editor_InHand(button);
    if (tool == EditorTool_Box || tool == EditorTool_FilledBox) {
        EditorArea a = EditorShapes_Area(ia, ja, ib, jb);
        if (EditorShapes_Clip(&a, _ed.w, _ed.h))
            Editor_PaintAll(EditorShapes_Box(a, tool == EditorTool_FilledBox), c);
    }
    if (tool == EditorTool_Line) Editor_PaintAll(EditorShapes_Line(ia, ja, ib, jb), c);
    if (tool == EditorTool_Fill) Editor_PaintAll(EditorShapes_Fill(_ed.rows, _ed.w, _ed.h, ia, ja), c);
    Editor_Changed(before);
}

int Editor_Command(const std::string& command) {
    char word[16] = "";
    int n[4] = {0, 0, 0, 0};
    int got = sscanf(command.c_str(), "%15s %d %d %d %d", word, &n[0], &n[1], &n[2], &n[3]);
    std::string w = word;
    struct Named {
        const char* word;
        EditorTool tool;
    } const shapes[] = {{"box", EditorTool_Box},
                        {"filledbox", EditorTool_FilledBox},
                        {"line", EditorTool_Line},
                        {"fill", EditorTool_Fill}};
    for (const Named& s : shapes) {
        if (w == s.word && got >= 3)
            Editor_Shape(s.tool, n[0], n[1], got == 5 ? n[2] : n[0], got == 5 ? n[3] : n[1], SDL_BUTTON_LEFT);
        if (w == s.word) return got >= 3;
    }
    if (w == "take" && command.size() > 5) Editor_Typed(static_cast<unsigned char>(command[5]));
    if (w == "select" && got == 5) Editor_Select(EditorShapes_Area(n[0], n[1], n[2], n[3]));
    if (w == "copy" || w == "cut") Editor_Copy(w == "cut");
    if (w == "paste" && got == 3) Editor_Paste(n[0], n[1]);
    if (w == "move" && got == 3) Editor_Transform('m', n[0], n[1]);
    if (w == "flipacross" || w == "flipdown") Editor_Transform(w == "flipacross" ? 'h' : 'j', 0, 0);
    if (w == "turn" || w == "turnback") Editor_Transform(w == "turn" ? 'r' : 'l', 0, 0);
    if (w == "delete") Editor_Delete();
    if (w == "undo" || w == "redo")
        Editor_UndoRedo(w == "undo" ? &_ed.undo : &_ed.redo, w == "undo" ? &_ed.redo : &_ed.undo, word);
    if (w == "save") Editor_Write();
    static const char* const known[] = {"take",   "select",     "copy",     "cut",  "paste",
                                        "move",   "flipacross", "flipdown", "turn", "turnback",
                                        "delete", "undo",       "redo",     "save"};
    for (const char* k : known) {
        if (w == k) return 1;
    }
    return 0;
}

int Editor_Load(const std::string& path) { return Editor_Open(path); }

// ---- test-play ----

static void Editor_TestPlay() {
    int i, j, point = 1;
    if (Editor_CellAt(_ed.mouse_x, _ed.mouse_y, &i, &j) && Editor_Kind(i, j) == 'S') {
        char p = _ed.rows[j][2 * i + 1];
        if (p >= '1' && p <= '9') point = p - '0';
    }
    std::string text = Editor_Text();
    char name[GAMEMAP_TITLE_LEN + 256];
    GameMap_PlayName(_ed.path.c_str(), &_ed.info, name, sizeof(name));
    SoloResult result;
    SDL_EnableKeyRepeat(0, 0);
    int played = Solo_Play(text, name, point, &result);
    SDL_EnableKeyRepeat(250, 40);
    if (!played) {
        _ed.status = "Cannot play: " + result.why + ".";
    } else if (result.proven) {
        _ed.proof = result.proof;
        _ed.proof_level = text;
        _ed.status = "Proven in " + std::to_string(_ed.proof.size()) + " steps.";
        // Written at once when the file holds this very room; else with the next save.
        if (_ed.on_disk == Editor_File() && Editor_Write()) {
            _ed.status += " The proof is written into " + _ed.path + ".";
        } else {
            _ed.status += " Ctrl+S writes it with the room.";
        }
    } else if (result.won) {
        _ed.status = "Won, but not a proof: " + result.why + ".";
    } else {
        _ed.status = "Back from the test.";
    }
}

// ---- the title and the author ----

void Editor_BeginTyping() {
    _ed.typing = 1;
    _ed.typed[0] = _ed.info.title;
    _ed.typed[1] = _ed.info.author;
}

// Return keeps both lines as GameMap keeps them (clean, clipped); Escape leaves them as they were.
static void Editor_EndTyping(int keep) {
    _ed.typing = 0;
    if (!keep) return;
    GameMap_CleanInfo(_ed.typed[0].c_str(), _ed.info.title, GAMEMAP_TITLE_LEN);
    GameMap_CleanInfo(_ed.typed[1].c_str(), _ed.info.author, GAMEMAP_AUTHOR_LEN);
    _ed.status = *_ed.info.title ? std::string("Title: ") + _ed.info.title + "." : std::string("No title.");
}

void Editor_TypeKey(const SDL_KeyboardEvent& key) {
    SDLKey sym = key.keysym.sym;
    std::string& line = _ed.typed[_ed.typing - 1];
    size_t max = _ed.typing == 1 ? GAMEMAP_TITLE_LEN : GAMEMAP_AUTHOR_LEN;
    unsigned c = key.keysym.unicode;
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        Editor_EndTyping(1);
    } else if (sym == SDLK_TAB || sym == SDLK_UP || sym == SDLK_DOWN) {
        _ed.typing = 3 - _ed.typing;
    } else if (sym == SDLK_BACKSPACE) {
        if (!line.empty()) line.pop_back();
    } else if (c >= 32 && c < 127 && line.size() < max) {
        line += static_cast<char>(c);
    }
}

// ---- leaving ----

// 1 when the editor may close: nothing unsaved, or the player said what to do with it.
static int Editor_MayLeave() {
    if (Editor_File() == _ed.on_disk) return 1;
    if (!Platform_QuitRequested()) {
        int answer = Editor_Ask("This room has changes that are not saved.", Hint_Line(HintLine_EditorAsk),
                                Hint_Line(HintLine_EditorBack), "sd");
        if (answer == 's' && !Platform_QuitRequested()) return Editor_Write();
        if (answer == 'd') return 1;
        if (!Platform_QuitRequested()) return 0;
    }
    Editor_KeepRecovery();
    return 1;
}

int Editor_RunNew(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    _ed.name_folder = slash == std::string::npos ? "." : path.substr(0, slash);
    _ed.name_typed = file.size() > 4 ? file.substr(0, file.size() - 4) : file;  // offered: the free name
    int r = Editor_Run(path);
    _ed.name_folder.clear();
    return r;
}

int Editor_Run(const std::string& path) {
    if (!Editor_Open(path)) return 1;
    RecentLevels_Note(path, RECENTLEVELS_OWN);  // one made elsewhere shows in My levels too
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(250, 40);
    Editor_OfferRecovery();
    for (;;) {
        _ed.action = EditorAction_None;
        _ed.painting = _ed.dragging = _ed.moving = 0;
        Draw_SetEventHook(Editor_Event);
        _ed.in_editor = 1;
        Draw_Loop(Editor_Proc, Editor_Draw);
        _ed.in_editor = 0;
        Draw_SetEventHook(nullptr);
        if (_ed.action == EditorAction_Play) {
            Editor_TestPlay();
            continue;
        }
        // Escape closes the box, the help or the selection first, not the editor.
        if (!Platform_QuitRequested() && (_ed.typing || _ed.help || _ed.has_sel)) {
            if (_ed.typing) {
                Editor_EndTyping(0);
            } else if (_ed.help) {
                _ed.help = 0;
            } else {
                _ed.has_sel = 0;
            }
            continue;
        }
        if (Editor_MayLeave()) break;
    }
    SDL_EnableKeyRepeat(0, 0);
    return 0;
}
