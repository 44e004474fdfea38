/*
 * Runs HTTP requests through libcurl's multi interface without blocking the caller. Http_Start
 * sets up a transfer and returns a ticket; after that, bytes move only when Http_Poll is called on
 * an unfinished ticket, and that one call advances all the transfers together. A transfer stays in
 * the map until Http_Poll hands over its result or Http_Cancel drops it.
 */
#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <string>

#include "Http.h"
#include "Log.h"

// The transfers under way, each with its easy handle, its headers and the answer so far.
struct HttpTransfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // libcurl keeps only a pointer to the POST data, so the body must live as long as the easy
    // handle.
    std::string request_body;
    HttpResult result;
    int done = 0;
};

static CURLM* _multi = nullptr;
// libcurl holds the address of a running transfer; a map leaves its elements in place while others
// are added or erased.
static std::map<int, HttpTransfer> _transfers;
// Starts at 1 because Http_Start returns 0 for failure.
static int _next_ticket = 1;

static size_t Http_Write(char* data, size_t size, size_t count, void* user) {
    HttpTransfer* t = static_cast<HttpTransfer*>(user);
    size_t n = size * count;
    if (t->result.body.size() + n > HTTP_MAX_BODY) return 0;  // libcurl then fails the transfer
    t->result.body.append(data, n);
    return n;
}

// Call it before erasing the map entry. The handle leaves the multi before its cleanup, and the
// header list, which libcurl only borrows, is freed last.
static void Http_Free(HttpTransfer* t) {
    curl_multi_remove_handle(_multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
}

int Http_Start(const char* method, const std::string& url, const std::string& body, const char* content_type,
               const std::string& token) {
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
        Log_Printf("Http_Start: %s is not an http:// or https:// address.\n", url.c_str());
        return 0;
    }
    if (!_multi) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        _multi = curl_multi_init();
    }
    CURL* easy = _multi ? curl_easy_init() : nullptr;
    if (!easy) {
        Log_Printf("Http_Start: libcurl could not start a request.\n");
        return 0;
    }
    int ticket = _next_ticket++;
    HttpTransfer& t = _transfers[ticket];
    t.easy = easy;
    t.request_body = body;
    t.headers = curl_slist_append(t.headers, "Accept: text/plain");
    if (content_type && *content_type)
        t.headers = curl_slist_append(t.headers, (std::string("Content-Type: ") + content_type).c_str());
    if (!token.empty()) t.headers = curl_slist_append(t.headers, ("Authorization: Bearer " + token).c_str());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
    if (std::string(method) == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.request_body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.request_body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM in the game's process for timeouts
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, HTTP_TIMEOUT_SECONDS);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Http_Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // The ticket itself travels in the pointer, so Http_Pump can find the transfer from the
    // handle.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<intptr_t>(ticket)));
    curl_multi_add_handle(_multi, easy);
    return ticket;
}

// One non-blocking turn of every transfer, marking those that finished.
static void Http_Pump() {
    int running = 0;
    curl_multi_perform(_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto it = _transfers.find(static_cast<int>(reinterpret_cast<intptr_t>(priv)));
        if (it == _transfers.end()) continue;
        HttpTransfer& t = it->second;
        t.done = 1;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // A 404 is still CURLE_OK here and keeps its status. Status 0 means the transfer failed,
        // as on a timeout or a body past HTTP_MAX_BODY, and `error` says why.
        t.result.status = msg->data.result == CURLE_OK ? static_cast<int>(status) : 0;
        if (msg->data.result != CURLE_OK) t.result.error = curl_easy_strerror(msg->data.result);
    }
}

// Returns -1 for an unknown ticket, 0 while under way and 1 with the result, once: polling that
// ticket again gives -1.
int Http_Poll(int ticket, HttpResult* out) {
    auto it = _transfers.find(ticket);
    if (it == _transfers.end()) return -1;
    // Another ticket's poll may have finished this one already.
    if (!it->second.done) Http_Pump();
    if (!it->second.done) return 0;
    *out = it->second.result;
    Http_Free(&it->second);
    _transfers.erase(it);
    return 1;
}

void Http_Cancel(int ticket) {
    auto it = _transfers.find(ticket);
    if (it == _transfers.end()) return;
    Http_Free(&it->second);
    _transfers.erase(it);
}

std::string Http_PageServer() { return ""; }  // a desktop game has no page: only the setting names one
