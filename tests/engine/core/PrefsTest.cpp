// The preference store: kinds, durability across a kill, recovery from a damaged file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestUtil.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using Engine::Prefs;

TEST(PrefsTest, KindsAreKeptApartAndValuesWithQuotesSurviveARoundTrip) {
    const TestSupport::TempDir tmp("prefs");
    const std::string& dir = tmp.path();
    {
        // The inner scope closes this store before q opens the same file, so the checks at the end
        // read what reached the disk and not what p held in memory.
        Prefs p;
        ASSERT_TRUE(p.Open(dir + "/p.db"));
        p.SetInt("n", 42);
        p.SetFloat("f", 1.25f);
        // Both the key and the value hold a single quote. Text pasted into an SQL statement would
        // end early there, so getting both back unchanged shows they are stored as plain data.
        p.SetString("it's", "Robert'); DROP TABLE prefs;--");
        EXPECT_EQ(p.GetInt("f", -1), -1); // a float key read as int gives the fallback
        ASSERT_TRUE(p.Save());
        // The key is already in the file from the first Save, so the second Save has to carry a
        // removal to the disk and not just new values.
        p.DeleteKey("n");
        ASSERT_TRUE(p.Save());
    }
    Prefs q;
    ASSERT_TRUE(q.Open(dir + "/p.db"));
    EXPECT_FALSE(q.HasKey("n"));
    EXPECT_FLOAT_EQ(q.GetFloat("f", 0), 1.25f);
    EXPECT_EQ(q.GetString("it's", ""), "Robert'); DROP TABLE prefs;--");
}

TEST(PrefsTest, AValueFlushedBySaveSurvivesAKillOfTheProcess) {
    const TestSupport::TempDir tmp("prefs");
    const std::string& dir = tmp.path();
    std::string path = dir + "/p.db";
    // The pipe orders the two processes: the child writes its byte only after Save has returned,
    // so the parent cannot kill it halfway through the flush.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        Prefs p;
        p.Open(path);
        p.SetInt("coins", 1234);
        p.Save();
        p.SetInt("unsaved", 1); // not flushed: may be lost
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        // Waiting here keeps p alive, so its destructor cannot flush anything. SIGKILL cannot be
        // caught either, which leaves the earlier Save as the only way the value can have reached
        // the file.
        for (;;) pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status;
    // Reaps the child, so it is gone before the file is opened again. The check below tells death
    // by the signal from a child that left through _exit.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs q;
    ASSERT_TRUE(q.Open(path));
    EXPECT_EQ(q.GetInt("coins", 0), 1234);
}

TEST(PrefsTest, ADamagedStoreIsMovedAsideAndAFreshOneUsed) {
    const TestSupport::TempDir tmp("prefs");
    const std::string& dir = tmp.path();
    std::string path = dir + "/p.db";
    {
        std::ofstream out(path, std::ios::binary);
        out << "this is not a database, it is garbage written over the save file";
        // The cast keeps the low byte, so the values wrap: i = 7 gives 259, stored as 3. As 37 is
        // odd, 256 steps pass through every byte value.
        for (int i = 0; i < 2000; ++i) out << static_cast<char>(i * 37);
    }
    Engine::LogCapture log;
    Prefs p;
    // Damage is not a failed Open: the bad file is kept under the name movedAside() gives, and the
    // store works on a fresh one, so the result is true.
    EXPECT_TRUE(p.Open(path));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "could not be read"));
    EXPECT_FALSE(p.movedAside().empty());
    EXPECT_TRUE(std::filesystem::exists(p.movedAside()));
    p.SetInt("fresh", 1);
    EXPECT_TRUE(p.Save());
    // p is still open here. A second store has to get the value from the file, which shows that
    // the new store is really written at the original path.
    Prefs q;
    ASSERT_TRUE(q.Open(path));
    EXPECT_EQ(q.GetInt("fresh", 0), 1);
}

TEST(PrefsTest, DeleteAllThenSaveRewritesOnlyWhatFollows) {
    const TestSupport::TempDir tmp("prefs");
    const std::string& dir = tmp.path();
    {
        Prefs p;
        p.Open(dir + "/p.db");
        p.SetInt("a", 1);
        p.SetInt("b", 2);
        p.Save();
        // Both keys are already on disk, so the single entry found later shows that the next Save
        // also removes old rows from the file.
        p.DeleteAll();
        p.SetString("v", "2.0");
        p.Save();
    }
    Prefs q;
    q.Open(dir + "/p.db");
    EXPECT_EQ(q.All().size(), 1u);
    EXPECT_EQ(q.GetString("v", ""), "2.0");
}

// ------------------------------------------------------------------ launches that cannot write

namespace {
namespace fs = std::filesystem;

// Writes the known save the tests below start from, and closes it on return. A failed ASSERT
// leaves only this helper, not the test that called it.
void WriteSave(const std::string& path) {
    Prefs p;
    ASSERT_TRUE(p.Open(path));
    p.SetInt("Currencycoin", 1234);
    p.SetString("PlayerName", "Speedy");
    ASSERT_TRUE(p.Save());
}

// Makes a folder immutable (even root cannot create files in it); false where the file
// system has no such attribute.
bool Immutable(const std::string& dir, bool on) {
    // The single quotes keep a folder name with spaces as one argument. Error text is dropped
    // because a refusal is an expected answer here.
    std::string cmd = std::string("chattr ") + (on ? "+i" : "-i") + " '" + dir + "' 2>/dev/null";
    // Zero means chattr itself succeeded, so a missing tool or missing rights also come back as
    // false and the caller skips its case.
    return std::system(cmd.c_str()) == 0;
}

// Looks only at the folder's direct entries and matches "damaged" anywhere in the file name. The
// tests use it to show that a healthy save was not set aside.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find("damaged") != std::string::npos) out.push_back(e.path().string());
    return out;
}
} // namespace

// Each case blocks writing in its own way, launches on an intact save, checks that the save
// was read and left in place, then lifts the block and checks that the next Save writes.
TEST(PrefsTest, ALaunchThatCannotWriteKeepsAndReadsTheSaveAndWritesOnceItCan) {
    struct Case {
        const char* name;
        // Returns false when the obstacle cannot be set up on this machine; the case is then
        // skipped, not failed.
        std::function<bool(const std::string& dir, const std::string& path)> block;
        std::function<void(const std::string& dir, const std::string& path)> unblock;
    };
    const std::vector<Case> cases = {
        {"a directory in the way of the journal",
         [](const std::string&, const std::string& path) { return fs::create_directory(path + "-wal"); },
         [](const std::string&, const std::string& path) { fs::remove(path + "-wal"); }},
        {"a read-only folder", [](const std::string& dir, const std::string&) { return Immutable(dir, true); },
         [](const std::string& dir, const std::string&) { Immutable(dir, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each turn, so no case sees files left by the one before.
        const TestSupport::TempDir tmp("prefs");
        const std::string path = tmp.File("prefs.db");
        WriteSave(path);
        if (!c.block(tmp.path(), path)) {
            std::printf("skipped '%s': cannot be set up here\n", c.name);
            continue;
        }
        Engine::LogCapture log;
        std::vector<std::string> told;
        {
            Prefs p;
            // Subscribed before Open, so a problem reported while opening is counted too. The
            // token is held in a variable to keep the handler connected.
            auto sub = p.OnSaveProblem.Subscribe([&](const std::string& s) { told.push_back(s); });
            // False here means the store cannot write, not that nothing was loaded: the reads
            // below still find the saved values. These checks must stay EXPECTs, since an ASSERT
            // that failed would return before unblock and leave the folder locked.
            EXPECT_FALSE(p.Open(path));
            EXPECT_EQ(p.GetInt("Currencycoin", 0), 1234);
            EXPECT_EQ(p.GetString("PlayerName", ""), "Speedy");
            EXPECT_FALSE(p.saveProblem().empty());
            EXPECT_TRUE(p.movedAside().empty());
            p.SetInt("Currencycoin", 1300);
            EXPECT_FALSE(p.Save());
            EXPECT_FALSE(p.Save());
            EXPECT_EQ(told.size(), 1u) << "the player is told once, not on every retry";
            c.unblock(tmp.path(), path);
            // The same object recovers without a new Open, and the 1300 set while writing was
            // blocked goes out with this Save.
            EXPECT_TRUE(p.Save());
            EXPECT_TRUE(p.saveProblem().empty());
            // One call came for the problem and one for its end. The ASSERT also guards the back()
            // below.
            ASSERT_EQ(told.size(), 2u);
            EXPECT_EQ(told.back(), "");
        }
        EXPECT_TRUE(Leftovers(tmp.path()).empty());
        EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, "moved to"));
        Prefs q;
        ASSERT_TRUE(q.Open(path));
        // 1300 is the change made during the block; the name was never touched after WriteSave, so
        // recovery must keep old values as well as write new ones.
        EXPECT_EQ(q.GetInt("Currencycoin", 0), 1300);
        EXPECT_EQ(q.GetString("PlayerName", ""), "Speedy");
    }
}

// A disk that takes no more bytes: the child runs with a file size limit of 0 (writes fail as
// on a full disk), then lifts it.
TEST(PrefsTest, AFullDiskKeepsTheSaveAndTheChangesReachTheFileWhenSpaceIsBack) {
    const TestSupport::TempDir tmp("prefs");
    const std::string path = tmp.File("prefs.db");
    WriteSave(path);
    const auto sizeBefore = fs::file_size(path);
    // The size limit applies to a whole process, so it is set in a child and the test runner can
    // still write. Failures in the child would not reach the parent's results, so each step has
    // its own exit code.
    pid_t pid = fork();
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With it ignored,
        // the write call fails with an error the store can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is 0. The hard limit stays unlimited, which lets the child raise the
        // soft one again later without special rights.
        rlimit full{0, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(10);
        Prefs p;
        if (p.Open(path)) _exit(11);                        // cannot be opened for writing
        if (p.GetInt("Currencycoin", 0) != 1234) _exit(12); // but the save was read
        p.SetInt("Currencycoin", 1500);
        if (p.Save()) _exit(13);
        rlimit room{RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &room) != 0) _exit(14);
        if (!p.Save()) _exit(15);
        // _exit skips destructors, so the child does not run the one of its copy of tmp while the
        // parent still needs the folder.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "step that failed in the child (see the codes above)";
    EXPECT_GE(fs::file_size(path), sizeBefore);
    EXPECT_TRUE(Leftovers(tmp.path()).empty());
    Prefs q;
    ASSERT_TRUE(q.Open(path));
    EXPECT_EQ(q.GetInt("Currencycoin", 0), 1500);
}

TEST(PrefsTest, AProfilePathThatIsAFileRunsInMemoryAndSaysSo) {
    const TestSupport::TempDir tmp("prefs");
    { std::ofstream(tmp.File("profile")) << "a file where the profile folder should be"; }
    Prefs p;
    // "profile" is a regular file, so nothing can be created beneath it and there is no save to
    // read either.
    EXPECT_FALSE(p.Open(tmp.File("profile") + "/prefs.db"));
    EXPECT_FALSE(p.saveProblem().empty());
    p.SetInt("a", 1);
    EXPECT_FALSE(p.Save());
    // The value stays readable after the failed Save, so the session can go on from memory.
    EXPECT_EQ(p.GetInt("a", 0), 1);
    std::ifstream in(tmp.File("profile"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a file where the profile folder should be");
}

TEST(PrefsTest, ADamagedStoreThatCannotBeMovedAsideIsLeftAndTheFailureReported) {
    const TestSupport::TempDir tmp("prefs");
    const std::string path = tmp.File("prefs.db");
    const std::string garbage(4096, 'x');
    { std::ofstream(path, std::ios::binary) << garbage; }
    // The flag goes on after the garbage is written, as no file can be created, renamed or removed
    // in the folder from then on. GTEST_SKIP returns from the test.
    if (!Immutable(tmp.path(), true)) GTEST_SKIP() << "no immutable folders on this file system";
    Engine::LogCapture log;
    // The results are carried out of the block so that the folder is unlocked before any check
    // runs.
    bool opened;
    std::string problem;
    {
        Prefs p;
        opened = p.Open(path);
        problem = p.saveProblem();
    }
    Immutable(tmp.path(), false);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(problem.empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "could not be moved aside"));
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, "moved to"));
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares all 4096 bytes: a store that cannot be moved must not be overwritten either.
    EXPECT_EQ(text, garbage);
}

// ------------------------------------------------------------------ a log not yet in the file

namespace {
// A store whose last Save sits in the write-ahead log only: written by a child that is killed
// right after it (the log is copied into the file on a clean close, never on a kill). The
// shared memory file is removed, as after a reboot.
void CrashAfterSave(const std::string& path, int coins) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        Prefs p;
        p.Open(path);
        p.SetInt("Currencycoin", coins);
        p.Save();
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        for (;;) pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
    fs::remove(path + "-shm");
}

// In a child process: opens the store where it cannot be written (a read-only folder, or no
// room on the disk), checks it read the log, changes two keys, and saves once writing works
// again. The exit code is 0, or the step that failed.
int ChangeWhileUnwritable(const std::string& path, bool readOnlyFolder, bool olderFile) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit full{0, RLIM_INFINITY};
    if (!readOnlyFolder && setrlimit(RLIMIT_FSIZE, &full) != 0) return 10;
    Prefs p;
    if (p.Open(path)) return 11;
    if (p.GetInt("Currencycoin", 0) != 1345) return 12; // the log was read
    if (olderFile && p.GetString("PlayerName", "") != "Speedy") return 13;
    p.SetInt("Currencycoin", p.GetInt("Currencycoin", 0) + 5);
    p.SetInt("race_pb_a", 7);
    if (p.Save()) return 14;
    if (readOnlyFolder) {
        if (!Immutable(fs::path(path).parent_path().string(), false)) return 15;
    } else {
        rlimit room{RLIM_INFINITY, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &room) != 0) return 15;
    }
    return p.Save() ? 0 : 16;
}
} // namespace

// A launch that can only read sees the log's values, and once writing works again only this
// run's changes reach the file: the newer values on disk are never written over.
TEST(PrefsTest, ALaunchThatCannotWriteReadsTheLogAndMergesItsChangesByKey) {
    struct Case {
        const char* name;
        bool olderFile; // the file itself holds an older value than the log
    };
    for (const Case& c : {Case{"only the log holds the store", false}, Case{"the log is newer than the file", true}}) {
        SCOPED_TRACE(c.name);
        // A read-only folder (needs chattr) and a full disk (a file size limit of 0, in a child).
        for (const bool readOnlyFolder : {true, false}) {
            SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "full disk");
            const TestSupport::TempDir tmp("prefs");
            const std::string path = tmp.File("prefs.db");
            if (c.olderFile) WriteSave(path); // 1234 coins, checkpointed into the file on close
            CrashAfterSave(path, 1345);
            if (readOnlyFolder && !Immutable(tmp.path(), true)) {
                std::printf("skipped the read-only folder: no immutable folders here\n");
                continue;
            }
            pid_t pid = fork();
            if (pid == 0) _exit(ChangeWhileUnwritable(path, readOnlyFolder, c.olderFile));
            int status = 0;
            waitpid(pid, &status, 0);
            Immutable(tmp.path(), false);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0) << "step that failed in the child (see the codes above)";
            Prefs q;
            ASSERT_TRUE(q.Open(path));
            EXPECT_EQ(q.GetInt("Currencycoin", 0), 1350);
            EXPECT_EQ(q.GetInt("race_pb_a", 0), 7);
            if (c.olderFile) EXPECT_EQ(q.GetString("PlayerName", ""), "Speedy");
        }
    }
}

// A damaged log, read-only: what SQLite itself would read. A torn tail after the last commit
// is left out; a log whose head is rubbish is no log (the file alone is the store).
TEST(PrefsTest, ADamagedLogReadsAsSQLiteReadsIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& wal)> damage;
        int coins;
    };
    const std::vector<Case> cases =
        {
            {"a torn tail",
             [](const std::string& wal) {
        std::ofstream out(wal, std::ios::binary | std::ios::app);
        out << std::string(5000, '\x5a'); // half a frame of rubbish after the last commit
             },
             1345},
            {"a head of rubbish",
             [](const std::string& wal) {
        std::fstream out(wal, std::ios::binary | std::ios::in | std::ios::out);
        out << std::string(32, '\x5a');
             },
             1234},
                            };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestSupport::TempDir tmp("prefs");
        const std::string path = tmp.File("prefs.db");
        WriteSave(path); // 1234 in the file
        CrashAfterSave(path, 1345);
        c.damage(path + "-wal");
        if (!Immutable(tmp.path(), true)) GTEST_SKIP() << "no immutable folders on this file system";
        int coins = 0;
        bool opened;
        {
            Prefs p;
            opened = p.Open(path);
            coins = p.GetInt("Currencycoin", 0);
        }
        Immutable(tmp.path(), false);
        EXPECT_FALSE(opened);
        EXPECT_EQ(coins, c.coins);
        Prefs q;
        ASSERT_TRUE(q.Open(path));
        EXPECT_EQ(q.GetInt("Currencycoin", 0), c.coins) << "the same as SQLite reads it";
    }
}
