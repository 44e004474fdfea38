/*
 * Runs the page that lists the server's levels, as a small state machine over one request at a
 * time. SharedPage_Proc polls while a phase is under way, and SharedPage_Answered turns the result
 * into a status line, a reload or a level to play. A fetched level sets _play, which makes
 * SharedPage_Proc return 0 so that SharedPage_Act can play it outside the frame loop. A proven win
 * is then sent, and its answer reloads the list with the new figures.
 */
#include "SharedPage.h"

#include <cstdio>
#include <string>

#include "Draw.h"
#include "Hint.h"
#include "Input.h"
#include "Lang.h"
#include "Proof.h"
#include "Records.h"
#include "SharedLevels.h"
#include "Solo.h"
#include "Text.h"

// Rows are 16 pixels apart, so the twentieth is drawn at 64 + 16 * 19 = 368, above the status line
// at 432.
static constexpr int SHAREDPAGE_ROWS = 20;
static constexpr int SHAREDPAGE_TOP = 64;
static constexpr int SHAREDPAGE_LIMIT = 100;  // the server's largest page: the list asks for one
// The words the server is asked with. _sort indexes this array and the names below, so both keep
// the same order and length, and the % 3 in SharedPage_Proc must match.
static const char* const SHAREDPAGE_SORTS[] = {"new", "plays", "clears"};
static const char* const SHAREDPAGE_SORT_NAMES[] = {LANG_N("newest"), LANG_N("most played"),
                                                    LANG_N("most cleared")};

// What the page waits for from the server; the answers themselves are SharedLevels'.
enum SharedPhase { SharedPhase_Idle, SharedPhase_Listing, SharedPhase_Fetching, SharedPhase_Sending };

static SharedPhase _phase = SharedPhase_Idle;
// _first is the top row on screen; SharedPage_Proc keeps _selected within the SHAREDPAGE_ROWS rows
// from it.
static int _selected = 0, _first = 0, _sort = 0;
static int _play = 0;          // a level was fetched: SharedPage_Act plays it
static long _playing = 0;      // the id of the level fetched or played
static std::string _status;    // the line at the foot
static std::string _run_note;  // what the server said of the last run, kept while the list reloads

int SharedPage_Available() { return !SharedLevels_Server().empty(); }

static void SharedPage_List() {
    _phase = SharedPhase_Listing;
    SharedLevels_List(SHAREDPAGE_SORTS[_sort], 0, SHAREDPAGE_LIMIT);
}

void SharedPage_Open() {
    _selected = _first = 0;
    _play = 0;
    _run_note.clear();
    SharedPage_List();
}

int SharedPage_Count() {
    // The old list stays in SharedLevels during a reload; counting it as 0 keeps its rows from
    // being drawn or chosen.
    return _phase == SharedPhase_Listing ? 0 : static_cast<int>(SharedLevels_Levels().size());
}
const char* SharedPage_Status() { return _status.c_str(); }

// The server's answer to what the page asked, once it is in.
static void SharedPage_Answered(SharedState state) {
    SharedPhase phase = _phase;
    // Cleared before the answer is handled, because SharedPage_List below sets the phase again;
    // clearing it afterwards would leave the reload unpolled.
    _phase = SharedPhase_Idle;
    if (state == Shared_Failed) {
        _status = SharedLevels_Message();
        return;
    }
    if (phase == SharedPhase_Fetching) {
        _play = 1;
        return;
    }
    if (phase == SharedPhase_Sending) {
        // Copied now, as the reload starts a new request and that resets the message.
        _run_note = SharedLevels_Message();
        SharedPage_List();  // the new figures
        return;
    }
    int n = static_cast<int>(SharedLevels_Levels().size());
    // The new list may be shorter: with row 7 selected and 5 levels left, the selection moves to
    // 4, and an empty list gives 0.
    if (_selected >= n) _selected = n > 0 ? n - 1 : 0;
    char line[96];
    const char* sort = Lang_Text(SHAREDPAGE_SORT_NAMES[_sort]);
    if (SharedLevels_Total() == 1)
        snprintf(line, sizeof(line), Lang_Text("%ld level shared, %s first."), SharedLevels_Total(), sort);
    else
        snprintf(line, sizeof(line), Lang_Text("%ld levels shared, %s first."), SharedLevels_Total(), sort);
    // The note on the last run stands in for the count until the page is opened again or the order
    // changes.
    _status = _run_note.empty() ? line : _run_note;
}

int SharedPage_Proc() {
    if (_phase != SharedPhase_Idle) {
        SharedState state = SharedLevels_Poll();
        if (state == Shared_Busy) {
            _status = _phase == SharedPhase_Listing    ? Lang_Text("Asking the level server...")
                      : _phase == SharedPhase_Fetching ? Lang_Text("Fetching the level...")
                                                       : Lang_Text("Sending the run...");
        } else {
            SharedPage_Answered(state);
        }
        if (_play) return 0;
    }
    // Taken after the poll, so a list that has just arrived can be used in the same frame.
    int n = SharedPage_Count();
    if (Input_GetMenuKey(InputKey_Up) == InputKey_Pressed && _selected > 0) _selected--;
    if (Input_GetMenuKey(InputKey_Down) == InputKey_Pressed && _selected < n - 1) _selected++;
    if (_selected < _first) _first = _selected;
    // Scrolls just far enough: with _first at 0, moving to row 20 makes it 1.
    if (_selected >= _first + SHAREDPAGE_ROWS) _first = _selected - SHAREDPAGE_ROWS + 1;
    // Waits for an idle page, since a new request would drop the one running, such as a run being
    // sent.
    if (Input_SymPressed(SDLK_o) && _phase == SharedPhase_Idle) {
        _sort = (_sort + 1) % 3;
        _run_note.clear();
        SharedPage_List();
    }
    int chosen = Input_GetMenuKey(InputKey_Jump) == InputKey_Pressed ||
                 Input_GetMenuKey(InputKey_Continue) == InputKey_Pressed;
    if (chosen && n > 0 && _phase == SharedPhase_Idle) {
        _playing = SharedLevels_Levels()[_selected].id;
        _phase = SharedPhase_Fetching;
        SharedLevels_Fetch(_playing);
    }
    return 1;
}

void SharedPage_Draw() {
    Draw_Clean(0, 0, 0);
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    const char* title = Lang_Text("Shared");
    Draw_DrawText(font, title, (_width - Text_Width(title)) / 2, 24);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    std::string from = Text_First(Lang_Format("(proven by %s)", SharedLevels_Server().c_str()).c_str(), 78);
    // Centred on x = 320 with 8-pixel characters, half the width being 4 per character: 40 of them
    // start at 160.
    Draw_DrawText(font, from.c_str(), 320 - 4 * Draw_TextLength(from.c_str()), 36);
    char line[128];
    // The column widths repeat those of the row format below and must change with them; the two
    // leading spaces stand over the ">" marker and the space after it.
    snprintf(line, sizeof(line), "  %s %s %7s %9s %8s", Text_Fit(Lang_Text("Title"), 30).c_str(),
             Text_Fit(Lang_Text("Author"), 16).c_str(), Lang_Text("Size"), Lang_Text("Cleared"),
             Lang_Text("Best"));
    Draw_DrawText(font, line, 8, SHAREDPAGE_TOP - 16);
    const std::vector<SharedLevel>& levels = SharedLevels_Levels();
    for (int row = 0; row < SHAREDPAGE_ROWS && _first + row < SharedPage_Count(); row++) {
        const SharedLevel& l = levels[_first + row];
        int sel = _first + row == _selected;
        char size[16], cleared[24], best[32] = "-";
        snprintf(size, sizeof(size), "%dx%d", l.width, l.height);
        snprintf(cleared, sizeof(cleared), "%ld/%ld", l.clears, l.plays);
        // A level nobody has won has -1 here and keeps the "-".
        if (l.best_steps > 0) Records_FormatTime(l.best_steps, best, sizeof(best));
        std::string name = l.title.empty() ? Lang_Format("level %ld", static_cast<long>(l.id)) : l.title;
        snprintf(line, sizeof(line), "%s %s %s %7s %9s %8s", sel ? ">" : " ",
                 Text_Fit(name.c_str(), 30).c_str(), Text_Fit(l.author.c_str(), 16).c_str(), size, cleared,
                 best);
        if (sel) {
            Draw_SetColor(1.0f, 1.0f, 0.0f, 1.0f);
        } else {
            Draw_SetColor(0.6f, 1.0f, 0.6f, 1.0f);
        }
        Draw_DrawText(font, line, 8, SHAREDPAGE_TOP + 16 * row);
    }
    Draw_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    Draw_DrawText(font, Text_First(_status.c_str(), 78).c_str(), 8, 432);
    Draw_SetColor(0.6f, 0.6f, 0.6f, 1.0f);
    const char* keys = Lang_Text("[Space] play  [O] order  [Left] my levels  [Esc] back");
    Draw_DrawText(font, keys, Hint_FitX(keys, 104, 640), 448);
}

int SharedPage_Act() {
    if (!_play) return 0;
    // Cleared before playing, so the page's next frames go on instead of ending the loop again.
    _play = 0;
    ProofFile file;
    std::string why;
    SoloResult result;
    std::string name = Lang_Format("shared level %ld", static_cast<long>(_playing));
    // Fetching a level leaves the list untouched, so its title can still be looked up by id; an
    // untitled level keeps the numbered name.
    for (const SharedLevel& l : SharedLevels_Levels()) {
        if (l.id == _playing && !l.title.empty()) name = l.title;  // the name band shows it
    }
    if (!Proof_Parse(SharedLevels_File(), name, &file, &why)) {
        _status = Lang_Format("The level could not be read: %s", why.c_str());
        return 1;
    }
    // Starts at save point 1, as Solo_Play accepts a run as proven only from there.
    Solo_Play(file.level, name.c_str(), 1, &result);  // the game's own level is put back after it
    // Proven means that the recorded keys won again when replayed here, so just such runs are
    // sent. The phase makes SharedPage_Proc poll for the answer.
    if (result.proven) {
        _phase = SharedPhase_Sending;
        SharedLevels_SendRun(_playing, result.proof);
    } else if (result.won) {
        // A run that was not won leaves the status line as it was.
        _status = Lang_Format("Won, but the run was not sent: %s", result.why.c_str());
    }
    return 1;
}
