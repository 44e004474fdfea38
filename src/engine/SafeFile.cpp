#include "SafeFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// A null or zero-sized buffer means the caller wants no text; a long message is cut to fit.
static void SafeFile_Say(char* why, size_t whysize, const char* path, const char* what) {
    if (why && whysize) snprintf(why, whysize, "%s %s", path, what);
}

static const char* SafeFile_KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

// A descriptor of a regular file opened for reading, or -1. O_NONBLOCK keeps open() itself from
// waiting for a writer on a FIFO; a regular file never blocks, so the flag is then dropped.
static int SafeFile_OpenFd(const char* path, struct stat* st, SafeFileError* err, char* why, size_t whysize) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *err = SafeFile_Missing;
        SafeFile_Say(why, whysize, path, strerror(errno));
        return -1;
    }
    // The check is made on the open descriptor, not the path, so what was checked is what gets
    // read even if the path is swapped meanwhile.
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        *err = SafeFile_NotRegular;
        SafeFile_Say(why, whysize, path, SafeFile_KindOf(st->st_mode));
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *err = SafeFile_Ok;
    return fd;
}

// On success the stream owns the descriptor, so the caller's fclose closes both; null means
// nothing is left open.
FILE* SafeFile_Open(const char* path, SafeFileError* err, char* why, size_t whysize) {
    SafeFileError e;
    // A caller may pass no err; pointing it at a local lets the code below write it
    // unconditionally.
    if (!err) err = &e;
    struct stat st;
    int fd = SafeFile_OpenFd(path, &st, err, why, whysize);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        *err = SafeFile_Failed;
        SafeFile_Say(why, whysize, path, strerror(errno));
        close(fd);
    }
    return f;
}

// Returns a malloc'd buffer the caller must free, with no terminating zero. On failure it returns
// null and leaves *size untouched.
unsigned char* SafeFile_ReadAll(const char* path, size_t max, size_t* size, SafeFileError* err, char* why,
                                size_t whysize) {
    SafeFileError e;
    if (!err) err = &e;
    struct stat st;
    int fd = SafeFile_OpenFd(path, &st, err, why, whysize);
    if (fd < 0) return nullptr;
    // Tested before allocating, so max also bounds the memory asked for; a file of exactly max
    // bytes is accepted.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max) {
        char what[64];
        snprintf(what, sizeof(what), "is larger than %zu bytes", max);
        *err = SafeFile_TooBig;
        SafeFile_Say(why, whysize, path, what);
        close(fd);
        return nullptr;
    }
    size_t want = static_cast<size_t>(st.st_size);
    // An empty file still gets one byte, because malloc(0) may return null and would look like a
    // lack of memory.
    unsigned char* buf = static_cast<unsigned char*>(malloc(want ? want : 1));
    size_t got = 0;
    while (buf && got < want) {
        ssize_t n = read(fd, buf + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank while we read: keep what there was
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (!buf) {
        *err = SafeFile_Failed;
        SafeFile_Say(why, whysize, path, "does not fit in memory");
        return nullptr;
    }
    *size = got;
    return buf;
}

int SafeFile_CreateTemp(const char* path, char* tmp, size_t tmpsize) {
    // snprintf returns the length without the final zero, so equality is already too long: a
    // 10-character path gives 17 and needs tmpsize of at least 18.
    if (snprintf(tmp, tmpsize, "%s.XXXXXX", path) >= static_cast<int>(tmpsize)) return -1;
    // mkstemp creates with O_EXCL under a fresh name: an existing file or link is never reused.
    int fd = mkstemp(tmp);
    // mkstemp gives access to the owner alone; the mode is widened here because rename carries it
    // over to the final file.
    if (fd >= 0) fchmod(fd, 0644);
    return fd;
}

// mkstemp's ending: six letters or digits.
static int SafeFile_IsTempEnding(const char* s) {
    int n = 0;
    for (; s[n]; n++)
        if (!((s[n] >= 'a' && s[n] <= 'z') || (s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= '0' && s[n] <= '9')))
            return 0;
    return n == 6;
}

// Returns how many files it removed, 0 also when the folder can't be opened.
int SafeFile_RemoveStrayTemps(const char* path, long max_size) {
    char folder[4096];
    snprintf(folder, sizeof(folder), "%s", path);
    char* slash = strrchr(folder, '/');
    // For "saves/a.dat" the cut below leaves "saves" in folder, while base still points at "a.dat"
    // further along the same buffer.
    const char* base = slash ? slash + 1 : path;
    if (slash) {
        slash[slash == folder ? 1 : 0] = '\0';
    } else {
        snprintf(folder, sizeof(folder), ".");
    }
    size_t base_len = strlen(base);
    DIR* d = opendir(folder);
    if (!d) return 0;
    int removed = 0;
    // A temporary modified within the last 10 seconds may belong to a replacement still under way,
    // so it is kept.
    time_t old = time(nullptr) - 10;
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        const char* name = e->d_name;
        // With base "a.dat" (length 5), "a.dat.Xy12Z9" passes: a dot at index 5, then six letters
        // or digits. Equal prefixes ensure that index 5 is within the name.
        if (strncmp(name, base, base_len) != 0 || name[base_len] != '.' ||
            !SafeFile_IsTempEnding(name + base_len + 1))
            continue;
        struct stat st;
        // Links are examined themselves, not followed, so they fail the regular-file test and
        // stay; so does anything above max_size.
        if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > max_size || st.st_mtime > old)
            continue;
        if (unlinkat(dirfd(d), name, 0) == 0) removed++;
    }
    closedir(d);
    return removed;
}

// Takes over fd and closes it whatever happens; returns 1 only if every byte was written, synced
// and closed without error.
int SafeFile_WriteClose(int fd, const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    int ok = 1;
    while (ok && size) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = 0;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        p += n;
        size -= static_cast<size_t>(n);
    }
    // Synced before the caller renames, so that the final name does not come to stand for data
    // that never reached the disk.
    if (ok && fsync(fd) != 0) ok = 0;
    if (close(fd) != 0) ok = 0;
    return ok;
}

// Room on the disk for a file growing to `size` bytes, its length left as it is (the old bytes stay
// what a reader sees until the write); 0 when the disk or the file-size limit has no room for it.
static int SafeFile_Reserve(int fd, size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return 0;
#if defined(FALLOC_FL_KEEP_SIZE) && !defined(__EMSCRIPTEN__)  // the browser's libc names it, lacks it
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0)
        return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;  // cannot: the write says
#else
    (void)fd;
#endif
    return 1;
}

// Where the folder takes no new file, the bytes go into the old file itself, in one write: a longer
// file gets its room first, so a full disk leaves the old one as it was, and a shorter one is
// written with line ends over the old bytes past its end before it is cut to its length, so a kill
// between the two leaves the new text and blank lines, which every reader of ours skips. A link or
// anything but a regular file is not written.
static int SafeFile_WriteInPlace(const char* path, const void* data, size_t size) {
    int fd = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    size_t old = static_cast<size_t>(st.st_size), whole = size > old ? size : old;
    unsigned char* bytes = static_cast<unsigned char*>(malloc(whole ? whole : 1));
    int ok = bytes != nullptr && (size <= old || SafeFile_Reserve(fd, size));
    if (ok) {
        memcpy(bytes, data, size);
        memset(bytes + size, '\n', whole - size);
        ok = pwrite(fd, bytes, whole, 0) == static_cast<ssize_t>(whole) && fsync(fd) == 0;
    }
    ok = ok && (whole == size || (ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0));
    free(bytes);
    return close(fd) == 0 && ok;
}

int SafeFile_Replace(const char* path, const void* data, size_t size) {
    char tmp[4096];
    int fd = SafeFile_CreateTemp(path, tmp, sizeof(tmp));
    if (fd < 0) return SafeFile_WriteInPlace(path, data, size);
    // The temporary lies in the same folder, hence normally on the same filesystem, where rename
    // swaps the name in one step: a reader opening path gets the old contents or the new, not a
    // mixture.
    int ok = SafeFile_WriteClose(fd, data, size) && rename(tmp, path) == 0;
    if (!ok) remove(tmp);
    return ok;
}
