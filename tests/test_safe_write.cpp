// Writes that never leave old bytes: the settings, the records and a level written over a longer and
// a shorter old file, in a folder that takes new files and in one that does not (the bytes then go
// into the old file itself), and killed at random moments while they write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Proof.h"
#include "Records.h"
#include "SafeFile.h"
#include "Settings.h"
#include "game_fixture.h"

// A folder that takes no new files while the object lives: immutable for root, whom permissions do
// not stop, read-only for anyone else. `ok` is false where the file system cannot lock a folder.
struct LockedFolder {
    explicit LockedFolder(const std::string& p) : path(p) {
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (geteuid() == 0) {
            ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &attr) == 0 &&
                 (attr |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &attr) == 0);
        } else {
            ok = chmod(path.c_str(), 0555) == 0;
        }
        int probe = open((path + "/probe").c_str(), O_CREAT | O_WRONLY, 0644);
        if (probe >= 0) ok = false, close(probe), unlink((path + "/probe").c_str());
    }
    ~LockedFolder() {
        if (geteuid() == 0) {
            attr &= ~FS_IMMUTABLE_FL;
            if (fd >= 0) ioctl(fd, FS_IOC_SETFLAGS, &attr);
        } else {
            chmod(path.c_str(), 0755);
        }
        if (fd >= 0) close(fd);
    }
    std::string path;
    int fd = -1, attr = 0;
    bool ok = false;
};

static const std::string kRoom = "7 3\n# # # # # # # \n# S1. . . E # \nm m m m m m m \n";
static const std::string kSmallRoom = "5 3\n# # # # # \n# S1. E # \nm m m m m \n";

// One kind of file: what its writer puts over `path` for the state named by `which` (0 or 1).
struct Kind {
    const char* name;
    std::string old_short, old_long;  // an old file shorter and one longer than what is written
    void (*write)(const std::string& path, int which);
    // What the file must read as afterwards: an empty string when it does.
    std::string (*check)(const std::string& path, int which);
};

static void WriteSettings(const std::string& path, int which) {
    Settings_Load(path.c_str());
    Settings_SetInt("volume", which ? 7 : 93);
    Settings_Save();
}

static std::string CheckSettings(const std::string& path, int which) {
    Settings_Load(path.c_str());
    int want = which ? 7 : 93;
    return Settings_Int("volume") == want ? "" : "volume " + std::to_string(Settings_Int("volume"));
}

static void WriteRecords(const std::string& path, int which) {
    Records_Load(path.c_str(), which ? 1 : 4);
    Records_Save();
}

static std::string CheckRecords(const std::string& path, int which) {
    LogCapture cap;
    Records_Load(path.c_str(), -1);
    std::string out = cap.Finish();
    if (!out.empty()) return out;
    return Records_Reached(which ? 1 : 4) ? "" : "the saved level is not reached";
}

static void WriteLevel(const std::string& path, int which) {
    std::string text = which ? Proof_Format(kSmallRoom, {}, PROOF_SEED)
                             : Proof_Format(kRoom, std::vector<uint8_t>(90, LevelKey_Right), PROOF_SEED);
    ASSERT_TRUE(SafeFile_Replace(path.c_str(), text.data(), text.size()));
}

static std::string CheckLevel(const std::string& path, int which) {
    ProofFile file;
    std::string why;
    if (!Proof_Load(path.c_str(), &file, &why)) return why;
    if (file.level != (which ? kSmallRoom : kRoom)) return "another room: " + file.level;
    if (which && file.no_proof != "no proof after the level's rows") return file.no_proof;
    if (!which && file.steps.size() != 90) return "the proof is " + file.no_proof;
    return "";
}

// Every name, its value padded, so that the settings written over it are shorter.
static std::string LongSettings() {
    std::string text = "# kept as written\n";
    int n = 0;
    const char* const* names = Settings_Names(&n);
    for (int i = 0; i < n; i++) {
        std::string name = names[i];
        text += name + " =              " + (name.rfind("key_", 0) == 0 ? "x" : "1") + "\n";
    }
    return text;
}

static const Kind kKinds[] = {
    {"settings.ini", "volume = 1\n", LongSettings(), WriteSettings, CheckSettings},
    {"progress.txt", "0 1 0 0 0\n",
     "# Umbra's records, in a comment that the writer does not keep, long enough to outgrow the new "
     "file by far, which it does once the records are written without it: " +
         std::string(200, '-') + "\n0 1 1 600 2\n1 1 1 600 2\n2 1 1 600 2\n3 1 1 600 2\n4 1 1 600 2\n",
     WriteRecords, CheckRecords},
    {"level.txt", "1 1\n", kRoom + "# proof seed 1234\n" + std::string(40, '\n') + "900 R\n900 L\n",
     WriteLevel, CheckLevel},
};

class SafeWrite : public GameTest {};

TEST_F(SafeWrite, a_file_written_over_a_longer_or_shorter_one_holds_the_new_bytes_alone_locked_or_not) {
    for (const Kind& k : kKinds) {
        for (int longer = 0; longer < 2; longer++) {
            for (int which = 0; which < 2; which++) {
                std::string what = std::string(k.name) +
                                   (longer ? " over a longer file" : " over a shorter file") +
                                   (which ? ", the smaller state" : ", the larger state");
                const std::string& old = longer ? k.old_long : k.old_short;
                std::string tag = std::to_string(longer) + std::to_string(which) + k.name;
                std::string free_dir = "free" + tag, locked_dir = "locked" + tag;
                mkdir(free_dir.c_str(), 0755);
                mkdir(locked_dir.c_str(), 0755);
                WriteFile(free_dir + "/" + k.name, old);
                WriteFile(locked_dir + "/" + k.name, old);
                k.write(free_dir + "/" + k.name, which);
                std::string want = ReadFile(free_dir + "/" + k.name);
                EXPECT_EQ(k.check(free_dir + "/" + k.name, which), "") << what;
                EXPECT_EQ(want.size() < old.size(), longer == 1) << what << ": the case is not what it says";
                {
                    LockedFolder lock(locked_dir);
                    if (!lock.ok) GTEST_SKIP() << "this file system cannot lock a folder";
                    k.write(locked_dir + "/" + k.name, which);
                }
                EXPECT_EQ(ReadFile(locked_dir + "/" + k.name), want) << what << ", in a locked folder";
                EXPECT_EQ(k.check(locked_dir + "/" + k.name, which), "") << what << ", in a locked folder";
            }
        }
    }
}

// Two versions of each file written in turn by a child killed at a random moment: the file is one
// of them whole, or, in a locked folder, one of them followed by line ends alone (killed between the
// write and the cut), which its reader skips.
TEST(SafeWriteKill, a_write_killed_at_any_moment_leaves_the_old_file_or_the_new_one) {
    ScratchDir dir("safe-write-kill");
    struct Pair {
        const char* name;
        std::string a, b;
    } pairs[] = {
        {"settings.ini", LongSettings(), "volume = 5\n"},
        {"progress.txt", "# records\n0 1 1 600 2\n1 1 1 600 2\n2 1 0 0 7\n", "0 1 0 0 0\n"},
        {"level.txt", Proof_Format(kRoom, std::vector<uint8_t>(90, LevelKey_Right), PROOF_SEED),
         Proof_Format(kSmallRoom, {}, PROOF_SEED)},
    };
    unsigned seed = 99;
    for (int locked = 0; locked < 2; locked++) {
        for (const Pair& p : pairs) {
            std::string folder = std::string(locked ? "locked-" : "free-") + p.name;
            mkdir(folder.c_str(), 0755);
            std::string path = folder + "/" + p.name;
            WriteFile(path, p.a);
            std::unique_ptr<LockedFolder> lock(locked ? new LockedFolder(folder) : nullptr);
            if (lock && !lock->ok) GTEST_SKIP() << "this file system cannot lock a folder";
            for (int round = 0; round < 25; round++) {
                pid_t child = fork();
                if (child == 0) {
                    for (int i = 0;; i++) {
                        const std::string& t = i % 2 ? p.a : p.b;
                        SafeFile_Replace(path.c_str(), t.data(), t.size());
                    }
                }
                seed = seed * 1103515245u + 12345u;
                usleep(200 + (seed >> 8) % 3000);
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                std::string got = ReadFile(path);
                size_t end = got.find_last_not_of('\n') + 1;
                std::string kept = got.substr(0, end + 1 <= got.size() ? end + 1 : end);
                bool whole = got == p.a || got == p.b || (locked && (kept == p.a || kept == p.b));
                EXPECT_TRUE(whole) << path << " after a kill in round " << round << ": " << got.size()
                                   << " bytes:\n"
                                   << got;
                if (!whole) break;
            }
        }
    }
}

// A longer file that does not fit (here a file-size limit) in a locked folder: the old one stays.
TEST(SafeWriteFull, a_longer_file_that_does_not_fit_in_place_leaves_the_old_one_whole) {
    ScratchDir dir("safe-write-full");
    mkdir("locked", 0755);
    WriteFile("locked/level.txt", kSmallRoom);
    LockedFolder lock("locked");
    if (!lock.ok) GTEST_SKIP() << "this file system cannot lock a folder";
    std::string text = kRoom + std::string(8000, '\n');
    struct rlimit old, small = {4096, 4096};
    getrlimit(RLIMIT_FSIZE, &old);
    small.rlim_max = old.rlim_max;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int ok = SafeFile_Replace("locked/level.txt", text.data(), text.size());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(ReadFile("locked/level.txt"), kSmallRoom);
}

// A settings.ini over the 1 MB read in a locked folder cannot be moved aside: it stays whole, and the
// settings screen's save does not write over it.
TEST_F(SafeWrite, a_settings_file_too_large_to_read_in_a_locked_folder_is_never_written_over) {
    mkdir("locked", 0755);
    std::string text = "volume = 9\n";
    while (text.size() < (3u << 19)) text += "# " + std::string(1000, 'x') + "\n";
    WriteFile("locked/settings.ini", text);
    LockedFolder lock("locked");
    if (!lock.ok) GTEST_SKIP() << "this file system cannot lock a folder";
    LogCapture cap;
    ASSERT_EQ(Settings_Load("locked/settings.ini"), 1);
    EXPECT_EQ(Settings_Int("volume"), 9);
    Settings_SetInt("volume", 30);
    EXPECT_EQ(Settings_Save(), 0);
    std::string out = cap.Finish();
    EXPECT_NE(out.find("cannot be moved aside, so the settings are not written over it"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Settings_Save: locked/settings.ini was too large to read whole"), std::string::npos)
        << out;
    EXPECT_EQ(ReadFile("locked/settings.ini"), text);
    Settings_SetInt("volume", 100);
}
