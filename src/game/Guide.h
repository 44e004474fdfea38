// Guide: the hints H gives before the whole solution. The first press plays the level's shipped
// proof headless from the level's start and finds where it passes through the player's state (the
// save point reached, the holes filled, the barrels left; not where the figure stands), then shows
// the proof's next goal on the room for a few seconds: a barrel and the hole or lava it goes to, a
// save point or the exit. A second press soon after rewinds the player's own play to its last moment
// whose state the proof passes through. The game screen calls these; the third press is the
// Solution's. Main thread only.
#ifndef GUIDE_H
#define GUIDE_H

// The goals a hint names.
enum GuideGoal { GuideGoal_None, GuideGoal_Hole, GuideGoal_Lava, GuideGoal_SavePoint, GuideGoal_Exit };

// Forgets the presses, the hint shown and the proof's way (a level entered, the screen opened).
void Guide_Clear();
// H was pressed while playing: which press of a run this is (1, 2, 3...). Presses a few seconds
// apart, or while something is shown, are one run.
int Guide_Press();
// One step of the game screen: what is shown fades, the run of presses ends.
void Guide_Step();

// The first press: plays the proof headless (the world is put back after it, the hooks given back
// to the world loop) and shows the next goal. 0 (and a line) when the level has no proof.
int Guide_ShowNext(void (*proc)(), void (*postproc)(), void (*draw)());
// The second press: rewinds to the last recorded step whose state is on the proof's way and says
// so. Returns the steps undone; -1 (and a line) when the level has no proof.
int Guide_RewindToWay(void (*proc)(), void (*postproc)(), void (*draw)());
// Draws the hint or the line of the rewind, over the world, while they show.
void Guide_Draw();

// ---- queries, for the tests ----
GuideGoal Guide_Goal();
// The cell of the barrel named (-1 -1 when none) and of the goal.
void Guide_BarrelCell(int* cell);
void Guide_GoalCell(int* cell);
// The line shown now, or "".
const char* Guide_Line();

#endif
