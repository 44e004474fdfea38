#include "MyLevels.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Draw.h"
#include "DrawLoop.h"
#include "Editor.h"
#include "GameMap.h"
#include "Hint.h"
#include "Input.h"
#include "Lang.h"
#include "Log.h"
#include "Platform.h"
#include "ProgressState.h"
#include "Proof.h"
#include "RecentLevels.h"
#include "Replay.h"
#include "SharedLevels.h"
#include "Solo.h"
#include "Text.h"

static constexpr int MYLEVELS_ROWS = 20;
static constexpr int MYLEVELS_TOP = 64;
static constexpr int MYLEVELS_LARGE_TOP = 76;  // the first row at a larger text scale
static constexpr const char* MYLEVELS_DIR = RECENTLEVELS_OWN;

struct MyLevel {
    std::string name, state;
    int proven;
    int pending;  // its proof is still to be checked
    GameMapInfo info;
    std::string path;  // in levels/, or a full path for a file edited elsewhere
    int recent;        // listed under "Recent"
};

enum MyLevelsAction { MyLevels_None, MyLevels_Play, MyLevels_Edit, MyLevels_Delete, MyLevels_Make };

static std::vector<MyLevel> _levels;
static int _selected = 0, _first = 0;
static MyLevelsAction _action = MyLevels_None;
static int _asking = 0;        // the question before a delete is up
static int _first_recent = 0;  // the first of the list that is under "Recent"
// The level server (SharedLevels), when one is set: P publishes the level under the marker and T
// takes down one published from here, each after a question; the foot line shows the answer.
enum MyLevelsShare { MyLevelsShare_None, MyLevelsShare_Publish, MyLevelsShare_TakeDown };
static MyLevelsShare _share_asking = MyLevelsShare_None;
static int _sharing = 0;  // a request to the server is under way
static std::string _share_note;
// The proofs are checked a slice a step while the page is up: one file at a time, in `_run`.
static ProofRun _run;
static int _checking = -1;   // the level being checked, -1 for none
static int _world_used = 0;  // a check built its level: the game's is built again when they stop
static constexpr long MYLEVELS_SLICE_MS = 8;

static std::string MyLevels_Path(const std::string& name) { return std::string(MYLEVELS_DIR) + "/" + name; }

// The game's own level and progress as they were, after the world held others.
static void MyLevels_RestoreWorld() {
    // Builds the level afresh from its save point; with no game started there is nothing to put
    // back.
    if (game_started) GameMap_CreateLevel(game_level, game_level_point);
}

// The state a decided check leaves on the level's row.
static void MyLevels_Decided(MyLevel* l, ProofVerdict verdict, const std::string& why) {
    l->pending = 0;
    l->proven = verdict == ProofVerdict_Pass;
    l->state = l->proven                         ? Lang_Text("PROVEN")
               : verdict == ProofVerdict_Heavy   ? why
               : verdict == ProofVerdict_Stopped ? Lang_Format("not checked: %s", why.c_str())
                                                 : Lang_Format("unproven: %s", why.c_str());
    long shared = l->proven ? SharedLevels_PublishedId(l->name) : 0;
    if (shared > 0) l->state += Lang_Format(", shared as level %ld", shared);
}

// A file as listed: not a level, no proof, a verdict remembered, or a proof waiting to be checked.
static MyLevel MyLevels_Read(const std::string& name, const std::string& path, int recent) {
    ProofFile file;
    std::string why;
    MyLevel l = {name, "", 0, 0, {}, path, recent};
    ProofVerdict verdict;
    GameMap_ReadInfoFile(path.c_str(), &l.info);
    if (!Proof_Load(path.c_str(), &file, &why)) {
        l.state = Lang_Format("not a level: %s", why.c_str());
    } else if (!file.has_proof) {
        l.state = Lang_Format("unproven: %s", file.no_proof.c_str());
    } else if (Proof_Remembered(file, &verdict, &why)) {
        MyLevels_Decided(&l, verdict, why);
    } else {
        l.state = Lang_Text("its proof is waiting to be checked");
        l.pending = 1;
    }
    return l;
}

void MyLevels_StopChecks() {
    _checking = -1;
    _run = ProofRun();
    if (_world_used) MyLevels_RestoreWorld();
    _world_used = 0;
}

// One step's slice of the checks: the next waiting file begun, or the one under way played on.
static void MyLevels_CheckSlice() {
    LogRedirect was = Log_BeginRedirect(Log_Discard, nullptr);  // a bad file is said on its row
    if (_checking < 0) {
        for (int i = 0; i < MyLevels_Count() && _checking < 0; i++) {
            if (!_levels[i].pending) continue;
            ProofFile file;
            std::string why;
            _world_used = 1;
            if (!Proof_Load(_levels[i].path.c_str(), &file, &why)) {
                _levels[i] =
                    MyLevels_Read(_levels[i].name, _levels[i].path, _levels[i].recent);  // changed meanwhile
                _levels[i].pending = 0;
            } else if (Proof_Begin(&_run, file, PROOF_BUDGET)) {
                _checking = i;
            } else {
                Proof_Remember(file, _run.verdict, _run.why);
                MyLevels_Decided(&_levels[i], _run.verdict, _run.why);
            }
        }
    }
    if (_checking >= 0 && !Proof_Continue(&_run, MYLEVELS_SLICE_MS)) {
        Proof_Remember(_run.file, _run.verdict, _run.why);
        MyLevels_Decided(&_levels[_checking], _run.verdict, _run.why);
        _checking = -1;
    }
    Log_EndRedirect(was);
    if (_checking < 0 && _world_used && MyLevels_Checking() == 0) MyLevels_StopChecks();
}

int MyLevels_Checking() {
    int n = 0;
    for (const MyLevel& l : _levels) n += l.pending;
    return n;
}

void MyLevels_Scan() {
    MyLevels_StopChecks();
    _levels.clear();
    DIR* d = opendir(MYLEVELS_DIR);
    std::vector<std::string> names;
    for (struct dirent* e = d ? readdir(d) : nullptr; e && names.size() < MYLEVELS_MAX; e = readdir(d)) {
        std::string n = e->d_name;
        struct stat st;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0 && n[0] != '.' &&
            stat(MyLevels_Path(n).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(n);
    }
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) _levels.push_back(MyLevels_Read(n, MyLevels_Path(n), 0));
    _first_recent = MyLevels_Count();
    for (const std::string& p : RecentLevels_List(MYLEVELS_DIR))
        _levels.push_back(MyLevels_Read(p.substr(p.rfind('/') + 1), p, 1));
    if (_selected >= MyLevels_Count()) _selected = MyLevels_Count() - 1;
    if (_selected < 0) _selected = 0;
}

int MyLevels_Count() { return static_cast<int>(_levels.size()); }
std::string MyLevels_Name(int i) { return _levels[i].name; }
std::string MyLevels_State(int i) { return _levels[i].state; }
int MyLevels_Proven(int i) { return _levels[i].proven; }

void MyLevels_New() {
    mkdir(MYLEVELS_DIR, 0755);
    char name[64];
    struct stat st;
    for (int n = 0; n < 10000; n++) {
        snprintf(name, sizeof(name), "%s/level_%02d.txt", MYLEVELS_DIR, n);
        if (stat(name, &st) != 0) break;
    }
    Editor_RunNew(name);  // the name is asked as it is first saved
    MyLevels_RestoreWorld();
}

// Where the list looks, in full: the folder's path, left out from its start when it is long.
static std::string MyLevels_Looks() {
    std::string where = RecentLevels_FullPath(MYLEVELS_DIR) + "/";
    if (where.size() > 50) where = "..." + where.substr(where.size() - 47);
    return Lang_Format("The files in %s, then Recent", where.c_str());
}

// The rows on the screen: fewer at a larger text scale, down to the chosen level's two lines.
static int MyLevels_Rows() {
    if (Text_Scale() == 1) return MYLEVELS_ROWS;
    int rows =
        (Hint_Footer(HintLine_MinePartPlay, 5, nullptr, 0, 0) - 4 - 2 * Text_Step() - MYLEVELS_LARGE_TOP) /
        Text_Step();
    return rows < 1 ? 1 : rows;
}

// The question of P or T answered with Y: the request goes to the server.
static void MyLevels_Share(MyLevelsShare what) {
    const std::string& name = _levels[_selected].name;
    std::string text, why;
    _sharing = 1;
    _share_note = what == MyLevelsShare_Publish ? Lang_Text("Publishing...") : Lang_Text("Taking it down...");
    if (what == MyLevelsShare_TakeDown) {
        SharedLevels_TakeDown(SharedLevels_PublishedId(name));
    } else if (Replay_ReadText(_levels[_selected].path, &text, &why)) {
        SharedLevels_Publish(name, text);
    } else {
        _sharing = 0;
        _share_note = why;
    }
}

// P and T, their question and the answer from the server; 1 while they hold the page's keys.
static int MyLevels_ShareProc() {
    if (_sharing && SharedLevels_Poll() != Shared_Busy) {
        _sharing = 0;
        _share_note = SharedLevels_Message();
        MyLevels_Scan();
    }
    if (_share_asking) {
        if (Input_SymPressed(SDLK_y)) MyLevels_Share(_share_asking);
        if (Input_SymPressed(SDLK_y) || Input_SymPressed(SDLK_n)) _share_asking = MyLevelsShare_None;
        return 1;
    }
    if (SharedLevels_Server().empty() || MyLevels_Count() == 0 || _sharing) return 0;
    const MyLevel& l = _levels[_selected];
    if (Input_SymPressed(SDLK_p)) {
        _share_asking = l.proven ? MyLevelsShare_Publish : MyLevelsShare_None;
        if (!l.proven)
            _share_note =
                l.pending ? Lang_Text("Its proof is still being checked.")
                          : Lang_Text("Only a proven level can be published: win it in a test-play first.");
    }
    if (Input_SymPressed(SDLK_t)) {
        _share_asking = SharedLevels_PublishedId(l.name) > 0 ? MyLevelsShare_TakeDown : MyLevelsShare_None;
        if (!_share_asking) _share_note = Lang_Text("This level was not published from this game.");
    }
    return _share_asking != MyLevelsShare_None;
}

int MyLevels_Proc() {
    if (MyLevels_Checking()) MyLevels_CheckSlice();
    if (!_asking && MyLevels_ShareProc()) return 1;
    if (_asking) {
        if (Input_SymPressed(SDLK_y)) _action = MyLevels_Delete;
        if (Input_SymPressed(SDLK_y) || Input_SymPressed(SDLK_n)) _asking = 0;
        return _action == MyLevels_None;
    }
    int n = MyLevels_Count();
    if (Input_GetMenuKey(InputKey_Up) == InputKey_Pressed && _selected > 0) _selected--;
    if (Input_GetMenuKey(InputKey_Down) == InputKey_Pressed && _selected < n - 1) _selected++;
    if (_selected < _first) _first = _selected;
    if (_selected >= _first + MyLevels_Rows()) _first = _selected - MyLevels_Rows() + 1;
    int chosen = Input_GetMenuKey(InputKey_Jump) == InputKey_Pressed ||
                 Input_GetMenuKey(InputKey_Continue) == InputKey_Pressed;
    if (n > 0 && chosen) _action = MyLevels_Play;
    if (Input_SymPressed(SDLK_e)) _action = n > 0 ? MyLevels_Edit : MyLevels_Make;
    if (Input_SymPressed(SDLK_n)) _action = MyLevels_Make;
    if (n > 0 && Input_SymPressed(SDLK_DELETE)) _asking = 1;
    return _action == MyLevels_None;
}

// Under the list, the chosen level in full: its file, its title and its author; at a larger text
// scale wrapped onto the two lines above the keys.
static void MyLevels_DrawChosen(const MyLevel& l) {
    std::string line = l.path;
    if (line.size() > 40 && (*l.info.title || *l.info.author)) line = "..." + line.substr(line.size() - 37);
    if (*l.info.title) line += Lang_Format(": \"%s\"", l.info.title);
    if (*l.info.author) line += Lang_Format(" by %s", l.info.author);
    Draw_SetColor(0.8f, 0.8f, 0.8f, 1.0f);
    if (Text_Scale() > 1) {
        std::vector<std::string> lines = Text_Wrap(line.c_str(), Text_Columns(_width - 16));
        int top = Hint_Footer(HintLine_MinePartPlay, 5, nullptr, 0, 0) - 2 * Text_Step();
        for (size_t i = 0; i < lines.size() && i < 2; i++)
            Text_Draw(lines[i].c_str(), 8, top + Text_Step() * static_cast<int>(i));
        return;
    }
    if (Draw_TextLength(line.c_str()) > 78) line = Text_First(line.c_str(), 75) + "...";
    Draw_DrawText(font, line.c_str(), 8, 420);
}

// A row's colour: chosen, proven or not.
static void MyLevels_Colour(int sel, int proven) {
    if (sel) {
        Draw_SetColor(1.0f, 1.0f, 0.0f, 1.0f);
    } else if (proven) {
        Draw_SetColor(0.6f, 1.0f, 0.6f, 1.0f);
    } else {
        Draw_SetColor(1.0f, 0.6f, 0.5f, 1.0f);
    }
}

// At a larger text scale: the name and its state on a row each would not fit one line, so the row
// holds the name and the state is cut to what is left of it.
static void MyLevels_DrawLarge() {
    Text_Centred(Lang_Text("My levels"), _width, 8);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    std::vector<std::string> where = Text_Wrap(MyLevels_Looks().c_str(), Text_Columns(_width - 16));
    for (size_t i = 0; i < where.size() && i < 2; i++)
        Text_Centred(where[i].c_str(), _width, 28 + Text_Step() * static_cast<int>(i));
    if (_levels.empty()) Text_Centred(Hint_Line(HintLine_MineNone), _width, MYLEVELS_LARGE_TOP + 16);
    for (int row = 0; row < MyLevels_Rows() && _first + row < MyLevels_Count(); row++) {
        const MyLevel& l = _levels[_first + row];
        int sel = _first + row == _selected;
        char line[128];
        snprintf(line, sizeof(line), "%s %s %s", sel ? ">" : " ",
                 Text_Fit(*l.info.title ? l.info.title : l.name.c_str(), 16).c_str(), l.state.c_str());
        MyLevels_Colour(sel, l.proven);
        Text_Draw(Text_Cut(line, _width - 16).c_str(), 8, MYLEVELS_LARGE_TOP + Text_Step() * row);
    }
    if (!_levels.empty()) MyLevels_DrawChosen(_levels[_selected]);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    Hint_Footer(HintLine_MinePartPlay, 5, nullptr, 0, 1);
    if (!_asking) return;
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.85f);
    Draw_FillRect(8, 192, _width - 16, 88);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    std::string q = Lang_Format("Delete %s?", _levels[_selected].path.c_str());
    std::vector<std::string> ask = Text_Wrap(q.c_str(), Text_Columns(_width - 32));
    for (size_t i = 0; i < ask.size() && i < 2; i++)
        Text_Centred(ask[i].c_str(), _width, 204 + Text_Step() * static_cast<int>(i));
    Text_Centred(Hint_Line(HintLine_MineAsk), _width, 252);
}

void MyLevels_Draw() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (Text_Scale() > 1) {
        MyLevels_DrawLarge();
        return;
    }
    const char* title = Lang_Text("My levels");
    Draw_DrawText(font, title, (_width - Text_Width(title)) / 2, 24);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    std::string looks = MyLevels_Looks();
    Draw_DrawText(font, looks.c_str(), (640 - Text_Width(looks.c_str())) / 2, 40);
    if (_levels.empty()) Draw_DrawText(font, Hint_Line(HintLine_MineNone), 224, MYLEVELS_TOP + 16);
    for (int row = 0, y = MYLEVELS_TOP; row < MYLEVELS_ROWS && _first + row < MyLevels_Count();
         row++, y += 16) {
        const MyLevel& l = _levels[_first + row];
        if (_first + row == _first_recent) {  // the files edited elsewhere, under their own heading
            Draw_SetColor(0.6f, 0.6f, 0.8f, 1.0f);
            Draw_DrawText(font, Lang_Text("Recent: edited elsewhere, listed while they are there"), 8, y);
            y += 16;
        }
        int sel = _first + row == _selected;
        char line[128];
        // A level with a title is listed by it; the selected one's file is named below the list.
        snprintf(line, sizeof(line), "%s %s %s", sel ? ">" : " ",
                 Text_Fit(*l.info.title ? l.info.title : l.name.c_str(), 24).c_str(),
                 Text_Fit(l.state.c_str(), 46).c_str());
        MyLevels_Colour(sel, l.proven);
        Draw_DrawText(font, line, 8, y);
    }
    if (!_levels.empty()) MyLevels_DrawChosen(_levels[_selected]);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    if (MyLevels_Checking()) {
        char line[128];
        int at = _checking >= 0 ? static_cast<int>(100 * Proof_Progress(_run)) : 0;
        snprintf(line, sizeof(line), Lang_Text("Checking proofs: %d to go, %.24s at %d%%  %s"),
                 MyLevels_Checking(), _checking >= 0 ? _levels[_checking].name.c_str() : "", at,
                 Hint_Line(HintLine_MineChecking));
        Draw_DrawText(font, line, 64, 434);
    }
    const char* keys = Hint_Line(HintLine_MineKeys);
    Draw_DrawText(font, keys, Hint_FitX(keys, 64, 640), 448);
    if (!SharedLevels_Server().empty()) {
        const char* share = Lang_Text("[P] publish  [T] take down  [Right] shared");
        Draw_DrawText(font, share, Hint_FitX(share, 152, 640), 462);
        Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        if (!MyLevels_Checking()) Draw_DrawText(font, Text_First(_share_note.c_str(), 78).c_str(), 8, 432);
    }
    if (_share_asking) {
        Draw_SetColor(0.0f, 0.0f, 0.0f, 0.85f);
        Draw_FillRect(100, 200, 440, 60);
        Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        const char* name = _levels[_selected].name.c_str();
        std::string q = _share_asking == MyLevelsShare_Publish
                            ? Lang_Format("Publish %s to the level server?", name)
                            : Lang_Format("Take down %s from the level server?", name);
        Draw_DrawText(font, Text_First(q.c_str(), 50).c_str(), 120, 214);
        Draw_DrawText(font, Lang_Text("[Y] yes   [N] not now"), 120, 236);
    }
    if (_asking) {
        Draw_SetColor(0.0f, 0.0f, 0.0f, 0.85f);
        Draw_FillRect(100, 200, 440, 60);
        Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        std::string path = _levels[_selected].path;
        if (path.size() > 44) path = "..." + path.substr(path.size() - 41);
        Draw_DrawText(font, Lang_Format("Delete %s?", path.c_str()).c_str(), 120, 214);
        Draw_DrawText(font, Hint_Line(HintLine_MineAsk), 120, 236);
    }
}

int MyLevels_Act() {
    MyLevels_StopChecks();  // a game or the editor builds its own world
    MyLevelsAction action = _action;
    _action = MyLevels_None;
    if (action == MyLevels_None) return 0;
    if (action == MyLevels_Make) MyLevels_New();
    if (action != MyLevels_Make) {
        std::string path = _levels[_selected].path;
        if (action == MyLevels_Delete && remove(path.c_str()) != 0)
            Log_Printf("MyLevels_Act: Cannot delete %s.\n", path.c_str());
        if (action == MyLevels_Delete) Platform_Saved(path.c_str());  // the browser forgets its copy too
        if (action == MyLevels_Edit) Editor_Run(path);
        if (action == MyLevels_Play) {
            ProofFile file;
            std::string why;
            SoloResult result;
            char name[GAMEMAP_TITLE_LEN + 256];
            GameMap_PlayName(path.c_str(), &_levels[_selected].info, name, sizeof(name));
            if (Proof_Load(path.c_str(), &file, &why)) Solo_Play(file.level, name, 1, &result);
        }
    }
    MyLevels_Scan();
    return 1;
}
