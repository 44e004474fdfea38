// The level editor's own header, shared by its files and by no one else: the screen's layout, the
// cells and tools of the palette, the editor's whole state in one record, and the functions one of
// its files calls in another. Editor.cpp keeps the room, EditorFile.cpp the file, EditorInput.cpp
// the keys and the mouse, EditorDraw.cpp the screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EditorShapes.h"
#include "EditorWarnings.h"
#include "GameMap.h"

// Where things are on the 640 x 480 screen: a line along the top, the room under it on the left,
// the palette of cells and tools on the right, three lines along the bottom. Nothing overlaps the
// room's area: a room larger than it scrolls (and Z shows all of it at a smaller scale).
constexpr int EDITOR_SCREEN_W = 640, EDITOR_SCREEN_H = 480;
constexpr int EDITOR_MAP_Y = 16, EDITOR_MAP_W = 480, EDITOR_MAP_H = 416;
constexpr int EDITOR_PAL_X = 480, EDITOR_PAL_Y = 34, EDITOR_PAL_ROW = 14;
constexpr int EDITOR_TOOLS_Y = 378;  // the tools, two columns under the cells
constexpr int EDITOR_BOTTOM_Y = EDITOR_MAP_Y + EDITOR_MAP_H, EDITOR_LINE = 14;
constexpr int EDITOR_CHARS = (EDITOR_SCREEN_W - 8) / 8;  // a line's characters, from x = 4
constexpr int EDITOR_CELL = GAMEMAP_CELL;
constexpr int EDITOR_EDGE = 12;  // a drag this near the room's edge scrolls it
constexpr int EDITOR_MAX_UNDO = 200;
constexpr int EDITOR_NEW_W = 20, EDITOR_NEW_H = 15;

struct EditorCell {
    char kind, param;
    const char* name;
};

// Every cell the level format knows, in the palette's order (in Editor.cpp, where the catalogue's
// collector finds its names; a cell more needs EDITOR_NCELLS raised).
constexpr int EDITOR_NCELLS = 24;
extern const EditorCell EDITOR_CELLS[EDITOR_NCELLS];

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
struct EditorToolName {
    char key;
    const char* name;
};
extern const EditorToolName EDITOR_TOOLS[EditorTool_Count];  // in Editor.cpp, as the cells

enum EditorAction { EditorAction_None, EditorAction_Play, EditorAction_Leave };

// Everything the editor keeps between two frames, in one record.
struct EditorState {
    // The room: w x h cells, each row 2 w characters of the level format.
    int w = 0, h = 0;
    std::vector<std::string> rows;
    std::string path;
    GameMapInfo info = {};  // the title and the author
    std::string on_disk;    // Editor_File() as the file holds it ("" when there is no file)
    // The proof: the keys of a run that won the room as `proof_level` holds it.
    std::vector<uint8_t> proof;
    std::string proof_level;
    std::vector<std::string> undo, redo;
    std::string stroke_from;    // the room before the stroke being painted
    int painting = 0;           // the mouse button of that stroke
    int pen_i = -1, pen_j = 0;  // the stroke's last cell: a quick drag paints the cells between
    int sel = 0;
    int view_x = 0, view_y = 0;  // the room's pixel at the map's top-left
    int mouse_x = -1, mouse_y = -1;
    std::string status;
    std::vector<EditorWarning> warnings;
    int warnings_stale = 1;
    int warn_shown = -1;             // the warning [w] framed on the room
    int help = 0;                    // F1's overlay is up
    int zoomed = 0, zoom_cell = 16;  // Z: the whole room, cells of this many pixels
    EditorAction action = EditorAction_None;
    int ask_answer = 0;  // the key that answered the question on screen
    // The file's bytes as last read or written, to tell that another editor changed it since.
    std::string file_bytes;
    int file_there = 0;
    // Ctrl+T: the title (1) or the author (2) being typed, the text so far and what it was.
    int typing = 0;
    std::string typed[2];
    // Shapes and selections: the tool in hand, a drag under way, the selection and the copied block.
    EditorTool tool = EditorTool_Pen;
    int dragging = 0;  // the mouse button of a shape or selection being dragged
    int drag_i = 0, drag_j = 0, drag_to_i = 0, drag_to_j = 0;
    int moving = 0;  // the selection being dragged to a new place
    int has_sel = 0;
    EditorArea selection = {0, 0, 0, 0};
    EditorBlock clipboard;
    // Built rooms are checked on saving only past EDITOR_LIVE_CELLS: their warnings lack those checks.
    int built_unchecked = 0;
    // A question over the editor: the first of `ask_keys` pressed answers it (0 for Escape or a quit).
    const char* ask_lines[3] = {nullptr, nullptr, nullptr};
    const char* ask_keys = "";
    int in_editor = 0;  // the editor's own frame loop runs (a question may come from its keys)
    // A new level of My levels is named as it is first saved: `name_folder` holds it, "" once named.
    std::string name_folder, name_typed;
    int name_answer = 0;  // 1 kept, -1 left
};
extern EditorState _ed;

// the room (Editor.cpp)
std::string Editor_File();
void Editor_NewRoom();
char Editor_Kind(int i, int j);
int Editor_Count(char kind, char param);
void Editor_Changed(const std::string& before);
void Editor_Paint(int i, int j, const EditorCell& c);
void Editor_UndoRedo(std::vector<std::string>* from, std::vector<std::string>* to, const char* what);
void Editor_Resize(int dx, int dy);
void Editor_Warn(int built = 0);  // 1: the built room is checked too, however large
void Editor_NextWarning();
int Editor_CellSize();
int Editor_CellOf(int mx, int my, int clamp, int* i, int* j);
int Editor_CellAt(int mx, int my, int* i, int* j);
void Editor_ResetView();
void Editor_Zoom();
const EditorCell& Editor_InHand(int button);
void Editor_PaintAll(const std::vector<EditorCellPos>& cells, const EditorCell& c);
void Editor_Select(const EditorArea& a);
void Editor_Copy(int cut);
void Editor_Paste(int i, int j);
void Editor_Transform(char how, int di, int dj);
void Editor_Delete();
void Editor_Shape(EditorTool tool, int ia, int ja, int ib, int jb, int button);
void Editor_BeginTyping();
void Editor_TypeKey(const SDL_KeyboardEvent& key);

// the file (EditorFile.cpp)
int Editor_Proven();
int Editor_Ask(const char* line0, const char* line1, const char* line2, const char* keys);
int Editor_Write();
void Editor_KeepRecovery();
void Editor_OfferRecovery();
void Editor_Save();
int Editor_Open(const std::string& path);
void Editor_Link();

// the keys and the mouse (EditorInput.cpp)
void Editor_Typed(unsigned c);
void Editor_Scroll(int dx, int dy);
void Editor_Event(const SDL_Event* ev);
int Editor_Proc();

// the screen (EditorDraw.cpp)
void Editor_Print(const std::string& text, int x, int y, float r, float g, float b);
void Editor_Draw();
