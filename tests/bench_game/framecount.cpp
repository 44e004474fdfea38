// Preloaded into the real game by tests/bench_game/run: counts the frames (buffer swaps) and the
// logic steps (the figure reads the mouse once a step) into a small shared file that the benchmark
// reads while the game runs, so that the game itself is measured and not a model of it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

struct FrameCount {
    uint64_t frames;
    uint64_t mouse_reads;
};

static FrameCount* _count = nullptr;
static FrameCount _none;

static FrameCount* FrameCount_Get() {
    if (_count) return _count;
    _count = &_none;
    const char* path = getenv("BENCH_COUNT_FILE");
    if (!path) return _count;
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(FrameCount)) != 0) return _count;
    void* p = mmap(nullptr, sizeof(FrameCount), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p != MAP_FAILED) _count = static_cast<FrameCount*>(p);
    return _count;
}

extern "C" void SDL_GL_SwapBuffers() {
    static void (*real)() = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    __atomic_add_fetch(&FrameCount_Get()->frames, 1, __ATOMIC_RELAXED);
    real();
}

extern "C" uint8_t SDL_GetMouseState(int* x, int* y) {
    static uint8_t (*real)(int*, int*) =
        reinterpret_cast<uint8_t (*)(int*, int*)>(dlsym(RTLD_NEXT, "SDL_GetMouseState"));
    __atomic_add_fetch(&FrameCount_Get()->mouse_reads, 1, __ATOMIC_RELAXED);
    return real(x, y);
}
