/*
 * Runs the Python level server as a child process for as long as a LevelServer object lives. The
 * constructor picks a port, forks, and polls Listening until a connection succeeds; the destructor
 * stops the child and reaps it.
 */
#include "level_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// The game beside the tests checks the server's proofs: built with a sanitizer it maps terabytes
// of shadow memory, which no address-space limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static const char LEVELSERVER_CHECK_MEMORY[] = "0";
#else
static const char LEVELSERVER_CHECK_MEMORY[] = "1024";
#endif

static sockaddr_in LevelServer_Loopback(int port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding to port 0 lets the kernel choose a port, which getsockname then reads back.
int LevelServer_FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LevelServer_Loopback(0);
    socklen_t len = sizeof(a);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

LevelServer::LevelServer(const std::string& folder) {
    port = LevelServer_FreePort();
    std::string db = folder + "/levels.sqlite3", game = std::string(GAME_BINARY_DIR) + "/game";
    std::string port_text = std::to_string(port), path = std::string(GAME_SOURCE_DIR) + "/server";
    pid = fork();
    if (pid == 0) {
        setenv("PYTHONPATH", path.c_str(), 1);
        execl("/usr/bin/python3", "python3", "-m", "umbra_levels", "--database", db.c_str(), "--game",
              game.c_str(), "--port", port_text.c_str(), "--check-memory", LEVELSERVER_CHECK_MEMORY,
              static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit ends the child without running the exit handlers or
        // flushing the stdio buffers copied from the test program.
        _exit(127);
    }
    // Waits up to 300 x 50 ms, about 15 seconds, then returns without an error, so a caller can
    // ask Listening whether the server came up.
    for (int i = 0; i < 300 && !Listening(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

LevelServer::~LevelServer() {
    // A failed fork leaves pid at -1, and kill(-1) would signal every process the user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool LevelServer::Listening() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LevelServer_Loopback(port);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(s);
    return ok;
}

std::string LevelServer::Address() const { return "http://127.0.0.1:" + std::to_string(port); }
