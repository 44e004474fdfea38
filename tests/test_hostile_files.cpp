// Things an attacker or an unlucky user can put where the game's files belong: FIFOs, folders,
// links, read-only folders, a full disk. Each is refused or survived with at most one line.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Audio.h"
#include "Draw.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Progress.h"
#include "game_fixture.h"

// Each test puts something unexpected where a game file belongs, runs the real loader or saver on
// it, then checks the result, the log and the bytes on disk. A LogCapture is started just before
// the call and finished before its text is compared, so setup adds nothing to the counted lines.
// The saves are driven through the globals game_level and game_level_point, which SaveGame writes
// as two 4-byte numbers, low byte first. Tests that change process or folder state (alarm,
// file-size limit, signal action, folder lock) put it back afterwards.
static int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// A reader that blocked on a FIFO would hang the test; the alarm turns that into a failure.
struct HangGuard {
    // An unhandled SIGALRM ends the whole process, so a hang stops the run after 20 seconds; the
    // destructor cancels it for the tests that follow.
    HangGuard() { alarm(20); }
    ~HangGuard() { alarm(0); }
};

TEST_F(GameTest, a_fifo_in_place_of_any_file_is_refused_with_one_line) {
    HangGuard guard;
    for (const char* name : {"data/logo.bmp", "data/drag.wav", "data/level_00.txt", "game.save"}) {
        ASSERT_EQ(mkfifo(name, 0644), 0) << name;
    }
    GameLib_DelEnts();
    // Cleared first, so the save case can tell that LoadGame left it at 0.
    game_started = 0;
    struct Case {
        const char* what;
        // Returns the log of one load. ASSERT_ macros return void and would not compile in such a
        // function, hence the EXPECT_ ones inside.
        std::string (*run)();
        const char* line;
    } cases[] = {
        {"picture",
         [] {
             LogCapture cap;
             EXPECT_EQ(Draw_LoadImage("data/logo.bmp"), nullptr);
             return cap.Finish();
         },
         "Draw_LoadImage: SDL Error: data/logo.bmp is a FIFO, not a regular file\n"},
        {"sound",
         [] {
             LogCapture cap;
             EXPECT_EQ(Audio_LoadSound("data/drag.wav"), nullptr);
             return cap.Finish();
         },
         "Audio_LoadSound: SDL Error: data/drag.wav is a FIFO, not a regular file\n"},
        {"level",
         [] {
             LogCapture cap;
             EXPECT_EQ(GameMap_CreateLevel(0, 1), 0);
             return cap.Finish();
         },
         "GameMap_CreateLevel: data/level_00.txt is a FIFO, not a regular file; not built.\n"},
        {"save",
         [] {
             LogCapture cap;
             LoadGame("game.save");
             EXPECT_EQ(game_started, 0);
             return cap.Finish();
         },
         "LoadGame: game.save is a FIFO, not a regular file; progress not read.\n"},
    };
    for (const Case& c : cases) {
        std::string out = c.run();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.what << ": " << out;
        // The line above is searched as a substring, so the count catches extra output: pictures
        // and sounds log two lines in all, the level and the save one.
        EXPECT_EQ(Lines(out), std::string(c.what) == "picture" || std::string(c.what) == "sound" ? 2 : 1)
            << c.what << ": " << out;
    }
}

TEST_F(GameTest, a_sound_that_is_a_folder_or_empty_says_what_is_wrong) {
    mkdir("folder.wav", 0755);
    WriteFile("empty.wav", "");
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {{"folder.wav", "folder.wav is a folder, not a file"}, {"empty.wav", "empty.wav is empty"}};
    for (const Case& c : cases) {
        LogCapture cap;
        EXPECT_EQ(Audio_LoadSound(c.file), nullptr);
        std::string out = cap.Finish();
        // The newline after the reason makes the match reach the end of the line, so nothing may
        // follow "empty.wav is empty".
        EXPECT_NE(out.find(std::string("Audio_LoadSound: SDL Error: ") + c.reason + "\n"), std::string::npos)
            << out;
    }
}

// Links named like the temporary or the result: their targets are never written.
TEST_F(GameTest, links_in_place_of_the_save_or_the_screenshot_are_replaced_not_followed) {
    // All three links below point here; the last check reads it once for all of them.
    WriteFile("victim", "precious");
    ASSERT_EQ(symlink("victim", "game.save.tmp"), 0);
    game_level = 4;
    game_level_point = 2;
    SaveGame("game.save");
    // The length 8 is given because the literal holds zero bytes: level 4 is 04 00 00 00, point 2
    // is 02 00 00 00.
    EXPECT_EQ(ReadFile("game.save"), std::string("\x04\0\0\0\x02\0\0\0", 8));

    ASSERT_EQ(symlink("victim", "link.save"), 0);
    SaveGame("link.save");
    struct stat st;
    // lstat looks at the name itself; stat would follow a surviving link and report victim as a
    // regular file.
    ASSERT_EQ(lstat("link.save", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by a file of its own";

    ASSERT_EQ(symlink("victim", "shot.bmp"), 0);
    Draw_SaveScreenshoot("shot.bmp");
    ASSERT_EQ(lstat("shot.bmp", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile("victim"), "precious");
}

// The folder takes no new file, but game.save itself is writable: the 8 bytes go in place.
TEST_F(GameTest, a_save_in_a_folder_that_takes_no_new_files_is_written_in_place) {
    mkdir("locked", 0755);
    // Made before the lock, since afterwards the folder takes no new names.
    WriteFile("locked/game.save", std::string(8, '\0'));
    int fd = open("locked", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int attr = 0;
    // Permissions do not stop root; an immutable folder does.
    bool locked = geteuid() == 0 ? ioctl(fd, FS_IOC_GETFLAGS, &attr) == 0 &&
                                       (attr |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &attr) == 0)
                                 : chmod("locked", 0555) == 0;
    if (!locked) {
        close(fd);
        GTEST_SKIP() << "this file system cannot lock a folder";
    }
    // Proves the lock works; without it a save through a temporary file would pass and the
    // in-place path would go untested.
    EXPECT_LT(open("locked/new", O_CREAT | O_WRONLY, 0644), 0) << "the folder must refuse new files";
    game_level = 3;
    game_level_point = 5;
    LogCapture cap;
    SaveGame("locked/game.save");
    std::string out = cap.Finish();
    // Undone the same way it was locked, and before the checks, because a folder left immutable
    // could not be emptied or removed. Only the one flag is cleared; the others read earlier stay.
    if (geteuid() == 0) {
        attr &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &attr);
    } else {
        chmod("locked", 0755);
    }
    close(fd);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadFile("locked/game.save"), std::string("\x03\0\0\0\x05\0\0\0", 8));
}

// A full disk (here a file-size limit) leaves the old screenshot whole and says so once.
TEST_F(GameTest, a_screenshot_that_does_not_fit_leaves_the_old_one_and_says_so) {
    WriteFile("shot.bmp", "old picture");
    struct rlimit old, small = {4096, 4096};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, the write
    // fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops to 4096 bytes. A process without privileges cannot raise a lowered
    // hard limit again, so the old one is kept.
    small.rlim_max = old.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture cap;
    Draw_SaveScreenshoot("shot.bmp");
    // Lifted at once, as the limit holds for every file this process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::string out = cap.Finish();
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(out, "Draw_SaveScreenshoot: Cannot write shot.bmp.\n");
    EXPECT_EQ(ReadFile("shot.bmp"), "old picture");
    // The last dot of the pattern needs one more character, so shot.bmp itself is not counted.
    // grep fails when it counts 0, hence the exit 0.
    EXPECT_EQ(system("ls | grep -c 'shot.bmp.' > count; exit 0"), 0);
    EXPECT_EQ(ReadFile("count"), "0\n") << "no temporary left behind";
}
