// The level server of server/ for the tests of the game's client: started on a free local port with
// an SQLite file in the given folder and the game built beside the tests as its checker, stopped
// when the object goes.
#ifndef LEVEL_SERVER_H
#define LEVEL_SERVER_H

#include <sys/types.h>

#include <string>

struct LevelServer {
    explicit LevelServer(const std::string& folder);
    ~LevelServer();
    // Whether something listens on the port.
    bool Listening() const;
    std::string Address() const;  // "http://127.0.0.1:PORT"
    pid_t pid = -1;
    int port = 0;
};

// A port of 127.0.0.1 that nothing listened on a moment ago.
int LevelServer_FreePort();

#endif
