#include "Editor.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Anim.h"
#include "Draw.h"
#include "DrawLoop.h"
#include "EditorShapes.h"
#include "EditorWarnings.h"
#include "GameEnts.h"
#include "GameMap.h"
#include "Hint.h"
#include "Lang.h"
#include "LevelChecks.h"
#include "Log.h"
#include "Platform.h"
#include "Proof.h"
#include "RecentLevels.h"
#include "SafeFile.h"
#include "Solo.h"
#include "Text.h"

// Where things are on the 640 x 480 screen: a line along the top, the room under it on the left,
// the palette of cells and tools on the right, three lines along the bottom. Nothing overlaps the
// room's area: a room larger than it scrolls (and Z shows all of it at a smaller scale).
static constexpr int EDITOR_SCREEN_W = 640, EDITOR_SCREEN_H = 480;
static constexpr int EDITOR_MAP_Y = 16, EDITOR_MAP_W = 480, EDITOR_MAP_H = 416;
static constexpr int EDITOR_PAL_X = 480, EDITOR_PAL_Y = 34, EDITOR_PAL_ROW = 14;
static constexpr int EDITOR_TOOLS_Y = 378;  // the tools, two columns under the cells
static constexpr int EDITOR_BOTTOM_Y = EDITOR_MAP_Y + EDITOR_MAP_H, EDITOR_LINE = 14;
static constexpr int EDITOR_CHARS = (EDITOR_SCREEN_W - 8) / 8;  // a line's characters, from x = 4
static constexpr int EDITOR_CELL = GAMEMAP_CELL;
static constexpr int EDITOR_EDGE = 12;  // a drag this near the room's edge scrolls it
static constexpr int EDITOR_MAX_UNDO = 200;
static constexpr int EDITOR_NEW_W = 20, EDITOR_NEW_H = 15;

// kind and param are the two characters a cell takes in a row of the level text. Save points carry
// their digit in param; the other cells have a space there.
struct EditorCell {
    char kind, param;
    const char* name;
};

// Every cell the level format knows, in the palette's order.
static const EditorCell EDITOR_CELLS[] = {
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
static constexpr int EDITOR_NCELLS = sizeof(EDITOR_CELLS) / sizeof(EDITOR_CELLS[0]);

// The tools, each on a key that is no cell's character.
enum EditorTool {
    EditorTool_Pen,
    EditorTool_Box,
    EditorTool_FilledBox,
    EditorTool_Line,
    EditorTool_Fill,
    EditorTool_Select,
    EditorTool_Count
};
static const struct {
    char key;
    const char* name;
} EDITOR_TOOLS[EditorTool_Count] = {{'p', LANG_N("Pen")},  {'o', LANG_N("Box")},  {'u', LANG_N("Filled")},
                                    {'n', LANG_N("Line")}, {'k', LANG_N("Fill")}, {'c', LANG_N("Select")}};

enum EditorAction { EditorAction_None, EditorAction_Play, EditorAction_Leave };

// The room: w x h cells, each row 2 w characters of the level format.
static int _w = 0, _h = 0;
static std::vector<std::string> _rows;
static std::string _path;
static GameMapInfo _info;     // the title and the author
static std::string _on_disk;  // Editor_File() as the file holds it ("" when there is no file)
// The proof: the keys of a run that won the room as `_proof_level` holds it.
static std::vector<uint8_t> _proof;
static std::string _proof_level;
static std::vector<std::string> _undo, _redo;
static std::string _stroke_from;     // the room before the stroke being painted
static int _painting = 0;            // the mouse button of that stroke
static int _pen_i = -1, _pen_j = 0;  // the stroke's last cell: a quick drag paints the cells between
static int _sel = 0;
static int _view_x = 0, _view_y = 0;  // the room's pixel at the map's top-left
static int _mouse_x = -1, _mouse_y = -1;
static std::string _status;
static std::vector<EditorWarning> _warnings;
static int _warnings_stale = 1;
static int _warn_shown = -1;              // the warning [w] framed on the room
static int _help = 0;                     // F1's overlay is up
static int _zoomed = 0, _zoom_cell = 16;  // Z: the whole room, cells of this many pixels
static EditorAction _action = EditorAction_None;
static int _ask_answer = 0;  // the key that answered the question on screen
// The file's bytes as last read or written, to tell that another editor changed it since.
static std::string _file_bytes;
static int _file_there = 0;
// Ctrl+T: the title (1) or the author (2) being typed, the text so far and what it was.
static int _typing = 0;
static std::string _typed[2];
// Shapes and selections: the tool in hand, a drag under way, the selection and the copied block.
static EditorTool _tool = EditorTool_Pen;
static int _dragging = 0;  // the mouse button of a shape or selection being dragged
static int _drag_i = 0, _drag_j = 0, _drag_to_i = 0, _drag_to_j = 0;
static int _moving = 0;  // the selection being dragged to a new place
static int _has_sel = 0;
static EditorArea _selection = {0, 0, 0, 0};
static EditorBlock _clipboard;

static void Editor_Typed(unsigned c);
static void Editor_ResetView();
static int Editor_CellSize();
static void Editor_Scroll(int dx, int dy);

// ---- the room ----

std::string Editor_Text() {
    // Written from the padded rows, so equal rooms give equal text; the comparisons with _on_disk,
    // _proof_level and the undo steps depend on that.
    std::string text = std::to_string(_w) + " " + std::to_string(_h) + "\n";
    for (const std::string& row : _rows) text += row + "\n";
    return text;
}

// The file without its proof: the room, then its title and author.
static std::string Editor_File() {
    char info[GAMEMAP_INFO_LINES];
    GameMap_FormatInfo(&_info, info, sizeof(info));
    return Editor_Text() + info;
}

int Editor_SetText(const std::string& text) {
    ProofFile file;
    std::string why;
    // Text that does not parse leaves the current room untouched.
    if (!Proof_Parse(text, "the room", &file, &why)) return 0;
    _w = file.w;
    _h = file.h;
    _rows.assign(_h, std::string(2 * _w, ' '));
    // The first line holds the size, so the rows begin after its newline.
    size_t at = file.level.find('\n') + 1;
    for (int j = 0; j < _h && at < file.level.size(); j++) {
        size_t end = file.level.find('\n', at);
        std::string line = file.level.substr(at, end - at);
        // The row is already filled with spaces, so a short line is padded and a long one is cut.
        // Each row keeps exactly 2 * _w characters, which the indexing elsewhere relies on.
        _rows[j].replace(0, std::min(line.size(), _rows[j].size()), line, 0,
                         std::min(line.size(), _rows[j].size()));
        at = end + 1;
    }
    _warnings_stale = 1;
    return 1;
}

static void Editor_NewRoom() {
    _w = EDITOR_NEW_W;
    _h = EDITOR_NEW_H;
    _rows.assign(_h, std::string(2 * _w, ' '));
    for (int j = 0; j < _h; j++) {
        for (int i = 0; i < _w; i++) {
            int edge = i == 0 || j == 0 || i == _w - 1 || j == _h - 1;
            // The bottom row is low wall, corners included; the other three sides are columns and
            // the inside is floor.
            _rows[j][2 * i] = !edge ? '.' : j == _h - 1 ? 'm' : '#';
        }
    }
    _warnings_stale = 1;
}

// Does no range check: i and j must already lie inside the room.
static char Editor_Kind(int i, int j) { return _rows[j][2 * i]; }

// A param of 0 matches any param, as the exit checks in Editor_Warn use it.
static int Editor_Count(char kind, char param) {
    int n = 0;
    for (const std::string& row : _rows) {
        for (int i = 0; i < _w; i++) n += row[2 * i] == kind && (!param || row[2 * i + 1] == param);
    }
    return n;
}

// A change: the room before it can be had back with Ctrl+Z.
static void Editor_Changed(const std::string& before) {
    // A stroke that painted what was already there must neither take up an undo step nor throw
    // away the redo list.
    if (before == Editor_Text()) return;
    _undo.push_back(before);
    // Drops the oldest step, so the list stays at 200 rooms.
    if (static_cast<int>(_undo.size()) > EDITOR_MAX_UNDO) _undo.erase(_undo.begin());
    _redo.clear();
    _warnings_stale = 1;
}

static void Editor_Paint(int i, int j, const EditorCell& c) {
    if (i < 0 || j < 0 || i >= _w || j >= _h) return;
    // One start: a new save point 1 moves it.
    if (c.kind == 'S' && c.param == '1') {
        // The old start becomes floor before the new one is written below, so painting the start
        // over itself still leaves one.
        for (std::string& row : _rows) {
            for (int k = 0; k < _w; k++) {
                if (row[2 * k] == 'S' && row[2 * k + 1] == '1') row.replace(2 * k, 2, ". ");
            }
        }
    }
    _rows[j][2 * i] = c.kind;
    _rows[j][2 * i + 1] = c.param;
}

// Undo and redo are the same move with the two lists swapped. Editor_Changed is not called here
// because it would clear the redo list.
static void Editor_UndoRedo(std::vector<std::string>* from, std::vector<std::string>* to, const char* what) {
    if (from->empty()) {
        _status = std::string("Nothing to ") + what + ".";
        return;
    }
    // The current room has to be stored before Editor_SetText overwrites it.
    to->push_back(Editor_Text());
    Editor_SetText(from->back());
    from->pop_back();
    _status = std::string(what) == "undo" ? "Undone." : "Redone.";
}

// Grows or shrinks the room by a column (dx) or a row (dy), within the format's limits.
static void Editor_Resize(int dx, int dy) {
    // The size is checked before anything is touched, and the product is taken in long so that it
    // is compared with the limit at greater width than int where long is wider.
    int w = _w + dx, h = _h + dy;
    if (w < 1 || h < 1 || w > PROOF_MAX_WIDTH || static_cast<long>(w) * h > PROOF_MAX_CELLS) {
        _status = "The format allows 1 to 512 columns and at most 131072 cells.";
        return;
    }
    std::string before = Editor_Text();
    // Columns come and go at the right and rows at the bottom, so the remaining cells keep their
    // positions. Cells cut off are lost to a later growth, which brings in blanks; undo restores
    // them.
    for (std::string& row : _rows) row.resize(2 * w, ' ');
    _rows.resize(h, std::string(2 * w, ' '));
    _w = w;
    _h = h;
    // Needs _w and _h already updated, since it builds the new text from them.
    Editor_Changed(before);
    _status = "The room is " + std::to_string(_w) + " x " + std::to_string(_h) + ".";
}

// ---- what verify-levels would fail ----

// Building a room and checking what its pictures hide takes seconds past this many cells: there it is
// done on saving, on a link and on [w], not after every stroke.
static constexpr long EDITOR_LIVE_CELLS = 64 * 64;
static int _built_unchecked = 0;  // the warnings of a large room leave out the built room's checks

static void Editor_Warn(int built = 0) {
    if (!_warnings_stale && !(built && _built_unchecked)) return;
    _warnings_stale = 0;
    _warnings.clear();
    _warn_shown = -1;
    int start = Editor_Count('S', '1');
    if (!start) _warnings.push_back({"No save point 1: the player starts there.", -1, -1});
    if (!Editor_Count('E', 0) && !Editor_Count('F', 0))
        _warnings.push_back({"No exit E (or end point F).", -1, -1});
    for (const EditorWarning& w : EditorWarnings_Find(_rows, _w, _h)) _warnings.push_back(w);
    _built_unchecked = !built && static_cast<long>(_w) * _h > EDITOR_LIVE_CELLS;
    if (!start || _built_unchecked) return;
    std::string text = Editor_Text(), why;
    GameMap_CreateLevelText(text.data(), text.size(), "the room", 1);
    if (!Proof_Structure(ProofGoal_Either, &why) && why != "no exit") {
        why[0] = static_cast<char>(toupper(why[0]));
        _warnings.push_back({why + ".", -1, -1});
    }
}

// [w]: the next warning in the message line, its cell framed on the room and scrolled into view.
static void Editor_NextWarning() {
    Editor_Warn(1);
    if (_warnings.empty()) {
        _status = "No warnings.";
        return;
    }
    _warn_shown = (_warn_shown + 1) % static_cast<int>(_warnings.size());
    const EditorWarning& w = _warnings[_warn_shown];
    _status = w.text;
    int c = Editor_CellSize();
    int x = w.i * c - _view_x, y = w.j * c - _view_y;
    if (w.i < 0 || (x >= 0 && x + c <= EDITOR_MAP_W && y >= 0 && y + c <= EDITOR_MAP_H)) return;
    _view_x = w.i * c - EDITOR_MAP_W / 2;  // out of sight: the view comes to it
    _view_y = w.j * c - EDITOR_MAP_H / 2;
    Editor_Scroll(0, 0);
}

// ---- the file ----

static int Editor_Proven() { return !_proof.empty() && _proof_level == Editor_Text(); }

// What the file holds now: 1 with its bytes, 0 when there is none (or it cannot be read).
static int Editor_FileBytes(const std::string& path, std::string* bytes) {
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path.c_str(), PROOF_MAX_FILE, &size, nullptr, nullptr, 0);
    bytes->assign(buf ? reinterpret_cast<const char*>(buf) : "", buf ? size : 0);
    free(buf);
    return buf != nullptr;
}

static std::string Editor_RecoverPath() { return _path + ".recover"; }

// A question over the editor: the first of `keys` pressed answers it (0 for Escape or a quit).
static const char* _ask_lines[3];
static const char* _ask_keys = "";

static void Editor_AskEvent(const SDL_Event* ev) {
    if (ev->type != SDL_KEYDOWN || ev->key.keysym.sym > 127) return;
    const char* k = strchr(_ask_keys, static_cast<char>(ev->key.keysym.sym));
    if (k && *k) _ask_answer = *k;
}

// If the loop ends without S or D, the answer stays 0 and Editor_MayLeave sends the player back to
// the editor.
static int Editor_AskProc() { return !_ask_answer; }

static void Editor_Draw();
static void Editor_Print(const std::string& text, int x, int y, float r, float g, float b);

static void Editor_AskDraw() {
    Editor_Draw();
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.8f);
    Draw_FillRect(40, 180, 560, 90);
    Editor_Print(_ask_lines[0], 60, 196, 1.0f, 1.0f, 1.0f);
    Editor_Print(_ask_lines[1], 60, 220, 1.0f, 1.0f, 0.4f);
    Editor_Print(_ask_lines[2], 60, 240, 1.0f, 1.0f, 0.4f);
}

static void Editor_Event(const SDL_Event* ev);
static int _in_editor = 0;  // the editor's own frame loop runs (a question may come from its keys)

static int Editor_Ask(const char* line0, const char* line1, const char* line2, const char* keys) {
    _ask_lines[0] = line0;
    _ask_lines[1] = line1;
    _ask_lines[2] = line2;
    _ask_keys = keys;
    _ask_answer = 0;
    Draw_SetEventHook(Editor_AskEvent);
    Draw_Loop(Editor_AskProc, Editor_AskDraw);
    Draw_SetEventHook(_in_editor ? Editor_Event : nullptr);
    return _ask_answer;
}

static int Editor_Open(const std::string& path);

// The first free "name_2.txt", "name_3.txt"... beside the file.
static std::string Editor_NewName() {
    std::string base = _path.size() > 4 && _path.compare(_path.size() - 4, 4, ".txt") == 0
                           ? _path.substr(0, _path.size() - 4)
                           : _path;
    struct stat st;
    for (int n = 2; n < 10000; n++) {
        std::string name = base + "_" + std::to_string(n) + ".txt";
        if (stat(name.c_str(), &st) != 0) return name;
    }
    return base + "_new.txt";
}

// Another editor (or anyone) wrote the file since it was read here: keep mine over it, take theirs,
// or put mine beside it. 1 when the write may go on (to `_path`, which N changes).
static int Editor_Conflict() {
    std::string now;
    int there = Editor_FileBytes(_path, &now);
    if (there == _file_there && now == _file_bytes) return 1;
    int answer = Editor_Ask((_path + " was changed on disk since it was opened here.").substr(0, 66).c_str(),
                            Hint_Line(HintLine_EditorKeepMine), Hint_Line(HintLine_EditorSaveNew), "krn");
    if (answer == 'k') return 1;
    if (answer == 'n') {
        _path = Editor_NewName();
        return 1;
    }
    if (answer == 'r' && Editor_Open(_path)) _status = "Reloaded " + _path + " as it is on disk.";
    return 0;
}

// ---- a new level's name ----

// A new level of My levels is named as it is first saved: `_name_folder` holds it, "" once named.
static std::string _name_folder, _name_typed;
static int _name_answer = 0;  // 1 kept, -1 left

// A name as a file takes it: letters, digits, '-' and '_' (a space becomes '_'), at most 40.
static std::string Editor_FileName(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        if (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
        if (c == ' ' && !out.empty()) out += '_';
    }
    return out.substr(0, 40);
}

static std::string Editor_NamedPath() { return _name_folder + "/" + Editor_FileName(_name_typed) + ".txt"; }

static int Editor_NameTaken() {
    struct stat st;
    return stat(Editor_NamedPath().c_str(), &st) == 0;
}

static void Editor_NameEvent(const SDL_Event* ev) {
    if (ev->type != SDL_KEYDOWN) return;
    SDLKey sym = ev->key.keysym.sym;
    unsigned c = ev->key.keysym.unicode;
    int good = !Editor_FileName(_name_typed).empty() && !Editor_NameTaken();
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && good) _name_answer = 1;
    if (sym == SDLK_BACKSPACE && !_name_typed.empty()) _name_typed.pop_back();
    if (c >= 32 && c < 127 && _name_typed.size() < 40) _name_typed += static_cast<char>(c);
}

static int Editor_NameProc() { return !_name_answer; }

static void Editor_Draw();
static void Editor_NameDraw() {
    Editor_Draw();
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.85f);
    Draw_FillRect(40, 170, 560, 110);
    Editor_Print("The new level's name: " + _name_typed + "_", 56, 186, 1.0f, 1.0f, 1.0f);
    Editor_Print(("Saved as " + Editor_NamedPath()).substr(0, 66), 56, 206, 0.7f, 0.7f, 0.7f);
    if (Editor_NameTaken())
        Editor_Print("There is a level of that name: type another.", 56, 222, 1.0f, 0.45f, 0.35f);
    Editor_Print("[Return] save it   [Esc] not now", 56, 250, 1.0f, 1.0f, 0.4f);
}

// Asks the name of a new level on its first save: 1 with _path set, 0 when the player left it.
static int Editor_AskName() {
    _name_answer = 0;
    Draw_SetEventHook(Editor_NameEvent);
    Draw_Loop(Editor_NameProc, Editor_NameDraw);
    Draw_SetEventHook(nullptr);
    if (_name_answer != 1) {
        _status = "Not saved: it needs a name.";
        return 0;
    }
    _path = Editor_NamedPath();
    _name_folder.clear();
    return 1;
}

static int Editor_Write() {
    if (!_name_folder.empty() && !Editor_AskName()) return 0;
    std::string text = Editor_File();
    std::string out = Proof_Format(text, Editor_Proven() ? _proof : std::vector<uint8_t>(), PROOF_SEED);
    size_t slash = _path.rfind('/');
    if (slash != std::string::npos && slash > 0) mkdir(_path.substr(0, slash).c_str(), 0755);  // levels/
    if (!Editor_Conflict()) return 0;
    if (!SafeFile_Replace(_path.c_str(), out.data(), out.size())) {
        _status = "Cannot write " + _path + ".";
        Log_Printf("Editor_Write: Cannot write %s.\n", _path.c_str());
        return 0;
    }
    Platform_Saved(_path.c_str());
    _on_disk = text;
    _file_bytes = out;
    _file_there = 1;
    remove(Editor_RecoverPath().c_str());  // what it kept is in the file now
    return 1;
}

// Said on saving and on making a link: how many warnings there are, and the key that shows them.
static std::string Editor_WarningsNote() {
    Editor_Warn(1);
    size_t n = _warnings.size();
    if (!n) return "";
    return " " + std::to_string(n) + (n == 1 ? " warning" : " warnings") + ": [w] shows each on the room.";
}

// On a quit by a signal (a logout): the unsaved room beside the file, offered when it is next opened.
static void Editor_KeepRecovery() {
    std::string out =
        Proof_Format(Editor_File(), Editor_Proven() ? _proof : std::vector<uint8_t>(), PROOF_SEED);
    std::string path = Editor_RecoverPath();
    if (SafeFile_Replace(path.c_str(), out.data(), out.size())) {
        Platform_Saved(path.c_str());
        Log_Printf(
            "Editor_Run: Asked to quit; the changes to %s are kept in %s, offered when it is next "
            "opened.\n",
            _path.c_str(), path.c_str());
    } else {
        Log_Printf("Editor_Run: Asked to quit; the changes to %s cannot be kept in %s and are not saved.\n",
                   _path.c_str(), path.c_str());
    }
}

// A recovery copy from a quit: restored as unsaved changes, or thrown away, as the player says.
static void Editor_OfferRecovery() {
    std::string path = Editor_RecoverPath(), why;
    ProofFile file;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    LogRedirect was = Log_BeginRedirect(Log_Discard, nullptr);
    int level = Proof_Load(path.c_str(), &file, &why);
    Log_EndRedirect(was);
    if (!level) {
        _status = path + " is no level: " + why + ".";
        return;
    }
    GameMapInfo opened_info = _info, kept_info;
    GameMap_ReadInfoFile(path.c_str(), &kept_info);
    std::string opened = Editor_Text(), opened_file = Editor_File();
    Editor_SetText(file.level);
    _info = kept_info;
    std::string kept = Editor_Text(), kept_file = Editor_File();
    Editor_SetText(opened);
    _info = opened_info;
    if (kept_file == opened_file) {  // nothing was lost after all
        remove(path.c_str());
        return;
    }
    int answer =
        Editor_Ask("Changes to this room were kept when the game was stopped.",
                   ("[R] Restore them from " + path).substr(0, 66).c_str(), "[D] Throw them away", "rd");
    if (answer == 'd') {
        remove(path.c_str());
        Platform_Saved(path.c_str());
        _status = "The kept changes are thrown away.";
    }
    if (answer != 'r') return;
    _undo.push_back(opened);
    Editor_SetText(kept);
    _info = kept_info;
    if (file.has_proof && Proof_Verify(file, &why)) {
        _proof = file.steps;
        _proof_level = Editor_Text();
    }
    _status = "Restored the kept changes: Ctrl+S saves them.";
}

static void Editor_Save() {
    if (!Editor_Write()) return;
    Editor_Warn();
    _status = "Saved " + _path + (Editor_Proven() ? ", with its proof." : ", not proven.");
    _status += Editor_WarningsNote();
}

// Opens the file, or a new room when there is none. 0 with a line when it cannot be a level.
static int Editor_Open(const std::string& path) {
    _path = path;
    _undo.clear();
    _redo.clear();
    _proof.clear();
    _proof_level.clear();
    _on_disk.clear();
    _file_there = Editor_FileBytes(path, &_file_bytes);
    memset(&_info, 0, sizeof(_info));
    _typing = 0;
    _sel = 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        Editor_NewRoom();
        _status = "A new room. Paint with the mouse; Return plays it.";
    } else {
        ProofFile file;
        std::string why;
        if (!Proof_Load(path.c_str(), &file, &why)) {
            Log_Printf("Editor_Open: %s\n", why.c_str());
            return 0;
        }
        Editor_SetText(file.level);
        GameMap_ReadInfoFile(path.c_str(), &_info);
        _on_disk = Editor_File();
        if (file.has_proof && Proof_Verify(file, &why)) {
            _proof = file.steps;
            _proof_level = Editor_Text();
            _status = "Proven: its proof " + why + ".";
        } else {
            _status = "Not proven: " + (file.has_proof ? "its proof fails: " + why : why) + ".";
        }
    }
    _zoomed = _has_sel = _dragging = _moving = _help = 0;
    _tool = EditorTool_Pen;
    Editor_ResetView();
    _warnings_stale = 1;
    return 1;
}

// Ctrl+L: a proven level as a link for the browser page, which checks the proof before it plays.
static void Editor_Link() {
    if (!Editor_Proven()) {
        _status = "Only a proven level makes a link: test-play it to the exit.";
        return;
    }
    std::string fragment = Proof_LinkFragment(Proof_Format(Editor_File(), _proof, PROOF_SEED));
    _status = Platform_ShareLink(fragment.c_str()) ? "Link copied." : "The link's #play= part is printed.";
    _status += Editor_WarningsNote();
}

// ---- where the room is on the screen ----

// The room's area on the screen, and the pixels a cell takes there: 32, or smaller while Z shows
// the whole room.
static int Editor_CellSize() { return _zoomed ? _zoom_cell : EDITOR_CELL; }

static int Editor_OnMap(int mx, int my) {
    return mx >= 0 && mx < EDITOR_MAP_W && my >= EDITOR_MAP_Y && my < EDITOR_MAP_Y + EDITOR_MAP_H;
}

// The cell under a point of the screen; `clamp` takes the nearest cell of the room for a point off
// it (a drag that left the room's area).
static int Editor_CellOf(int mx, int my, int clamp, int* i, int* j) {
    if (!clamp && !Editor_OnMap(mx, my)) return 0;
    int c = Editor_CellSize();
    int px = mx + _view_x, py = my - EDITOR_MAP_Y + _view_y;
    *i = px < 0 ? -1 : px / c;
    *j = py < 0 ? -1 : py / c;
    if (clamp) {
        *i = std::min(std::max(*i, 0), _w - 1);
        *j = std::min(std::max(*j, 0), _h - 1);
        return 1;
    }
    return *i >= 0 && *j >= 0 && *i < _w && *j < _h;
}

static int Editor_CellAt(int mx, int my, int* i, int* j) { return Editor_CellOf(mx, my, 0, i, j); }

// The room's view at the cell size in force: centred when it fits, else from one cell before it.
static void Editor_ResetView() {
    int c = Editor_CellSize();
    int room_w = _w * c, room_h = _h * c;
    _view_x = room_w + 2 * c <= EDITOR_MAP_W ? -(EDITOR_MAP_W - room_w) / 2 : -c;
    _view_y = room_h + 2 * c <= EDITOR_MAP_H ? -(EDITOR_MAP_H - room_h) / 2 : -c;
    if (!_zoomed) _view_x = room_w < EDITOR_MAP_W ? -(EDITOR_MAP_W - room_w) / 2 : -c;
    if (!_zoomed) _view_y = -c;
}

// Z: the whole room at the largest cell size (16 pixels down to 2) at which it fits, and back.
static void Editor_Zoom() {
    _zoomed = !_zoomed;
    int fit = std::min((EDITOR_MAP_W - 8) / _w, (EDITOR_MAP_H - 8) / _h);
    _zoom_cell = std::min(std::max(fit, 2), EDITOR_CELL / 2);
    Editor_ResetView();
    _status = _zoomed ? "The whole room" + std::string(fit < 2 ? " (at its smallest; it scrolls)" : "") +
                            ". [z] back to its pictures."
                      : "The room in its pictures.";
}

// ---- shapes and selections ----

static const EditorCell& Editor_InHand(int button) {
    return button == SDL_BUTTON_RIGHT ? EDITOR_CELLS[0] : EDITOR_CELLS[_sel];
}

static void Editor_PaintAll(const std::vector<EditorCellPos>& cells, const EditorCell& c) {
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
    if (!EditorShapes_Clip(&a, _w, _h)) a = {0, 0, -1, -1};
    return a;
}

static void Editor_Select(const EditorArea& a) {
    _selection = a;
    _has_sel = EditorShapes_Clip(&_selection, _w, _h);
    if (_has_sel)
        _status = "Selected " + std::to_string(_selection.i1 - _selection.i0 + 1) + " x " +
                  std::to_string(_selection.j1 - _selection.j0 + 1) + " cells.";
}

static void Editor_Copy(int cut) {
    if (!_has_sel) {
        _status = "Select cells first: [c], then drag over them.";
        return;
    }
    _clipboard = EditorShapes_Copy(_rows, _selection);
    _status = cut ? "Cut; [Ctrl+V] pastes it at the pointer." : "Copied; [Ctrl+V] pastes it at the pointer.";
    if (!cut) return;
    std::string before = Editor_Text();
    Editor_PaintAll(EditorShapes_Box(_selection, 1), EDITOR_CELLS[0]);
    Editor_Changed(before);
}

static void Editor_Paste(int i, int j) {
    if (_clipboard.w == 0) {
        _status = "Nothing to paste: [Ctrl+C] copies a selection.";
        return;
    }
    std::string before = Editor_Text();
    EditorArea a = Editor_Stamp(_clipboard, i, j);
    Editor_Changed(before);
    Editor_Select(a);
    _status = "Pasted; drag it to move it.";
}

// The selection's cells moved by (di, dj), floor left where they were; or turned or flipped in
// place from its top-left (`how`: 'm' move, 'h' or 'j' flip, 'r' or 'l' a quarter turn).
static void Editor_Transform(char how, int di, int dj) {
    if (!_has_sel) {
        _status = "Select cells first: [c], then drag over them.";
        return;
    }
    EditorBlock b = EditorShapes_Copy(_rows, _selection);
    if (how == 'h' || how == 'j') b = EditorShapes_Flip(b, how == 'h');
    if (how == 'r' || how == 'l') b = EditorShapes_Turn(b, how == 'r');
    std::string before = Editor_Text();
    Editor_PaintAll(EditorShapes_Box(_selection, 1), EDITOR_CELLS[0]);
    EditorArea a = Editor_Stamp(b, _selection.i0 + di, _selection.j0 + dj);
    Editor_Changed(before);
    Editor_Select(a);
    const char* done = how == 'm' ? "Moved." : how == 'h' || how == 'j' ? "Flipped." : "Turned.";
    if (_has_sel) _status = done;
}

static void Editor_Delete() {
    if (!_has_sel) return;
    std::string before = Editor_Text();
    Editor_PaintAll(EditorShapes_Box(_selection, 1), EDITOR_CELLS[0]);
    Editor_Changed(before);
    _status = "The selection is floor.";
}

// A shape dragged from (ia, ja) to (ib, jb), painted with the cell of `button` as one change.
static void Editor_Shape(EditorTool tool, int ia, int ja, int ib, int jb, int button) {
    std::string before = Editor_Text();
    const EditorCell& c = Editor_InHand(button);
    if (tool == EditorTool_Box || tool == EditorTool_FilledBox) {
        EditorArea a = EditorShapes_Area(ia, ja, ib, jb);
        if (EditorShapes_Clip(&a, _w, _h))
            Editor_PaintAll(EditorShapes_Box(a, tool == EditorTool_FilledBox), c);
    }
    if (tool == EditorTool_Line) Editor_PaintAll(EditorShapes_Line(ia, ja, ib, jb), c);
    if (tool == EditorTool_Fill) Editor_PaintAll(EditorShapes_Fill(_rows, _w, _h, ia, ja), c);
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
        Editor_UndoRedo(w == "undo" ? &_undo : &_redo, w == "undo" ? &_redo : &_undo, word);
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
    if (Editor_CellAt(_mouse_x, _mouse_y, &i, &j) && Editor_Kind(i, j) == 'S') {
        char p = _rows[j][2 * i + 1];
        if (p >= '1' && p <= '9') point = p - '0';
    }
    std::string text = Editor_Text();
    char name[GAMEMAP_TITLE_LEN + 256];
    GameMap_PlayName(_path.c_str(), &_info, name, sizeof(name));
    SoloResult result;
    SDL_EnableKeyRepeat(0, 0);
    int played = Solo_Play(text, name, point, &result);
    SDL_EnableKeyRepeat(250, 40);
    if (!played) {
        _status = "Cannot play: " + result.why + ".";
    } else if (result.proven) {
        _proof = result.proof;
        _proof_level = text;
        _status = "Proven in " + std::to_string(_proof.size()) + " steps.";
        // Written at once when the file holds this very room; else with the next save.
        if (_on_disk == Editor_File() && Editor_Write()) {
            _status += " The proof is written into " + _path + ".";
        } else {
            _status += " Ctrl+S writes it with the room.";
        }
    } else if (result.won) {
        _status = "Won, but not a proof: " + result.why + ".";
    } else {
        _status = "Back from the test.";
    }
}

// ---- the title and the author ----

static void Editor_BeginTyping() {
    _typing = 1;
    _typed[0] = _info.title;
    _typed[1] = _info.author;
}

// Return keeps both lines as GameMap keeps them (clean, clipped); Escape leaves them as they were.
static void Editor_EndTyping(int keep) {
    _typing = 0;
    if (!keep) return;
    GameMap_CleanInfo(_typed[0].c_str(), _info.title, GAMEMAP_TITLE_LEN);
    GameMap_CleanInfo(_typed[1].c_str(), _info.author, GAMEMAP_AUTHOR_LEN);
    _status = *_info.title ? std::string("Title: ") + _info.title + "." : std::string("No title.");
}

static void Editor_TypeKey(const SDL_KeyboardEvent& key) {
    SDLKey sym = key.keysym.sym;
    std::string& line = _typed[_typing - 1];
    size_t max = _typing == 1 ? GAMEMAP_TITLE_LEN : GAMEMAP_AUTHOR_LEN;
    unsigned c = key.keysym.unicode;
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        Editor_EndTyping(1);
    } else if (sym == SDLK_TAB || sym == SDLK_UP || sym == SDLK_DOWN) {
        _typing = 3 - _typing;
    } else if (sym == SDLK_BACKSPACE) {
        if (!line.empty()) line.pop_back();
    } else if (c >= 32 && c < 127 && line.size() < max) {
        line += static_cast<char>(c);
    }
}

// ---- input ----

static void Editor_Choose(int index) {
    _sel = index;
    _status = Lang_Format("In hand: %s.", Lang_Text(EDITOR_CELLS[index].name));
}

// A typed character of the level format chooses its cell; 1 to 9 choose save points, S the first
// save point the room lacks.
static void Editor_Typed(unsigned c) {
    // A save point is coded as 'S' with its number in the next byte, so typing 3 gives 83 + 3 *
    // 256 = 851. Codes made here no longer equal plain 'S' and skip the search below.
    if (c >= '1' && c <= '9') c = 'S' + ((c - '0') << 8);
    if (c == 'S') {
        int n = 1;
        while (n < 9 && Editor_Count('S', static_cast<char>('0' + n))) n++;
        // With points 1 and 2 present, S picks 3. When 1 to 8 are all there it settles on 9,
        // present or not.
        c = 'S' + (n << 8);
    }
    for (int k = 0; k < EDITOR_NCELLS; k++) {
        const EditorCell& e = EDITOR_CELLS[k];
        // Builds the same code from the table's entry. A character that matches no entry leaves
        // the selection as it was.
        unsigned want = static_cast<unsigned char>(e.kind) + (e.kind == 'S' ? (e.param - '0') << 8 : 0);
        if (want == c) Editor_Choose(k);
    }
}

static void Editor_Scroll(int dx, int dy) {
    int c = Editor_CellSize();
    int max_x = std::max(-c, _w * c - EDITOR_MAP_W + c);
    int max_y = std::max(-c, _h * c - EDITOR_MAP_H + c);
    _view_x = std::min(std::max(_view_x + dx, -EDITOR_MAP_W / 2), std::max(max_x, -EDITOR_MAP_W / 2));
    _view_y = std::min(std::max(_view_y + dy, -EDITOR_MAP_H / 2), std::max(max_y, -EDITOR_MAP_H / 2));
}

static void Editor_ChooseTool(EditorTool tool) {
    _tool = tool;
    if (tool != EditorTool_Select) _has_sel = 0;
    _status = Lang_Format("Tool: %s.", Lang_Text(EDITOR_TOOLS[tool].name));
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
    if (c == '?') _help = 1;
    if (c == 'w') Editor_NextWarning();
    if (_has_sel && (c == 'h' || c == 'j')) Editor_Transform(static_cast<char>(c), 0, 0);
    if (_has_sel && (c == ']' || c == '[')) Editor_Transform(c == ']' ? 'r' : 'l', 0, 0);
    return strchr("z?whj[]", static_cast<int>(c)) != nullptr;
}

static void Editor_CtrlKey(SDLKey sym) {
    int i, j;
    if (sym == SDLK_z) Editor_UndoRedo(&_undo, &_redo, "undo");
    if (sym == SDLK_y) Editor_UndoRedo(&_redo, &_undo, "redo");
    if (sym == SDLK_s) Editor_Save();
    if (sym == SDLK_l) Editor_Link();
    if (sym == SDLK_t) Editor_BeginTyping();
    if (sym == SDLK_c || sym == SDLK_x) Editor_Copy(sym == SDLK_x);
    if (sym == SDLK_v && Editor_CellAt(_mouse_x, _mouse_y, &i, &j)) Editor_Paste(i, j);
    if (sym == SDLK_v && !Editor_CellAt(_mouse_x, _mouse_y, &i, &j))
        Editor_Paste(_has_sel ? _selection.i0 : 0, _has_sel ? _selection.j0 : 0);
    if (sym == SDLK_RIGHT) Editor_Resize(1, 0);
    if (sym == SDLK_LEFT) Editor_Resize(-1, 0);
    if (sym == SDLK_DOWN) Editor_Resize(0, 1);
    if (sym == SDLK_UP) Editor_Resize(0, -1);
}

static void Editor_Key(const SDL_KeyboardEvent& key) {
    SDLKey sym = key.keysym.sym;
    int ctrl = (key.keysym.mod & KMOD_CTRL) != 0, alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (_typing) {
        Editor_TypeKey(key);
        return;
    }
    if (_help) {  // any key closes the help (Escape in Editor_Run), but those of every screen
        _help = sym == SDLK_ESCAPE || sym == SDLK_F11 || sym == SDLK_F12 ||
                (sym >= SDLK_NUMLOCK && sym <= SDLK_COMPOSE);
        return;
    }
    if (ctrl) {
        Editor_CtrlKey(sym);
        return;
    }
    if (sym == SDLK_F1) _help = 1;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !alt) _action = EditorAction_Play;
    if (sym == SDLK_F5) _action = EditorAction_Play;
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
    if (_painting && Editor_CellAt(mx, my, &i, &j)) {
        if (_pen_i < 0) Editor_Paint(i, j, Editor_InHand(_painting));
        if (_pen_i >= 0) Editor_PaintAll(EditorShapes_Line(_pen_i, _pen_j, i, j), Editor_InHand(_painting));
        _pen_i = i;
        _pen_j = j;
    }
    if (_dragging && Editor_CellOf(mx, my, 1, &i, &j)) {
        _drag_to_i = i;
        _drag_to_j = j;
    }
}

// A button down on the room: the tool in hand begins its stroke.
static void Editor_Press(int button, int mx, int my) {
    int i, j;
    if (!Editor_CellAt(mx, my, &i, &j)) return;
    if (_tool == EditorTool_Select && button == SDL_BUTTON_RIGHT) {
        _has_sel = 0;
        return;
    }
    if (_tool == EditorTool_Fill) {
        Editor_Shape(EditorTool_Fill, i, j, i, j, button);
        return;
    }
    if (_tool == EditorTool_Pen) {
        _painting = button;
        _pen_i = -1;
        _stroke_from = Editor_Text();
        Editor_DragAt(mx, my);
        return;
    }
    _dragging = button;
    _drag_i = _drag_to_i = i;
    _drag_j = _drag_to_j = j;
    _moving = _tool == EditorTool_Select && _has_sel && i >= _selection.i0 && i <= _selection.i1 &&
              j >= _selection.j0 && j <= _selection.j1;
}

static void Editor_Release(int button) {
    if (button == _painting) {
        _painting = 0;
        Editor_Changed(_stroke_from);
    }
    if (button != _dragging) return;
    _dragging = 0;
    if (_tool == EditorTool_Select && _moving) {
        if (_drag_to_i != _drag_i || _drag_to_j != _drag_j)
            Editor_Transform('m', _drag_to_i - _drag_i, _drag_to_j - _drag_j);
    } else if (_tool == EditorTool_Select) {
        Editor_Select(EditorShapes_Area(_drag_i, _drag_j, _drag_to_i, _drag_to_j));
    } else {
        Editor_Shape(_tool, _drag_i, _drag_j, _drag_to_i, _drag_to_j, button);
    }
    _moving = 0;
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
    if (_typing || _help) return;
    int mx = ev->type == SDL_MOUSEMOTION ? ev->motion.x : ev->button.x;
    int my = ev->type == SDL_MOUSEMOTION ? ev->motion.y : ev->button.y;
    Draw_WindowToScreen(&mx, &my);
    _mouse_x = mx;
    _mouse_y = my;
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
    if ((button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) && !_painting && !_dragging)
        Editor_Press(button, mx, my);
}

static void Editor_Event(const SDL_Event* ev) {
    if (ev->type == SDL_KEYDOWN) Editor_Key(ev->key);
    if (ev->type == SDL_MOUSEMOTION || ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP)
        Editor_Mouse(ev);
}

// A step: a drag held at the room's edge (or past it) scrolls a cell every few steps.
static int Editor_Proc() {
    static int wait = 0;
    if ((_painting || _dragging) && ++wait >= 5) {
        wait = 0;
        int c = Editor_CellSize(), mx = _mouse_x, my = _mouse_y;
        int dx = mx < EDITOR_EDGE ? -c : mx >= EDITOR_MAP_W - EDITOR_EDGE ? c : 0;
        int dy = my < EDITOR_MAP_Y + EDITOR_EDGE ? -c : my >= EDITOR_BOTTOM_Y - EDITOR_EDGE ? c : 0;
        int vx = _view_x, vy = _view_y;
        Editor_Scroll(dx, dy);
        // The pointer stands still on the screen while the room moves under it.
        if (vx != _view_x || vy != _view_y)
            Editor_DragAt(std::min(mx, EDITOR_MAP_W - 1), std::min(my, EDITOR_BOTTOM_Y - 1));
    }
    return _action == EditorAction_None;
}

// ---- drawing ----

static void Editor_Print(const std::string& text, int x, int y, float r, float g, float b) {
    Draw_SetColor(r, g, b, 1.0f);
    Draw_DrawText(font, text.c_str(), x, y);
}

static void Editor_Sprite(Entity* e, int x, int y) {
    if (!e) return;
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);  // fully lit
    AnimPlay_Draw(&e->anim, x, y);
}

// A line of the editor's text that fits its width: longer ones wrap at spaces into more lines.
static std::vector<std::string> Editor_Wrap(const std::string& text, size_t chars) {
    std::vector<std::string> out;
    std::string rest = text;
    while (rest.size() > chars) {
        size_t cut = rest.rfind(' ', chars);
        if (cut == std::string::npos || cut == 0) cut = chars;
        out.push_back(rest.substr(0, cut));
        rest = rest.substr(cut + (rest[cut] == ' '));
    }
    out.push_back(rest);
    return out;
}

// One picture to draw, with its depth and row as sort keys and its place on the screen. The list
// lasts for a single drawing and the entity is not owned.
struct EditorDraw {
    int z, j, x, y;
    Entity* e;
};

// The colour of a kind in the whole room's view, where a cell is a few pixels.
static void Editor_KindColour(char kind) {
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
static int Editor_CellX(int i) { return i * Editor_CellSize() - _view_x; }
static int Editor_CellY(int j) { return j * Editor_CellSize() - _view_y + EDITOR_MAP_Y; }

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
            Entity* floor = GameMap_FloorFor(_rows[j].c_str(), i, _w);
            Entity* thing = GameMap_Template(Editor_Kind(i, j));
            if (floor) list.push_back({floor->zorder, j, x, y, floor});
            if (thing) list.push_back({thing->zorder, j, x, y, thing});
            if (!floor && !thing) {
                Draw_SetColor(0.12f, 0.12f, 0.16f, 1.0f);  // void, so the grid shows
                Draw_FillRect(x - 15, y - 15, 30, 30);
            }
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const EditorDraw& a, const EditorDraw& b) {
        return a.z != b.z ? a.z < b.z : a.j < b.j;
    });
    for (const EditorDraw& d : list) Editor_Sprite(d.e, d.x, d.y);
}

static void Editor_DrawRoom() {
    int c = Editor_CellSize();
    int i0 = std::max(0, _view_x / c - 1), i1 = std::min(_w, (_view_x + EDITOR_MAP_W) / c + 2);
    int j0 = std::max(0, _view_y / c - 1), j1 = std::min(_h, (_view_y + EDITOR_MAP_H) / c + 4);
    if (c == EDITOR_CELL) {
        Editor_DrawPictures(i0, i1, j0, j1);
    } else {
        for (int j = j0; j < j1; j++) {
            for (int i = i0; i < i1; i++) {
                Editor_KindColour(Editor_Kind(i, j));
                Draw_FillRect(Editor_CellX(i), Editor_CellY(j), c > 3 ? c - 1 : c, c > 3 ? c - 1 : c);
            }
        }
    }
    if (_has_sel) {
        EditorArea a = _selection;
        if (_dragging && _moving) {
            a = {a.i0 + _drag_to_i - _drag_i, a.j0 + _drag_to_j - _drag_j, a.i1 + _drag_to_i - _drag_i,
                 a.j1 + _drag_to_j - _drag_j};
        }
        Editor_FrameArea(a, 0.3f, 0.9f, 1.0f);
    }
    if (_dragging && !_moving)
        Editor_FrameArea(EditorShapes_Area(_drag_i, _drag_j, _drag_to_i, _drag_to_j), 1.0f, 0.6f, 0.2f);
    if (_warn_shown >= 0 && _warn_shown < static_cast<int>(_warnings.size()) &&
        _warnings[_warn_shown].i >= 0) {
        const EditorWarning& w = _warnings[_warn_shown];
        Editor_FrameArea({w.i, w.j, w.i, w.j}, 1.0f, 0.3f, 0.2f);
    }
    int i, j;
    if (Editor_CellAt(_mouse_x, _mouse_y, &i, &j)) Editor_FrameArea({i, j, i, j}, 1.0f, 1.0f, 0.3f);
}

static void Editor_DrawPalette() {
    Draw_SetColor(0.08f, 0.08f, 0.1f, 1.0f);
    Draw_FillRect(EDITOR_PAL_X, EDITOR_MAP_Y, EDITOR_SCREEN_W - EDITOR_PAL_X, EDITOR_MAP_H);
    Editor_Print(Lang_Text("Cells"), EDITOR_PAL_X + 8, EDITOR_PAL_Y - 13, 0.7f, 0.7f, 0.8f);
    for (int k = 0; k < EDITOR_NCELLS; k++) {
        const EditorCell& c = EDITOR_CELLS[k];
        int y = EDITOR_PAL_Y + k * EDITOR_PAL_ROW;
        if (k == _sel) {
            Draw_SetColor(0.3f, 0.3f, 0.6f, 1.0f);
            Draw_FillRect(EDITOR_PAL_X + 2, y - 3, EDITOR_SCREEN_W - EDITOR_PAL_X - 4, EDITOR_PAL_ROW);
        }
        char line[40];
        snprintf(line, sizeof(line), "%c%c %s", c.kind == ' ' ? '_' : c.kind, c.param, Lang_Text(c.name));
        Editor_Print(line, EDITOR_PAL_X + 6, y, 1.0f, 1.0f, 1.0f);
    }
    for (int t = 0; t < EditorTool_Count; t++) {
        int x = EDITOR_PAL_X + 2 + 78 * (t % 2), y = EDITOR_TOOLS_Y + EDITOR_PAL_ROW * (t / 2);
        if (t == _tool) {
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
    if (_clipboard.w && !_has_sel && _tool == EditorTool_Select) return "[Ctrl+V] pastes at the pointer";
    if (!Editor_Count('S', '1')) return "[1] then a click places the start";
    if (!Editor_Count('E', 0) && !Editor_Count('F', 0)) return "[E] then a click places the exit";
    if (!Editor_Proven()) return "[Return] test-plays it";
    if (Editor_File() != _on_disk) return "[Ctrl+S] saves it";
    return "[F1] every key";
}

// What the tool in hand does, and the next key.
static std::string Editor_ToolLine() {
    const EditorCell& c = EDITOR_CELLS[_sel];
    std::string in_hand = std::string(" with ") + c.name + ": ";
    switch (_tool) {
        case EditorTool_Select:
            if (_has_sel)
                return "Selection: drag it to move; [Ctrl+C] copy [h] [j] flip [ or ] turn [Del] floor";
            return "Select: drag over cells. " + Editor_NextKey();
        case EditorTool_Pen: return "Pen" + in_hand + "click or drag. " + Editor_NextKey();
        case EditorTool_Fill: return "Fill" + in_hand + "click a region. " + Editor_NextKey();
        case EditorTool_Line: return "Line" + in_hand + "drag end to end. " + Editor_NextKey();
        default:
            return std::string(EDITOR_TOOLS[_tool].name) + in_hand + "drag corner to corner. " +
                   Editor_NextKey();
    }
}

static void Editor_DrawBars() {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    Draw_FillRect(0, 0, EDITOR_SCREEN_W, EDITOR_MAP_Y);
    Draw_FillRect(0, EDITOR_BOTTOM_Y, EDITOR_SCREEN_W, EDITOR_SCREEN_H - EDITOR_BOTTOM_Y);
    // Along the top: the file (its folders left out first when the line is long), its state, help.
    char state[160];
    snprintf(state, sizeof(state), "%s %dx%d %s%s%s", Editor_File() == _on_disk ? "" : "*", _w, _h,
             Editor_Proven() ? (std::string("PROVEN ") + Hint_Line(HintLine_EditorLink)).c_str() : "unproven",
             *_info.title ? "  " : "", _info.title);
    const char help[] = "[F1] help";
    size_t room = EDITOR_CHARS - sizeof(help) - strlen(state);
    std::string file = _path.size() <= room ? _path : "..." + _path.substr(_path.size() - room + 3);
    std::string top = (file + state).substr(0, EDITOR_CHARS - sizeof(help));
    Editor_Print(top, 4, 4, 1.0f, 1.0f, 1.0f);
    Editor_Print(help, EDITOR_SCREEN_W - 4 - 8 * (sizeof(help) - 1), 4, 0.6f, 0.9f, 1.0f);
    // Along the bottom: the last message (on two lines if it needs them), the warnings, the tool.
    std::vector<std::string> message = Editor_Wrap(_status, EDITOR_CHARS);
    int y = EDITOR_BOTTOM_Y + 3;
    Editor_Print(message[0], 4, y, 1.0f, 1.0f, 0.4f);
    Editor_Warn();
    if (message.size() > 1) {
        Editor_Print(message[1].substr(0, EDITOR_CHARS), 4, y + EDITOR_LINE, 1.0f, 1.0f, 0.4f);
    } else if (_warnings.empty() && _built_unchecked) {
        Editor_Print("No warnings so far; a room this large is checked whole on saving or [w].", 4,
                     y + EDITOR_LINE, 0.5f, 0.9f, 0.5f);
    } else if (_warnings.empty()) {
        Editor_Print("No warnings.", 4, y + EDITOR_LINE, 0.5f, 0.9f, 0.5f);
    } else {
        int k = _warn_shown >= 0 && _warn_shown < static_cast<int>(_warnings.size()) ? _warn_shown : 0;
        std::string w = _warnings[k].text;
        if (_warnings.size() > 1)
            w = "(" + std::to_string(k + 1) + "/" + std::to_string(_warnings.size()) + ") " + w;
        w += _warnings.size() > 1 || _warnings[k].i >= 0 ? " [w]" : "";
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
        float shade = _typing == k + 1 ? 1.0f : 0.6f;
        std::string line = labels[k] + _typed[k] + (_typing == k + 1 ? "_" : "");
        Editor_Print(line, 32, 186 + 20 * k, shade, shade, shade);
    }
    Editor_Print(Hint_Line(HintLine_EditorTitle), 32, 250, 1.0f, 1.0f, 0.4f);
}

static void Editor_Draw() {
    Draw_Clean(0, 0, 0);
    Editor_DrawRoom();
    Editor_DrawBars();
    Editor_DrawPalette();
    if (_typing) Editor_DrawTyping();
    if (_help) Editor_DrawHelp();
}

// ---- leaving ----

// 1 when the editor may close: nothing unsaved, or the player said what to do with it.
static int Editor_MayLeave() {
    if (Editor_File() == _on_disk) return 1;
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
    _name_folder = slash == std::string::npos ? "." : path.substr(0, slash);
    _name_typed = file.size() > 4 ? file.substr(0, file.size() - 4) : file;  // offered: the free name
    int r = Editor_Run(path);
    _name_folder.clear();
    return r;
}

int Editor_Run(const std::string& path) {
    if (!Editor_Open(path)) return 1;
    RecentLevels_Note(path, RECENTLEVELS_OWN);  // one made elsewhere shows in My levels too
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(250, 40);
    Editor_OfferRecovery();
    for (;;) {
        _action = EditorAction_None;
        _painting = _dragging = _moving = 0;
        Draw_SetEventHook(Editor_Event);
        _in_editor = 1;
        Draw_Loop(Editor_Proc, Editor_Draw);
        _in_editor = 0;
        Draw_SetEventHook(nullptr);
        if (_action == EditorAction_Play) {
            Editor_TestPlay();
            continue;
        }
        // Escape closes the box, the help or the selection first, not the editor.
        if (!Platform_QuitRequested() && (_typing || _help || _has_sel)) {
            if (_typing) {
                Editor_EndTyping(0);
            } else if (_help) {
                _help = 0;
            } else {
                _has_sel = 0;
            }
            continue;
        }
        if (Editor_MayLeave()) break;
    }
    SDL_EnableKeyRepeat(0, 0);
    return 0;
}
