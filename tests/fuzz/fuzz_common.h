// Shared set-up of the fuzz harnesses. Inputs go to memory or tmpfs, never to a disk folder, and the
// working directory is the one libFuzzer was started in whenever libFuzzer itself runs, so that its
// corpus and artifact paths work whether given relative or absolute.
#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GameEnts.h"
#include "GameLib.h"
#include "Log.h"
#include "Progress.h"

// The engine reports bad files in the log; a fuzzer run would drown in them.
inline void Fuzz_QuietLog() { Log_BeginRedirect(Log_Discard, nullptr); }

// A file in memory with a path the game's readers can open: /proc/self/fd/N of a memfd.
struct FuzzMemFile {
    int fd = -1;
    std::string path;
};

inline FuzzMemFile Fuzz_MemFile(const char* name) {
    FuzzMemFile m;
    m.fd = memfd_create(name, 0);
    if (m.fd < 0) abort();
    m.path = "/proc/self/fd/" + std::to_string(m.fd);
    return m;
}

inline void Fuzz_Fill(const FuzzMemFile& m, const void* data, size_t size) {
    if (ftruncate(m.fd, 0) != 0) abort();
    if (size && pwrite(m.fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
}

// Runs `init` with the repository as the working directory (so data/ holds the game's own pictures
// and sounds), then goes back.
inline void Fuzz_InRepository(void (*init)()) {
    char old[4096];
    if (!getcwd(old, sizeof(old)) || chdir(GAME_SOURCE_DIR) != 0) abort();
    init();
    if (chdir(old) != 0) abort();
}

// The window (small, offscreen), the catalogue with the game's own pictures, no sound device.
inline void Fuzz_InitWorld() {
    // Sounds started faster than real time would pile up on a device's channels.
    setenv("SDL_AUDIODRIVER", "umbra-fuzz-none", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!GameLib_Init(64, 64, "fuzz", 60)) abort();
    GameLib_SetSize(640, 480, 60);  // the game's view, culled as in play; the window is small
    GameEnts_Init();
    Progress_RegisterRewind();
    GameLib_CheckCopies(1);  // a harness that breaks the kept copies' promise stops at once
}

// The world set up once, quietly, and the in-memory level file the world harnesses build from.
inline const FuzzMemFile& Fuzz_WorldLevel() {
    static const FuzzMemFile level = [] {
        Fuzz_QuietLog();
        Fuzz_InRepository(Fuzz_InitWorld);
        return Fuzz_MemFile("level.txt");
    }();
    return level;
}

// A private folder on tmpfs, removed when the fuzzer ends.
inline const char* Fuzz_TmpfsFolder(const char* name) {
    static std::string dir;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    dir = std::string(base) + "/umbra-fuzz-" + name + "-" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0755) != 0) abort();
    atexit([] {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
    });
    return dir.c_str();
}

#endif
