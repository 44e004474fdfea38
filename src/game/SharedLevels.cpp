/*
 * Talks to the level server over HTTP and keeps what it answered until the screen reads it. The
 * request functions build a path and body and pass them to SharedLevels_Start, which drops a
 * running request, notes the kind of the new one and goes busy. SharedLevels_Poll then waits for
 * the ticket and hands the result to SharedLevels_Answer, where the kind decides what is stored.
 * One set of static variables serves every request, so one started early replaces the one before.
 * Tokens of published levels are not cached: published.txt is read again when they are needed and
 * rewritten whole.
 */
#include "SharedLevels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Http.h"
#include "Lang.h"
#include "Log.h"
#include "Platform.h"
#include "Replay.h"
#include "SafeFile.h"
#include "Settings.h"

static constexpr const char* SHARED_TOKENS = "published.txt";

enum SharedKind {
    SharedKind_List,
    SharedKind_Fetch,
    SharedKind_Run,
    SharedKind_Publish,
    SharedKind_TakeDown
};

// The request under way and the answers kept for the screen.
static int _ticket = 0;
static SharedKind _kind = SharedKind_List;
static SharedState _state = Shared_Idle;
// Set before SharedLevels_Start, since the answer arrives in a later poll; the take-down answer
// uses it to find the token to drop.
static long _request_id = 0;
static std::string _publish_name;
static std::vector<SharedLevel> _levels;
static long _total = 0;
static std::string _file, _message;

std::string SharedLevels_Server() {
    std::string url = Settings_Text("levels_server");
    // The page's own server counts only when the setting is empty. Both may be empty, and
    // SharedLevels_Start then fails without sending.
    if (url.empty()) url = Http_PageServer();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// ---- the server's text answers ----

std::string SharedLevels_Value(const std::string& text, const char* key) {
    size_t n = strlen(key);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // The line must be longer than the key and have a space right after it, so "id" does not
        // match "idx 3" and text[at + n] stays inside the line. For "id 12", n is 2 and the value
        // is the 2 characters from position 3. The first matching line wins.
        if (end - at > n && text.compare(at, n, key) == 0 && text[at + n] == ' ')
            return text.substr(at + n + 1, end - at - n - 1);
        at = end + 1;
    }
    return "";
}

// A whole number of the answer, or `bad` when the field is "-" or not a number.
static long SharedLevels_Number(const std::string& field, long bad) {
    char* end = nullptr;
    long v = strtol(field.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" and "-" leave *end nonzero and
    // give `bad`. An empty field leaves *end at zero and needs its own test.
    return field.empty() || *end ? bad : v;
}

// Returns 0 when the total is missing or negative, or when a level line is malformed; `out` may
// then hold the rows read before the bad one.
int SharedLevels_ParseList(const std::string& text, std::vector<SharedLevel>* out, long* total) {
    out->clear();
    *total = SharedLevels_Number(SharedLevels_Value(text, "total"), -1);
    if (*total < 0) return 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 6, "level\t") != 0) continue;
        std::vector<std::string> f;
        // Splits at tabs from position 6, just past "level\t". Empty fields are kept, so a blank
        // author does not shift the numbers after it.
        for (size_t from = 6;;) {
            size_t tab = line.find('\t', from);
            f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // id, title, author, width, height, proof_steps, plays, clears, best_steps, created
        if (f.size() < 10) return 0;
        // The tenth field, created, must be present but is not stored; further fields are ignored.
        SharedLevel level;
        level.id = SharedLevels_Number(f[0], 0);
        level.title = f[1];
        level.author = f[2];
        level.width = static_cast<int>(SharedLevels_Number(f[3], 0));
        level.height = static_cast<int>(SharedLevels_Number(f[4], 0));
        level.proof_steps = SharedLevels_Number(f[5], 0);
        level.plays = SharedLevels_Number(f[6], 0);
        level.clears = SharedLevels_Number(f[7], 0);
        level.best_steps = SharedLevels_Number(f[8], -1);
        // An unreadable id became 0 above and rejects the whole list, while the other numbers just
        // fall back to 0 or -1.
        if (level.id <= 0) return 0;
        out->push_back(level);
    }
    return 1;
}

// ---- the tokens of what the player published ----

struct SharedToken {
    long id;
    std::string token, name;
};

static std::vector<SharedToken> SharedLevels_Tokens() {
    std::vector<SharedToken> tokens;
    size_t size = 0;
    unsigned char* buf = SafeFile_ReadAll(SHARED_TOKENS, 1 << 20, &size, nullptr, nullptr, 0);
    if (!buf) return tokens;
    std::string text(reinterpret_cast<char*>(buf), size);
    free(buf);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // The first two spaces part the line, so a file name may hold spaces but a token may not:
        // "12 abc my level" has a = 2 and b = 6, giving id 12, token "abc" and name "my level".
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (line.empty() || line[0] == '#' || b == std::string::npos) continue;
        long id = SharedLevels_Number(line.substr(0, a), 0);
        if (id > 0) tokens.push_back({id, line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return tokens;
}

// Writes the header and the given tokens over the old file, so a caller must pass the full list,
// not just the new entry.
static void SharedLevels_SaveTokens(const std::vector<SharedToken>& tokens) {
    std::string text =
        "# The levels published from levels/: <id> <secret token> <file name>. The token\n"
        "# takes the level down from the server; keep it to yourself.\n";
    for (const SharedToken& t : tokens) text += std::to_string(t.id) + " " + t.token + " " + t.name + "\n";
    if (!SafeFile_Replace(SHARED_TOKENS, text.data(), text.size())) {
        Log_Printf("SharedLevels_SaveTokens: Cannot write %s; the level's token is lost.\n", SHARED_TOKENS);
        return;
    }
    Platform_Saved(SHARED_TOKENS);  // the browser keeps it in IndexedDB
}

long SharedLevels_PublishedId(const std::string& name) {
    for (const SharedToken& t : SharedLevels_Tokens()) {
        if (t.name == name) return t.id;
    }
    return 0;
}

// ---- requests ----

static void SharedLevels_Start(SharedKind kind, const char* method, const std::string& path,
                               const std::string& body, const char* type, const std::string& token) {
    // Comes first because it sets the state to idle and cancels by the old ticket; both are
    // overwritten below.
    SharedLevels_Cancel();
    _kind = kind;
    std::string server = SharedLevels_Server();
    // A ticket of 0 means no request is running. The state is then failed at once, and
    // SharedLevels_Poll returns it without asking Http.
    _ticket = server.empty() ? 0 : Http_Start(method, server + path, body, type, token);
    _state = _ticket ? Shared_Busy : Shared_Failed;
    _message = _ticket ? "" : Lang_Text("The level server cannot be reached.");
}

void SharedLevels_List(const char* sort, long offset, int limit) {
    char path[128];
    // `sort` goes into the query unescaped, so it must be a plain word.
    snprintf(path, sizeof(path), "/api/levels?sort=%s&offset=%ld&limit=%d", sort, offset, limit);
    SharedLevels_Start(SharedKind_List, "GET", path, "", nullptr, "");
}

void SharedLevels_Fetch(long id) {
    _request_id = id;
    SharedLevels_Start(SharedKind_Fetch, "GET", "/api/levels/" + std::to_string(id), "", nullptr, "");
}

void SharedLevels_SendRun(long id, const std::vector<uint8_t>& steps) {
    std::string replay = Replay_Format(steps, ""), json = "{\"won\": true, \"replay\": \"";
    // A JSON string may not hold raw control characters: newlines, quotes and backslashes are
    // escaped, and other bytes outside printable ASCII are dropped.
    for (char c : replay) {
        if (c == '\n')
            json += "\\n";
        else if (c == '"' || c == '\\')
            json += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) >= 32 && c < 127)
            json += c;
    }
    json += "\"}";
    _request_id = id;
    SharedLevels_Start(SharedKind_Run, "POST", "/api/levels/" + std::to_string(id) + "/runs", json,
                       "application/json", "");
}

void SharedLevels_Publish(const std::string& name, const std::string& text) {
    _publish_name = name;
    SharedLevels_Start(SharedKind_Publish, "POST", "/api/levels", text, "text/plain", "");
}

void SharedLevels_TakeDown(long id) {
    std::string token;
    for (const SharedToken& t : SharedLevels_Tokens()) {
        if (t.id == id) token = t.token;
    }
    _request_id = id;
    if (token.empty()) {
        // Cancelling sets the state to idle, so the failure has to be recorded after it.
        SharedLevels_Cancel();
        _state = Shared_Failed;
        _message = Lang_Text("This game holds no token for that level.");
        return;
    }
    SharedLevels_Start(SharedKind_TakeDown, "DELETE", "/api/levels/" + std::to_string(id), "", nullptr,
                       token);
}

// What a finished request answered, kept for the screen.
static void SharedLevels_Answer(const HttpResult& r) {
    std::string error = SharedLevels_Value(r.body, "error");
    int ok = r.status >= 200 && r.status < 300;
    _state = ok ? Shared_Done : Shared_Failed;
    // Status 0 means that no HTTP answer came, so the transport's own error is shown.
    if (!r.status) {
        _message = Lang_Format("The level server cannot be reached (%s).", r.error.c_str());
        return;
    }
    // The server's own sentence goes first; without one, a 404 reads "The level server answered
    // 404."
    _message = !error.empty() ? error
               : ok           ? ""
                              : Lang_Format("The level server answered %d.", static_cast<int>(r.status));
    if (!ok) return;
    // A list that cannot be parsed turns a successful status into a failure.
    if (_kind == SharedKind_List && !SharedLevels_ParseList(r.body, &_levels, &_total)) {
        _state = Shared_Failed;
        _message = Lang_Text("The level server's list could not be read.");
    }
    if (_kind == SharedKind_Fetch) _file = r.body;
    if (_kind == SharedKind_Run)
        _message =
            Lang_Format("Run sent: cleared in %s of %s plays.", SharedLevels_Value(r.body, "clears").c_str(),
                        SharedLevels_Value(r.body, "plays").c_str());
    if (_kind == SharedKind_TakeDown) {
        // Reached only after a 2xx answer, so a refused take-down keeps its token for another try.
        std::vector<SharedToken> tokens = SharedLevels_Tokens(), kept;
        for (const SharedToken& t : tokens) {
            if (t.id != _request_id) kept.push_back(t);
        }
        SharedLevels_SaveTokens(kept);
        _message = Lang_Text("Taken down from the level server.");
    }
    if (_kind == SharedKind_Publish) {
        long id = SharedLevels_Number(SharedLevels_Value(r.body, "id"), 0);
        std::string token = SharedLevels_Value(r.body, "token");
        _message = Lang_Format("Published as level %ld.", static_cast<long>(id));
        // Without a token there is nothing to take the level down with, so published.txt is left
        // as it is.
        if (token.empty()) {
            _message = Lang_Format("Already shared, as level %ld.", static_cast<long>(id));
            return;
        }
        std::vector<SharedToken> tokens = SharedLevels_Tokens();
        tokens.push_back({id, token, _publish_name});
        SharedLevels_SaveTokens(tokens);
    }
}

SharedState SharedLevels_Poll() {
    if (_state != Shared_Busy) return _state;
    HttpResult r;
    if (Http_Poll(_ticket, &r) == 0) return _state;
    // The ticket is finished, so it is cleared to keep a later cancel from using it. The done or
    // failed state is returned again until a new request or a cancel.
    _ticket = 0;
    SharedLevels_Answer(r);
    return _state;
}

// The levels, file and message of earlier answers stay readable.
void SharedLevels_Cancel() {
    if (_ticket) Http_Cancel(_ticket);
    _ticket = 0;
    _state = Shared_Idle;
}

// Refers to the live vector, which the next list answer clears and refills: do not hold on to its
// elements across a poll.
const std::vector<SharedLevel>& SharedLevels_Levels() { return _levels; }
long SharedLevels_Total() { return _total; }
const std::string& SharedLevels_File() { return _file; }
const std::string& SharedLevels_Message() { return _message; }
