#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstdio>
#include <map>
#include <vector>

#include "Http.h"
#include "Log.h"

// The fetches under way: the browser calls back between frames, and the answer waits here until
// Http_Poll collects it. The strings the fetch points at live as long as their transfer.
struct HttpTransfer {
    std::string method, url, body, type, auth;
    std::vector<const char*> headers;
    emscripten_fetch_t* fetch = nullptr;
    HttpResult result;
    int done = 0;
};

static std::map<int, HttpTransfer> _transfers;
static int _next_ticket = 1;

static void Http_Finished(emscripten_fetch_t* fetch) {
    int ticket = static_cast<int>(reinterpret_cast<intptr_t>(fetch->userData));
    auto it = _transfers.find(ticket);
    if (it == _transfers.end()) {  // cancelled meanwhile
        emscripten_fetch_close(fetch);
        return;
    }
    HttpTransfer& t = it->second;
    t.done = 1;
    t.fetch = nullptr;
    t.result.status = fetch->status;
    if (fetch->data && fetch->numBytes <= HTTP_MAX_BODY)
        t.result.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    if (!fetch->status) t.result.error = fetch->statusText[0] ? fetch->statusText : "no answer";
    emscripten_fetch_close(fetch);
}

int Http_Start(const char* method, const std::string& url, const std::string& body, const char* content_type,
               const std::string& token) {
    // The page's own server is a path from its origin; another is named in full.
    if (url.compare(0, 1, "/") != 0 && url.compare(0, 7, "http://") != 0 &&
        url.compare(0, 8, "https://") != 0) {
        Log_Printf("Http_Start: %s is not an http:// or https:// address.\n", url.c_str());
        return 0;
    }
    int ticket = _next_ticket++;
    HttpTransfer& t = _transfers[ticket];
    t.method = method;
    t.url = url;
    t.body = body;
    t.type = content_type ? content_type : "";
    t.auth = token.empty() ? "" : "Bearer " + token;
    t.headers = {"Accept", "text/plain"};
    if (!t.type.empty()) t.headers.insert(t.headers.end(), {"Content-Type", t.type.c_str()});
    if (!t.auth.empty()) t.headers.insert(t.headers.end(), {"Authorization", t.auth.c_str()});
    t.headers.push_back(nullptr);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    snprintf(attr.requestMethod, sizeof(attr.requestMethod), "%s", method);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = t.headers.data();
    if (!t.body.empty()) {
        attr.requestData = t.body.data();
        attr.requestDataSize = t.body.size();
    }
    attr.timeoutMSecs = HTTP_TIMEOUT_SECONDS * 1000;
    attr.userData = reinterpret_cast<void*>(static_cast<intptr_t>(ticket));
    attr.onsuccess = Http_Finished;
    attr.onerror = Http_Finished;
    t.fetch = emscripten_fetch(&attr, t.url.c_str());
    return ticket;
}

int Http_Poll(int ticket, HttpResult* out) {
    auto it = _transfers.find(ticket);
    if (it == _transfers.end()) return -1;
    if (!it->second.done) return 0;
    *out = it->second.result;
    _transfers.erase(it);
    return 1;
}

void Http_Cancel(int ticket) {
    auto it = _transfers.find(ticket);
    if (it == _transfers.end()) return;
    // Its callback still comes, finds no transfer and closes the fetch.
    _transfers.erase(it);
}

// ---- the page's own server ----

// The level server marks the page it serves (umbra_levels --web) with a cookie: asking the page's
// server instead would cost any other host a failed request in the console.
std::string Http_PageServer() {
    if (!emscripten_run_script_int("document.cookie.split('; ').indexOf('umbra_levels_api=1') >= 0"))
        return "";
    return emscripten_run_script_string("location.origin");
}
