// The preference store: kinds, durability across a kill, recovery from a damaged file.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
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
        Prefs p;
        ASSERT_TRUE(p.Open(dir + "/p.db"));
        p.SetInt("n", 42);
        p.SetFloat("f", 1.25f);
        p.SetString("it's", "Robert'); DROP TABLE prefs;--");
        EXPECT_EQ(p.GetInt("f", -1), -1); // a float key read as int gives the fallback
        ASSERT_TRUE(p.Save());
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
        for (;;) pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status;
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
        for (int i = 0; i < 2000; ++i) out << static_cast<char>(i * 37);
    }
    Engine::LogCapture log;
    Prefs p;
    EXPECT_TRUE(p.Open(path));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "could not be read"));
    EXPECT_FALSE(p.movedAside().empty());
    EXPECT_TRUE(std::filesystem::exists(p.movedAside()));
    p.SetInt("fresh", 1);
    EXPECT_TRUE(p.Save());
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
        p.DeleteAll();
        p.SetString("v", "2.0");
        p.Save();
    }
    Prefs q;
    q.Open(dir + "/p.db");
    EXPECT_EQ(q.All().size(), 1u);
    EXPECT_EQ(q.GetString("v", ""), "2.0");
}
