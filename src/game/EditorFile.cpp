// The editor's file: reading and writing it, with its proof; a change on disk by someone else; a new
// level's name on its first save; the recovery copy kept on a quit by a signal; and the link.

#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Draw.h"
#include "DrawLoop.h"
#include "Editor.h"
#include "EditorInternal.h"
#include "Hint.h"
#include "Log.h"
#include "Platform.h"
#include "Proof.h"
#include "SafeFile.h"

// ---- the file ----

int Editor_Proven() { return !_ed.proof.empty() && _ed.proof_level == Editor_Text(); }

// What the file holds now: 1 with its bytes, 0 when there is none (or it cannot be read).
static int Editor_FileBytes(const std::string& path, std::string* bytes) {
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(path.c_str(), PROOF_MAX_FILE, &size, nullptr, nullptr, 0);
    bytes->assign(buf ? reinterpret_cast<const char*>(buf) : "", buf ? size : 0);
    free(buf);
    return buf != nullptr;
}

static std::string Editor_RecoverPath() { return _ed.path + ".recover"; }

// A question over the editor: the first of `keys` pressed answers it (0 for Escape or a quit).

static void Editor_AskEvent(const SDL_Event* ev) {
    if (ev->type != SDL_KEYDOWN || ev->key.keysym.sym > 127) return;
    const char* k = strchr(_ed.ask_keys, static_cast<char>(ev->key.keysym.sym));
    if (k && *k) _ed.ask_answer = *k;
}

static int Editor_AskProc() { return !_ed.ask_answer; }

static void Editor_AskDraw() {
    Editor_Draw();
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.8f);
    Draw_FillRect(40, 180, 560, 90);
    Editor_Print(_ed.ask_lines[0], 60, 196, 1.0f, 1.0f, 1.0f);
    Editor_Print(_ed.ask_lines[1], 60, 220, 1.0f, 1.0f, 0.4f);
    Editor_Print(_ed.ask_lines[2], 60, 240, 1.0f, 1.0f, 0.4f);
}

int Editor_Ask(const char* line0, const char* line1, const char* line2, const char* keys) {
    _ed.ask_lines[0] = line0;
    _ed.ask_lines[1] = line1;
    _ed.ask_lines[2] = line2;
    _ed.ask_keys = keys;
    _ed.ask_answer = 0;
    Draw_SetEventHook(Editor_AskEvent);
    Draw_Loop(Editor_AskProc, Editor_AskDraw);
    Draw_SetEventHook(_ed.in_editor ? Editor_Event : nullptr);
    return _ed.ask_answer;
}

// The first free "name_2.txt", "name_3.txt"... beside the file.
static std::string Editor_NewName() {
    std::string base = _ed.path.size() > 4 && _ed.path.compare(_ed.path.size() - 4, 4, ".txt") == 0
                           ? _ed.path.substr(0, _ed.path.size() - 4)
                           : _ed.path;
    struct stat st;
    for (int n = 2; n < 10000; n++) {
        std::string name = base + "_" + std::to_string(n) + ".txt";
        if (stat(name.c_str(), &st) != 0) return name;
    }
    return base + "_new.txt";
}

// Another editor (or anyone) wrote the file since it was read here: keep mine over it, take theirs,
// or put mine beside it. 1 when the write may go on (to `_ed.path`, which N changes).
static int Editor_Conflict() {
    std::string now;
    int there = Editor_FileBytes(_ed.path, &now);
    if (there == _ed.file_there && now == _ed.file_bytes) return 1;
    int answer =
        Editor_Ask((_ed.path + " was changed on disk since it was opened here.").substr(0, 66).c_str(),
                   Hint_Line(HintLine_EditorKeepMine), Hint_Line(HintLine_EditorSaveNew), "krn");
    if (answer == 'k') return 1;
    if (answer == 'n') {
        _ed.path = Editor_NewName();
        return 1;
    }
    if (answer == 'r' && Editor_Open(_ed.path)) _ed.status = "Reloaded " + _ed.path + " as it is on disk.";
    return 0;
}

// ---- a new level's name ----

// A new level of My levels is named as it is first saved: `_ed.name_folder` holds it, "" once named.

// A name as a file takes it: letters, digits, '-' and '_' (a space becomes '_'), at most 40.
static std::string Editor_FileName(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        if (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
        if (c == ' ' && !out.empty()) out += '_';
    }
    return out.substr(0, 40);
}

static std::string Editor_NamedPath() {
    return _ed.name_folder + "/" + Editor_FileName(_ed.name_typed) + ".txt";
}

static int Editor_NameTaken() {
    struct stat st;
    return stat(Editor_NamedPath().c_str(), &st) == 0;
}

static void Editor_NameEvent(const SDL_Event* ev) {
    if (ev->type != SDL_KEYDOWN) return;
    SDLKey sym = ev->key.keysym.sym;
    unsigned c = ev->key.keysym.unicode;
    int good = !Editor_FileName(_ed.name_typed).empty() && !Editor_NameTaken();
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && good) _ed.name_answer = 1;
    if (sym == SDLK_BACKSPACE && !_ed.name_typed.empty()) _ed.name_typed.pop_back();
    if (c >= 32 && c < 127 && _ed.name_typed.size() < 40) _ed.name_typed += static_cast<char>(c);
}

static int Editor_NameProc() { return !_ed.name_answer; }

static void Editor_NameDraw() {
    Editor_Draw();
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.85f);
    Draw_FillRect(40, 170, 560, 110);
    Editor_Print("The new level's name: " + _ed.name_typed + "_", 56, 186, 1.0f, 1.0f, 1.0f);
    Editor_Print(("Saved as " + Editor_NamedPath()).substr(0, 66), 56, 206, 0.7f, 0.7f, 0.7f);
    if (Editor_NameTaken())
        Editor_Print("There is a level of that name: type another.", 56, 222, 1.0f, 0.45f, 0.35f);
    Editor_Print("[Return] save it   [Esc] not now", 56, 250, 1.0f, 1.0f, 0.4f);
}

// Asks the name of a new level on its first save: 1 with _ed.path set, 0 when the player left it.
static int Editor_AskName() {
    _ed.name_answer = 0;
    Draw_SetEventHook(Editor_NameEvent);
    Draw_Loop(Editor_NameProc, Editor_NameDraw);
    Draw_SetEventHook(nullptr);
    if (_ed.name_answer != 1) {
        _ed.status = "Not saved: it needs a name.";
        return 0;
    }
    _ed.path = Editor_NamedPath();
    _ed.name_folder.clear();
    return 1;
}

int Editor_Write() {
    if (!_ed.name_folder.empty() && !Editor_AskName()) return 0;
    std::string text = Editor_File();
    std::string out = Proof_Format(text, Editor_Proven() ? _ed.proof : std::vector<uint8_t>(), PROOF_SEED);
    size_t slash = _ed.path.rfind('/');
    if (slash != std::string::npos && slash > 0) mkdir(_ed.path.substr(0, slash).c_str(), 0755);  // levels/
    if (!Editor_Conflict()) return 0;
    if (!SafeFile_Replace(_ed.path.c_str(), out.data(), out.size())) {
        _ed.status = "Cannot write " + _ed.path + ".";
        Log_Printf("Editor_Write: Cannot write %s.\n", _ed.path.c_str());
        return 0;
    }
    Platform_Saved(_ed.path.c_str());
    _ed.on_disk = text;
    _ed.file_bytes = out;
    _ed.file_there = 1;
    remove(Editor_RecoverPath().c_str());  // what it kept is in the file now
    return 1;
}

// Said on saving and on making a link: how many warnings there are, and the key that shows them.
static std::string Editor_WarningsNote() {
    Editor_Warn(1);
    size_t n = _ed.warnings.size();
    if (!n) return "";
    return " " + std::to_string(n) + (n == 1 ? " warning" : " warnings") + ": [w] shows each on the room.";
}

// On a quit by a signal (a logout): the unsaved room beside the file, offered when it is next opened.
void Editor_KeepRecovery() {
    std::string out =
        Proof_Format(Editor_File(), Editor_Proven() ? _ed.proof : std::vector<uint8_t>(), PROOF_SEED);
    std::string path = Editor_RecoverPath();
    if (SafeFile_Replace(path.c_str(), out.data(), out.size())) {
        Platform_Saved(path.c_str());
        Log_Printf(
            "Editor_Run: Asked to quit; the changes to %s are kept in %s, offered when it is next "
            "opened.\n",
            _ed.path.c_str(), path.c_str());
    } else {
        Log_Printf("Editor_Run: Asked to quit; the changes to %s cannot be kept in %s and are not saved.\n",
                   _ed.path.c_str(), path.c_str());
    }
}

// A recovery copy from a quit: restored as unsaved changes, or thrown away, as the player says.
void Editor_OfferRecovery() {
    std::string path = Editor_RecoverPath(), why;
    ProofFile file;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    LogRedirect was = Log_BeginRedirect(Log_Discard, nullptr);
    int level = Proof_Load(path.c_str(), &file, &why);
    Log_EndRedirect(was);
    if (!level) {
        _ed.status = path + " is no level: " + why + ".";
        return;
    }
    GameMapInfo opened_info = _ed.info, kept_info;
    GameMap_ReadInfoFile(path.c_str(), &kept_info);
    std::string opened = Editor_Text(), opened_file = Editor_File();
    Editor_SetText(file.level);
    _ed.info = kept_info;
    std::string kept = Editor_Text(), kept_file = Editor_File();
    Editor_SetText(opened);
    _ed.info = opened_info;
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
        _ed.status = "The kept changes are thrown away.";
    }
    if (answer != 'r') return;
    _ed.undo.push_back(opened);
    Editor_SetText(kept);
    _ed.info = kept_info;
    if (file.has_proof && Proof_Verify(file, &why)) {
        _ed.proof = file.steps;
        _ed.proof_level = Editor_Text();
    }
    _ed.status = "Restored the kept changes: Ctrl+S saves them.";
}

void Editor_Save() {
    if (!Editor_Write()) return;
    Editor_Warn();
    _ed.status = "Saved " + _ed.path + (Editor_Proven() ? ", with its proof." : ", not proven.");
    _ed.status += Editor_WarningsNote();
}

// Opens the file, or a new room when there is none. 0 with a line when it cannot be a level.
int Editor_Open(const std::string& path) {
    _ed.path = path;
    _ed.undo.clear();
    _ed.redo.clear();
    _ed.proof.clear();
    _ed.proof_level.clear();
    _ed.on_disk.clear();
    _ed.file_there = Editor_FileBytes(path, &_ed.file_bytes);
    memset(&_ed.info, 0, sizeof(_ed.info));
    _ed.typing = 0;
    _ed.sel = 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        Editor_NewRoom();
        _ed.status = "A new room. Paint with the mouse; Return plays it.";
    } else {
        ProofFile file;
        std::string why;
        if (!Proof_Load(path.c_str(), &file, &why)) {
            Log_Printf("Editor_Open: %s\n", why.c_str());
            return 0;
        }
        Editor_SetText(file.level);
        GameMap_ReadInfoFile(path.c_str(), &_ed.info);
        _ed.on_disk = Editor_File();
        if (file.has_proof && Proof_Verify(file, &why)) {
            _ed.proof = file.steps;
            _ed.proof_level = Editor_Text();
            _ed.status = "Proven: its proof " + why + ".";
        } else {
            _ed.status = "Not proven: " + (file.has_proof ? "its proof fails: " + why : why) + ".";
        }
    }
    _ed.zoomed = _ed.has_sel = _ed.dragging = _ed.moving = _ed.help = 0;
    _ed.tool = EditorTool_Pen;
    Editor_ResetView();
    _ed.warnings_stale = 1;
    return 1;
}

// Ctrl+L: a proven level as a link for the browser page, which checks the proof before it plays.
void Editor_Link() {
    if (!Editor_Proven()) {
        _ed.status = "Only a proven level makes a link: test-play it to the exit.";
        return;
    }
    std::string fragment = Proof_LinkFragment(Proof_Format(Editor_File(), _ed.proof, PROOF_SEED));
    _ed.status = Platform_ShareLink(fragment.c_str()) ? "Link copied." : "The link's #play= part is printed.";
    _ed.status += Editor_WarningsNote();
}
