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
#include "GameEnts.h"
#include "GameMap.h"
#include "Hint.h"
#include "LevelChecks.h"
#include "Log.h"
#include "Platform.h"
#include "Proof.h"
#include "SafeFile.h"
#include "Solo.h"
#include "Text.h"

// Where things are on the 640 x 480 screen: the room left, the palette right, a line above and two
// below.
static constexpr int EDITOR_MAP_Y = 16, EDITOR_MAP_W = 480, EDITOR_MAP_H = 432;
static constexpr int EDITOR_PAL_X = 480, EDITOR_PAL_Y = 20, EDITOR_PAL_ROW = 14;
static constexpr int EDITOR_CELL = GAMEMAP_CELL;
static constexpr int EDITOR_MAX_UNDO = 200;
static constexpr int EDITOR_NEW_W = 20, EDITOR_NEW_H = 15;

struct EditorCell {
    char kind, param;
    const char* name;
};

// Every cell the level format knows, in the palette's order.
static const EditorCell EDITOR_CELLS[] = {
    {'.', ' ', "floor"},         {' ', ' ', "void (nothing)"}, {'#', ' ', "column"},
    {'m', ' ', "low wall"},      {'r', ' ', "rock"},           {'l', ' ', "lamp"},
    {'B', ' ', "barrel"},        {'|', ' ', "spiked hole"},    {'L', ' ', "lava"},
    {'>', ' ', "shooter right"}, {'<', ' ', "shooter left"},   {'V', ' ', "shooter down"},
    {'A', ' ', "shooter up"},    {'S', '1', "save point 1"},   {'S', '2', "save point 2"},
    {'S', '3', "save point 3"},  {'S', '4', "save point 4"},   {'S', '5', "save point 5"},
    {'S', '6', "save point 6"},  {'S', '7', "save point 7"},   {'S', '8', "save point 8"},
    {'S', '9', "save point 9"},  {'E', ' ', "exit"},           {'F', ' ', "end (kitten)"},
};
static constexpr int EDITOR_NCELLS = sizeof(EDITOR_CELLS) / sizeof(EDITOR_CELLS[0]);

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
static std::string _stroke_from;  // the room before the stroke being painted
static int _painting = 0;         // the mouse button of that stroke
static int _sel = 0;
static int _view_x = 0, _view_y = 0;  // the room's pixel at the map's top-left
static int _mouse_x = -1, _mouse_y = -1;
static std::string _status;
static std::vector<std::string> _warnings;
static int _warnings_stale = 1;
static EditorAction _action = EditorAction_None;
static int _ask_answer = 0;  // the key that answered the question on screen
// The file's bytes as last read or written, to tell that another editor changed it since.
static std::string _file_bytes;
static int _file_there = 0;
// Ctrl+T: the title (1) or the author (2) being typed, the text so far and what it was.
static int _typing = 0;
static std::string _typed[2];

// ---- the room ----

std::string Editor_Text() {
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
    if (!Proof_Parse(text, "the room", &file, &why)) return 0;
    _w = file.w;
    _h = file.h;
    _rows.assign(_h, std::string(2 * _w, ' '));
    size_t at = file.level.find('\n') + 1;
    for (int j = 0; j < _h && at < file.level.size(); j++) {
        size_t end = file.level.find('\n', at);
        std::string line = file.level.substr(at, end - at);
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
            _rows[j][2 * i] = !edge ? '.' : j == _h - 1 ? 'm' : '#';
        }
    }
    _warnings_stale = 1;
}

static char Editor_Kind(int i, int j) { return _rows[j][2 * i]; }

static int Editor_Count(char kind, char param) {
    int n = 0;
    for (const std::string& row : _rows) {
        for (int i = 0; i < _w; i++) n += row[2 * i] == kind && (!param || row[2 * i + 1] == param);
    }
    return n;
}

// A change: the room before it can be had back with Ctrl+Z.
static void Editor_Changed(const std::string& before) {
    if (before == Editor_Text()) return;
    _undo.push_back(before);
    if (static_cast<int>(_undo.size()) > EDITOR_MAX_UNDO) _undo.erase(_undo.begin());
    _redo.clear();
    _warnings_stale = 1;
}

static void Editor_Paint(int i, int j, const EditorCell& c) {
    if (i < 0 || j < 0 || i >= _w || j >= _h) return;
    // One start: a new save point 1 moves it.
    if (c.kind == 'S' && c.param == '1') {
        for (std::string& row : _rows) {
            for (int k = 0; k < _w; k++) {
                if (row[2 * k] == 'S' && row[2 * k + 1] == '1') row.replace(2 * k, 2, ". ");
            }
        }
    }
    _rows[j][2 * i] = c.kind;
    _rows[j][2 * i + 1] = c.param;
}

static void Editor_UndoRedo(std::vector<std::string>* from, std::vector<std::string>* to, const char* what) {
    if (from->empty()) {
        _status = std::string("Nothing to ") + what + ".";
        return;
    }
    to->push_back(Editor_Text());
    Editor_SetText(from->back());
    from->pop_back();
    _status = std::string(what) == "undo" ? "Undone." : "Redone.";
}

// Grows or shrinks the room by a column (dx) or a row (dy), within the format's limits.
static void Editor_Resize(int dx, int dy) {
    int w = _w + dx, h = _h + dy;
    if (w < 1 || h < 1 || w > PROOF_MAX_WIDTH || static_cast<long>(w) * h > PROOF_MAX_CELLS) {
        _status = "The format allows 1 to 512 columns and at most 131072 cells.";
        return;
    }
    std::string before = Editor_Text();
    for (std::string& row : _rows) row.resize(2 * w, ' ');
    _rows.resize(h, std::string(2 * w, ' '));
    _w = w;
    _h = h;
    Editor_Changed(before);
    _status = "The room is " + std::to_string(_w) + " x " + std::to_string(_h) + ".";
}

// ---- what verify-levels would fail ----

static void Editor_Warn() {
    if (!_warnings_stale) return;
    _warnings_stale = 0;
    _warnings.clear();
    int start = Editor_Count('S', '1');
    if (!start) _warnings.push_back("No save point 1: the player starts there.");
    if (!Editor_Count('E', 0) && !Editor_Count('F', 0)) _warnings.push_back("No exit E (or end point F).");
    if (!start) return;
    std::string text = Editor_Text(), why;
    GameMap_CreateLevelText(text.data(), text.size(), "the room", 1);
    if (!Proof_Structure(ProofGoal_Either, &why) && why != "no exit") {
        why[0] = static_cast<char>(toupper(why[0]));
        _warnings.push_back(why + ".");
    }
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

static int Editor_Write() {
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
    if (!_warnings.empty()) _status += " See the warning below.";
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
    int room = _w * EDITOR_CELL;
    _view_x = room < EDITOR_MAP_W ? -(EDITOR_MAP_W - room) / 2 : -EDITOR_CELL;
    _view_y = -EDITOR_CELL;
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
}

// ---- test-play ----

static int Editor_CellAt(int mx, int my, int* i, int* j) {
    if (mx < 0 || mx >= EDITOR_MAP_W || my < EDITOR_MAP_Y || my >= EDITOR_MAP_Y + EDITOR_MAP_H) return 0;
    int px = mx + _view_x, py = my - EDITOR_MAP_Y + _view_y;
    if (px < 0 || py < 0) return 0;
    *i = px / EDITOR_CELL;
    *j = py / EDITOR_CELL;
    return *i < _w && *j < _h;
}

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

// ---- input ----

static void Editor_Choose(int index) {
    _sel = index;
    _status = std::string("Painting: ") + EDITOR_CELLS[index].name + ".";
}

// A typed character of the level format chooses its cell; 1 to 9 choose save points, S the first
// save point the room lacks.
static void Editor_Typed(unsigned c) {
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

static void Editor_Scroll(int dx, int dy) {
    int max_x = std::max(-EDITOR_CELL, _w * EDITOR_CELL - EDITOR_MAP_W + EDITOR_CELL);
    int max_y = std::max(-EDITOR_CELL, _h * EDITOR_CELL - EDITOR_MAP_H + EDITOR_CELL);
    _view_x = std::min(std::max(_view_x + dx, -EDITOR_MAP_W / 2), std::max(max_x, -EDITOR_MAP_W / 2));
    _view_y = std::min(std::max(_view_y + dy, -EDITOR_MAP_H / 2), std::max(max_y, -EDITOR_MAP_H / 2));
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

static void Editor_Key(const SDL_KeyboardEvent& key) {
    SDLKey sym = key.keysym.sym;
    int ctrl = (key.keysym.mod & KMOD_CTRL) != 0, alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (_typing) {
        Editor_TypeKey(key);
        return;
    }
    if (ctrl) {
        if (sym == SDLK_t) Editor_BeginTyping();
        if (sym == SDLK_z) Editor_UndoRedo(&_undo, &_redo, "undo");
        if (sym == SDLK_y) Editor_UndoRedo(&_redo, &_undo, "redo");
        if (sym == SDLK_s) Editor_Save();
        if (sym == SDLK_l) Editor_Link();
        if (sym == SDLK_RIGHT) Editor_Resize(1, 0);
        if (sym == SDLK_LEFT) Editor_Resize(-1, 0);
        if (sym == SDLK_DOWN) Editor_Resize(0, 1);
        if (sym == SDLK_UP) Editor_Resize(0, -1);
        return;
    }
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !alt) _action = EditorAction_Play;
    if (sym == SDLK_F5) _action = EditorAction_Play;
    if (sym == SDLK_RIGHT) Editor_Scroll(EDITOR_CELL, 0);
    if (sym == SDLK_LEFT) Editor_Scroll(-EDITOR_CELL, 0);
    if (sym == SDLK_DOWN) Editor_Scroll(0, EDITOR_CELL);
    if (sym == SDLK_UP) Editor_Scroll(0, -EDITOR_CELL);
    unsigned c = key.keysym.unicode;
    if (c > 32 && c < 127) Editor_Typed(c);
    if (sym == SDLK_SPACE) Editor_Typed(' ');
}

static void Editor_PaintAt(int mx, int my) {
    int i, j;
    if (!_painting || !Editor_CellAt(mx, my, &i, &j)) return;
    Editor_Paint(i, j, _painting == SDL_BUTTON_RIGHT ? EDITOR_CELLS[0] : EDITOR_CELLS[_sel]);
}

static void Editor_Mouse(const SDL_Event* ev) {
    if (_typing) return;
    int mx = ev->type == SDL_MOUSEMOTION ? ev->motion.x : ev->button.x;
    int my = ev->type == SDL_MOUSEMOTION ? ev->motion.y : ev->button.y;
    Draw_WindowToScreen(&mx, &my);
    _mouse_x = mx;
    _mouse_y = my;
    if (ev->type == SDL_MOUSEMOTION) {
        Editor_PaintAt(mx, my);
        return;
    }
    int button = ev->button.button;
    if (ev->type == SDL_MOUSEBUTTONUP) {
        if (button == _painting) {
            _painting = 0;
            Editor_Changed(_stroke_from);
        }
        return;
    }
    if (button == SDL_BUTTON_WHEELUP || button == SDL_BUTTON_WHEELDOWN) {
        int d = button == SDL_BUTTON_WHEELUP ? -EDITOR_CELL : EDITOR_CELL;
        if (SDL_GetModState() & KMOD_SHIFT) Editor_Scroll(d, 0);
        if (!(SDL_GetModState() & KMOD_SHIFT)) Editor_Scroll(0, d);
        return;
    }
    if (mx >= EDITOR_PAL_X) {
        int k = (my - EDITOR_PAL_Y) / EDITOR_PAL_ROW;
        if (my >= EDITOR_PAL_Y && k < EDITOR_NCELLS) Editor_Choose(k);
        return;
    }
    if ((button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) && !_painting) {
        _painting = button;
        _stroke_from = Editor_Text();
        Editor_PaintAt(mx, my);
    }
}

static void Editor_Event(const SDL_Event* ev) {
    if (ev->type == SDL_KEYDOWN) Editor_Key(ev->key);
    if (ev->type == SDL_MOUSEMOTION || ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP)
        Editor_Mouse(ev);
}

static int Editor_Proc() { return _action == EditorAction_None; }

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

struct EditorDraw {
    int z, j, x, y;
    Entity* e;
};

// The visible cells with the game's pictures, in the world's order: floors and holes, save points,
// then everything else row by row, so that tall walls cover what stands above them.
static void Editor_DrawRoom() {
    int i0 = std::max(0, _view_x / EDITOR_CELL - 1),
        i1 = std::min(_w, (_view_x + EDITOR_MAP_W) / EDITOR_CELL + 2);
    int j0 = std::max(0, _view_y / EDITOR_CELL - 1),
        j1 = std::min(_h, (_view_y + EDITOR_MAP_H) / EDITOR_CELL + 4);
    std::vector<EditorDraw> list;
    for (int j = j0; j < j1; j++) {
        for (int i = i0; i < i1; i++) {
            int x = i * EDITOR_CELL - _view_x + EDITOR_CELL / 2;
            int y = j * EDITOR_CELL - _view_y + EDITOR_MAP_Y + EDITOR_CELL / 2;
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
    int i, j;
    if (Editor_CellAt(_mouse_x, _mouse_y, &i, &j)) {
        int x = i * EDITOR_CELL - _view_x, y = j * EDITOR_CELL - _view_y + EDITOR_MAP_Y;
        Draw_SetColor(1.0f, 1.0f, 0.3f, 0.8f);
        Draw_FillRect(x, y, EDITOR_CELL, 2);
        Draw_FillRect(x, y + EDITOR_CELL - 2, EDITOR_CELL, 2);
        Draw_FillRect(x, y, 2, EDITOR_CELL);
        Draw_FillRect(x + EDITOR_CELL - 2, y, 2, EDITOR_CELL);
    }
}

static void Editor_DrawPalette() {
    Draw_SetColor(0.08f, 0.08f, 0.1f, 1.0f);
    Draw_FillRect(EDITOR_PAL_X, 0, 640 - EDITOR_PAL_X, 480);
    Editor_Print("Palette", EDITOR_PAL_X + 8, 6, 0.7f, 0.7f, 0.8f);
    for (int k = 0; k < EDITOR_NCELLS; k++) {
        const EditorCell& c = EDITOR_CELLS[k];
        int y = EDITOR_PAL_Y + k * EDITOR_PAL_ROW;
        if (k == _sel) {
            Draw_SetColor(0.3f, 0.3f, 0.6f, 1.0f);
            Draw_FillRect(EDITOR_PAL_X + 2, y - 3, 640 - EDITOR_PAL_X - 4, EDITOR_PAL_ROW);
        }
        char line[40];
        snprintf(line, sizeof(line), "%c%c %s", c.kind == ' ' ? '_' : c.kind, c.param, c.name);
        Editor_Print(line, EDITOR_PAL_X + 6, y, 1.0f, 1.0f, 1.0f);
    }
    // The chosen cell as the room shows it.
    const EditorCell& c = EDITOR_CELLS[_sel];
    int x = EDITOR_PAL_X + 80, y = 440;
    if (GameMapAux_IsFloor(c.kind)) Editor_Sprite(ent_floor_center, x, y);
    Editor_Sprite(GameMap_Template(c.kind), x, y);
}

static void Editor_DrawBars() {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    Draw_FillRect(0, 0, EDITOR_PAL_X, EDITOR_MAP_Y);
    Draw_FillRect(0, EDITOR_MAP_Y + EDITOR_MAP_H, EDITOR_PAL_X, 480 - EDITOR_MAP_Y - EDITOR_MAP_H);
    char top[160];
    snprintf(
        top, sizeof(top), "%s%s %dx%d %s", _path.c_str(), Editor_File() == _on_disk ? "" : "*", _w, _h,
        Editor_Proven() ? (std::string("PROVEN  ") + Hint_Line(HintLine_EditorLink)).c_str() : "unproven");
    Editor_Print(top, 4, 4, 1.0f, 1.0f, 1.0f);
    Editor_Print(_status.substr(0, 60), 4, EDITOR_MAP_Y + EDITOR_MAP_H + 4, 1.0f, 1.0f, 0.4f);
    Editor_Warn();
    if (_warnings.empty()) {
        Editor_Print("No warnings.", 4, EDITOR_MAP_Y + EDITOR_MAP_H + 18, 0.5f, 0.9f, 0.5f);
    } else {
        std::string w =
            _warnings[0] + (_warnings.size() > 1 ? " (+" + std::to_string(_warnings.size() - 1) + ")" : "");
        Editor_Print(w.substr(0, 60), 4, EDITOR_MAP_Y + EDITOR_MAP_H + 18, 1.0f, 0.45f, 0.35f);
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

int Editor_Run(const std::string& path) {
    if (!Editor_Open(path)) return 1;
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(250, 40);
    Editor_OfferRecovery();
    for (;;) {
        _action = EditorAction_None;
        _painting = 0;
        Draw_SetEventHook(Editor_Event);
        _in_editor = 1;
        Draw_Loop(Editor_Proc, Editor_Draw);
        _in_editor = 0;
        Draw_SetEventHook(nullptr);
        if (_action == EditorAction_Play) {
            Editor_TestPlay();
            continue;
        }
        if (_typing && !Platform_QuitRequested()) {  // Escape: the box closes, not the editor
            Editor_EndTyping(0);
            continue;
        }
        if (Editor_MayLeave()) break;
    }
    SDL_EnableKeyRepeat(0, 0);
    return 0;
}
