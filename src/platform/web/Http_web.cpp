#include "Http.h"
#include "Log.h"

// The page has no level server's client yet: every request fails at once, and the Shared page hides.
int Http_Start(const char*, const std::string& url, const std::string&, const char*, const std::string&) {
    Log_Printf("Http_Start: the browser build sends no requests (%s).\n", url.c_str());
    return 0;
}

int Http_Poll(int, HttpResult*) { return -1; }

void Http_Cancel(int) {}
