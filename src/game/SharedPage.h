// SharedPage: the third page of the level list, "Shared": the levels of the level server named by
// the setting levels_server (SharedLevels), each with its title, author, size, clears out of plays
// and verified best time. Space plays one alone; a win is sent back as a run, and the line at the
// foot says what the server made of it. O changes the order (newest, most played, most cleared). With
// no server set the page is not there; a server that cannot be reached is one line on it, and
// nothing else changes. Its hooks run inside the level list's frame loop. Main thread only.
#ifndef SHAREDPAGE_H
#define SHAREDPAGE_H

// Whether the page is there at all: a server address is set.
int SharedPage_Available();
// Shows the page: asks the server for its list.
void SharedPage_Open();
// 0 when a level was fetched and waits to be played by SharedPage_Act, outside the frame loop.
int SharedPage_Proc();
void SharedPage_Draw();
// Plays the level fetched, then sends a won run; 1 when it played one.
int SharedPage_Act();

// For the tests: the rows listed, and the line at the foot.
int SharedPage_Count();
const char* SharedPage_Status();

#endif
