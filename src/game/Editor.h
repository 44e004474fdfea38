// Editor: the level editor inside the game. It shows a level file with the game's own pictures, fully
// lit, on the 32-pixel grid, with a palette of every kind of cell; the mouse paints (left: the chosen
// cell, right: plain floor), typing a cell's character chooses it, Ctrl+Z / Ctrl+Y undo and redo,
// Ctrl+arrows grow and shrink the room, Ctrl+S writes the file in the level format. Return or F5
// test-plays the room in the real game screen; a run that reaches the exit becomes the level's
// proof, written into the file with it. It warns of what verify-levels would fail, and never leaves
// with unsaved changes without asking.
#ifndef EDITOR_H
#define EDITOR_H

#include <string>

// Edits the level file at `path` (a new 20 x 15 room with walls round when there is none) in the
// open window until the player leaves, then returns to the caller (the shell for --edit, the list
// of the player's own levels). Returns 0, or 1 with a line when the file cannot be a level.
int Editor_Run(const std::string& path);
// The same for a new level of My levels: `path` is the first free name in its folder, offered
// when it is first saved, and the player may type another.
int Editor_RunNew(const std::string& path);

// ---- the room being edited, for the tests ----
// The level's text as Ctrl+S writes it, without the proof.
std::string Editor_Text();
// Replaces the room by a level's text (its header and rows); 0 when it is not one.
int Editor_SetText(const std::string& text);
// Opens a level file (or a new room) as Editor_Run does, without running the screen; 0 when the
// file cannot be a level.
int Editor_Load(const std::string& path);
// One change as the mouse and keys make it, on cells (i, j): "box i0 j0 i1 j1", "filledbox ...",
// "line ...", "fill i j" with the cell in hand; "take C" takes cell C in hand as typing C does;
// "select i0 j0 i1 j1", then "copy", "cut", "paste i j", "move di dj", "flipacross", "flipdown",
// "turn", "turnback", "delete"; "undo", "redo", "save" (Ctrl+S's file). 0 when it is no command.
int Editor_Command(const std::string& command);

#endif
