/*
 * Formats each message and hands it to the one current sink, or straight to standard output while
 * none is set.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>

static LogRedirect _log;  // sink nullptr: standard output

void Log_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!_log.sink) {
        vprintf(format, args);
        va_end(args);
        return;
    }
    char small[512];
    va_list again;
    // The first vsnprintf uses up args, so formatting a long text again needs its own copy.
    va_copy(again, args);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n leaves out the terminator: 511 characters still fit, 512 go to the heap.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        _log.sink(small, _log.user);
        return;
    }
    char* big = new char[static_cast<size_t>(n) + 1];
    vsnprintf(big, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    _log.sink(big, _log.user);
    delete[] big;
}

LogRedirect Log_BeginRedirect(LogSink sink, void* user) {
    LogRedirect previous = _log;
    if (!previous.sink) fflush(stdout);  // what was printed before stays before
    _log.sink = sink;
    _log.user = user;
    return previous;
}

// Nested redirects must end in reverse order, each with its own saved value.
void Log_EndRedirect(LogRedirect previous) { _log = previous; }

void Log_Discard(const char*, void*) {}
