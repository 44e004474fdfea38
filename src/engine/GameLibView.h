// GameLibView: which slots the view can show, so that a frame visits those and not the whole
// registry. An index of the slots' positions, built from the world loop's kept copies at a frame
// that needs it and then followed: a slot that moves or arrives goes loose (every query returns it),
// a removed one is dropped, and slot moves (compaction, the drawing order) update its slot. It lives
// only while the copies are kept from step to step; otherwise the frame walks every slot. Main
// thread only.
#ifndef GAMELIBVIEW_H
#define GAMELIBVIEW_H

// The slots whose entities may lie in the rectangle, in increasing order, in *slots (valid until the
// next call); -1 when there is no index to ask (copies not kept): then every slot may.
int GameLibView_Slots(float xlo, float ylo, float xhi, float yhi, const int** slots);
// The same for the slots whose entity is a light, into *out (grown as needed, capacity *res), which
// the caller keeps.
int GameLibView_Lights(float xlo, float ylo, float xhi, float yhi, int** out, int* res);

// ---- for the world runtime's other files ----
// The index no longer holds: built again when next asked.
void GameLibView_Off();
// Slot `slot` was just registered; slot `slot` is removed at compaction; the copy of id `view`
// found its entity elsewhere.
void GameLibView_Registered(int slot);
void GameLibView_Drop(int slot);
void GameLibView_Loosen(int view);
long GameLibView_Bytes();

#endif
