// Log: the one way the program prints a line. Every message of the engine, the game and the level
// tools that play it goes through Log_Printf, to standard output by default, in the order it was
// written. (The generators that write data/ are programs of their own and print their reports
// themselves.) Tests and the headless runs hand in a sink for a while (a string to read back, or
// nothing) instead of silencing a file descriptor; a sink receives exactly what would be printed.
#ifndef LOG_H
#define LOG_H

// Receives each formatted piece of text, whole lines as the callers write them.
typedef void (*LogSink)(const char* text, void* user);

// Where the log writes now; handed back to Log_EndRedirect to restore it.
struct LogRedirect {
    LogSink sink;
    void* user;
};

void Log_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends what follows to `sink` (nullptr: standard output again) until Log_EndRedirect(previous).
LogRedirect Log_BeginRedirect(LogSink sink, void* user);
void Log_EndRedirect(LogRedirect previous);

// A sink that drops everything: for runs whose result says it all.
void Log_Discard(const char* text, void* user);

#endif
