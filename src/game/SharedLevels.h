// SharedLevels: the game's client of the level server (server/, docs/server.md) at the address of
// the setting levels_server: the list of shared levels, a level's file, a won run sent back, a level
// of the player's own published or taken down. Each request runs beside the frames (Http): start
// one, then poll it once a frame; its answer is kept here for the screen that asked. The secret
// token of every level the player published is kept in published.txt beside game.save, one line
// "<id> <token> <file name>". Main thread only.
#ifndef SHAREDLEVELS_H
#define SHAREDLEVELS_H

#include <cstdint>
#include <string>
#include <vector>

// One listed level, as the server's text answer gives it.
struct SharedLevel {
    long id = 0;
    std::string title, author;
    int width = 0, height = 0;
    long proof_steps = 0, plays = 0, clears = 0;
    long best_steps = -1;  // -1 until a run wins
};

enum SharedState { Shared_Idle, Shared_Busy, Shared_Done, Shared_Failed };

// The server's address from the settings (in the browser, else the page's own server when it offers
// the API), without a trailing "/"; empty when there is none.
std::string SharedLevels_Server();

// ---- requests: one at a time; a new one drops the one running ----
void SharedLevels_List(const char* sort, long offset, int limit);
void SharedLevels_Fetch(long id);
void SharedLevels_SendRun(long id, const std::vector<uint8_t>& steps);
// The level file `text` of levels/`name`: on success its id and token are kept in published.txt.
void SharedLevels_Publish(const std::string& name, const std::string& text);
void SharedLevels_TakeDown(long id);
// Moves the request on (call once a frame); the state of the last one.
SharedState SharedLevels_Poll();
void SharedLevels_Cancel();

// ---- the answers ----
// The list and its total, after SharedLevels_List.
const std::vector<SharedLevel>& SharedLevels_Levels();
long SharedLevels_Total();
// The level file, after SharedLevels_Fetch.
const std::string& SharedLevels_File();
// One line for the player: what the server answered ("Published as level 12.", its own sentence
// for a refusal) or why it could not be reached.
const std::string& SharedLevels_Message();

// ---- what the player published ----
// The id a file of levels/ was published as, or 0.
long SharedLevels_PublishedId(const std::string& name);

// ---- the server's text answers, for the tests ----
int SharedLevels_ParseList(const std::string& text, std::vector<SharedLevel>* out, long* total);
// The value of a "key value" line, or "" when there is none.
std::string SharedLevels_Value(const std::string& text, const char* key);

#endif
