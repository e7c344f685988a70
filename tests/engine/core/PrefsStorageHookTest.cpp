// The hook the browser build copies each flush into IndexedDB with: the copy's problems reach
// the player as save problems (the save warning) and clear when the copy works again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Prefs.h"
#include "tests/support/TestUtil.h"

using Engine::Prefs;

TEST(PrefsStorageHook, RunsAfterEveryFlushAndItsProblemsShowAsSaveProblems) {
    const TestSupport::TempDir tmp("prefs-hook");
    Prefs p;
    ASSERT_TRUE(p.Open(tmp.path() + "/p.db"));
    std::vector<std::string> raised;
    auto sub = p.OnSaveProblem.Subscribe([&](const std::string& why) { raised.push_back(why); });
    int copies = 0;
    std::string copyProblem;
    p.afterFlush = [&] {
        ++copies;
        return copyProblem;
    };

    EXPECT_TRUE(p.Save()); // nothing to flush: no copy either
    EXPECT_EQ(copies, 0);

    p.SetInt("coins", 5);
    copyProblem = "storage full";
    EXPECT_TRUE(p.Save()); // the file has it; the copy beyond it does not
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(p.saveProblem(), "storage full");
    ASSERT_EQ(raised.size(), 1u);

    // Found later (an asynchronous copy that failed), then gone once a copy works.
    p.ReportStorageProblem("");
    EXPECT_EQ(p.saveProblem(), "");
    p.ReportStorageProblem("storage refused");
    EXPECT_EQ(p.saveProblem(), "storage refused");
    copyProblem.clear();
    p.SetInt("coins", 6);
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(p.saveProblem(), "");
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back(), "");
    EXPECT_EQ(p.GetInt("coins"), 6);
}
