// Http: requests to a web server that never hold up a frame. Http_Start queues one and returns a
// ticket at once; Http_Poll, called once a frame, moves every transfer on without waiting and says
// when a ticket's answer is in. On the desktop this is libcurl's multi interface (no thread of our
// own); in the browser, fetch. For the shared levels' client; the game's own files never go here.
// Main thread only.
#ifndef HTTP_H
#define HTTP_H

#include <string>

// What a request answered: the HTTP status (0 when none came back, with `error` saying why) and
// the body, cut at HTTP_MAX_BODY.
struct HttpResult {
    int status = 0;
    std::string body;
    std::string error;
};

// An answer larger than this is not one of the level server's.
static constexpr size_t HTTP_MAX_BODY = 1 << 20;
// A request that has not finished in this many seconds fails.
static constexpr long HTTP_TIMEOUT_SECONDS = 10;

// Starts `method` ("GET", "POST", "DELETE") on `url` (http:// or https:// only) with `body` of
// `content_type` (none when empty) and, when `token` is not empty, "Authorization: Bearer token".
// Asks for text/plain answers. Returns a ticket above 0, or 0 with one line logged.
int Http_Start(const char* method, const std::string& url, const std::string& body, const char* content_type,
               const std::string& token);
// 1 when the ticket's answer is in (*out filled, the ticket forgotten), 0 while it runs, -1 for a
// ticket that is not running.
int Http_Poll(int ticket, HttpResult* out);
// Drops a request whose answer is no longer wanted.
void Http_Cancel(int ticket);

// The server the page came from ("https://host") when it offers the level API (it says so with
// the page); "" when it does not, and on the desktop.
std::string Http_PageServer();

#endif
