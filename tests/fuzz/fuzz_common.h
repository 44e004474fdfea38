// Shared set-up of the fuzz harnesses: a scratch working folder, files written from the input.
#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs once: works in a private scratch folder with an empty data/.
inline void Fuzz_EnterScratch(const char* name) {
    std::string dir = std::string("/tmp/game-fuzz-") + name + "-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    if (chdir(dir.c_str()) != 0) abort();
    mkdir("data", 0755);
}

inline void Fuzz_WriteFile(const char* path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

// The engine reports bad files on standard output; a fuzzer run would drown in them.
inline void Fuzz_QuietStdout() {
    if (!freopen("/dev/null", "w", stdout)) abort();
}

#endif
