/*
 * Runs the localizer against two small JSON string files in a temporary folder, with the device
 * language faked through the environment. The localizer, the resource roots, the preferences and
 * the environment are shared by the whole process, so the fixture resets them around each test
 * that uses it. A test sets LANG first and then calls the localizer, which picks its locale from
 * it. A test that changes LANG or a string file after that must call Reset before the change
 * counts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/localize/Localizer.h"
#include "tests/support/TempDir.h"

using Engine::Localizer;

namespace {

// A content root of its own with string files, the device language set through LANG.
class LocalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_roots = Engine::Resources::Roots();
        Engine::Resources::SetRoots({m_tmp.path()});
        std::filesystem::create_directories(m_tmp.path() + "/Localizations");
        // getenv gives null for an unset variable, which must not reach a std::string. The member
        // then stays empty, and TearDown reads empty as unset.
        if (const char* l = std::getenv("LANG")) m_lang = l;
        if (const char* l = std::getenv("LC_ALL")) m_lcAll = l;
        // LC_ALL and LC_MESSAGES outrank LANG in the usual locale lookup, so a value from the
        // developer's shell could hide the one a test sets.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        Write("English", R"({"strings": [{"key": "hello", "value": "Hello"}, {"key": "bye", "value": "Bye"}]})");
        Write("French", R"({"strings": [{"key": "hello", "value": "Bonjour"}]})");
        // The localizer stores the locale it picks, so one test's choice would otherwise be
        // waiting in the next.
        Engine::Prefs::Current().DeleteAll();
        Localizer::Reset();
    }
    void TearDown() override {
        Localizer::Reset();
        Engine::Resources::SetRoots(m_roots);
        if (m_lang.empty())
            unsetenv("LANG");
        else
            setenv("LANG", m_lang.c_str(), 1);
        if (!m_lcAll.empty()) setenv("LC_ALL", m_lcAll.c_str(), 1);
    }
    void Write(const std::string& locale, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the localizer reads it. Opening truncates, so a second call for the same locale replaces
        // the file.
        std::ofstream(m_tmp.path() + "/Localizations/" + locale + ".json") << text;
    }
    TestSupport::TempDir m_tmp{"localizer"};
    std::vector<std::string> m_roots;
    std::string m_lang, m_lcAll;
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const Engine::LogLine& l : m_log->Lines())
            if (l.level == Engine::LogLevel::Warning) out.push_back(l.text);
        return out;
    }
    // Created with the fixture, before SetUp runs, so warnings from the first load are captured
    // too.
    std::unique_ptr<Engine::LogCapture> m_log = std::make_unique<Engine::LogCapture>();
};

TEST_F(LocalizerTest, DeviceLanguagePicksItsFileAndUnknownOnesFallBackToEnglish) {
    struct Case {
        const char* lang;
        const char* locale;
        const char* hello;
    } cases[] = {
        {"fr_FR.UTF-8", "French", "Bonjour"},
        {"en_GB.UTF-8", "English", "Hello"},
        {"it_IT.UTF-8", "English", "Hello"}, // a language without a string file
        {"xx_YY", "English", "Hello"},       // a language the device names oddly
        {"C", "English", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        // Preferences are not cleared between rows: French is still stored when en_GB runs, and
        // English must win all the same.
        Localizer::Reset();
        EXPECT_EQ(Localizer::Instance().CurrentLocale(), c.locale);
        EXPECT_EQ(Localizer::Localize("hello"), c.hello);
        // The locale really in use is stored, not the one asked for: it_IT leaves English here.
        EXPECT_EQ(Engine::Prefs::Current().GetString(Localizer::LocaleSettingKey), c.locale);
    }
}

TEST_F(LocalizerTest, MissingKeyWarnsOnceAndShowsTheEnglishTextOrTheKey) {
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(Localizer::Localize("bye"), "Bye"); // only English has it
    EXPECT_EQ(Localizer::Localize("bye"), "Bye");
    EXPECT_EQ(Localizer::Localize("nowhere"), "nowhere");
    // Three lookups give two warnings: the first 'bye' and 'nowhere'. The repeated 'bye' adds
    // none.
    const std::vector<std::string> w = Warnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], "[Localizer] String for key 'bye' cannot be localized for 'French' locale.");
    // Exists looks at the current locale alone, so it is false for 'bye' although Localize finds
    // the English text.
    EXPECT_FALSE(Localizer::Exists("bye"));
    EXPECT_TRUE(Localizer::Exists("hello"));
}

TEST_F(LocalizerTest, BrokenFilesAreRefusedWholeAndTheFallbackIsLoaded) {
    // In order: a duplicate key, an entry without a value, an object where the array belongs, and
    // JSON cut short. The first has a usable "Hallo" before the duplicate, so getting "Hello"
    // shows that nothing of a refused file is kept.
    const char* broken[] = {
        R"({"strings": [{"key": "hello", "value": "Hallo"}, {"key": "hello", "value": "Servus"}]})",
        R"({"strings": [{"key": "hello"}]})",
        R"({"strings": {"hello": "Hallo"}})",
        R"({"strings": [)",
    };
    setenv("LANG", "de_DE.UTF-8", 1);
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        Write("German", text);
        Localizer::Reset();
        EXPECT_EQ(Localizer::Instance().CurrentLocale(), "English");
        EXPECT_EQ(Localizer::Localize("hello"), "Hello");
    }
    // The file still holds the last broken text. Asked for directly, the load throws instead of
    // falling back.
    EXPECT_THROW(Localizer::Instance().LoadStrings("German"), std::runtime_error);
    EXPECT_EQ(Localizer::Localize("hello"), "Hello"); // a failed load keeps the strings in use
}

TEST_F(LocalizerTest, SelectLocaleRaisesTheChangeOnlyForAnotherLocale) {
    setenv("LANG", "en_US.UTF-8", 1);
    std::vector<std::string> changes;
    // Declared after the vector its callback writes to, so it is destroyed first.
    auto sub = Localizer::Instance().OnLocaleDidChange.Subscribe([&](const std::string& l) { changes.push_back(l); });
    Localizer::SelectLocale("English");
    EXPECT_TRUE(changes.empty());
    Localizer::SelectLocale("French");
    EXPECT_EQ(changes, std::vector<std::string>{"French"});
    EXPECT_EQ(Localizer::Localize("hello"), "Bonjour");
    Localizer::SelectLocale("../English"); // never a path outside the string folder
    // The refused name ends in the English fallback. French was in use, so this counts as a
    // change, reported under the name of the locale loaded.
    EXPECT_EQ(changes, (std::vector<std::string>{"French", "English"}));
    EXPECT_EQ(Localizer::Instance().CurrentLocale(), "English");
}

TEST_F(LocalizerTest, StoredLocaleIsUsedOnlyWhenAskedFor) {
    setenv("LANG", "en_US.UTF-8", 1);
    Engine::Prefs::Current().SetString(Localizer::LocaleSettingKey, "French");
    EXPECT_EQ(Localizer::Localize("hello"), "Hello");
    Engine::LocalizerSettings s;
    s.RestoreSelectedLocale = true;
    // Stored again because the Localize call above has picked English and written it under the
    // same key.
    Engine::Prefs::Current().SetString(Localizer::LocaleSettingKey, "French");
    Localizer::Setup(s, true);
    EXPECT_EQ(Localizer::Localize("hello"), "Bonjour");
}

TEST(LocalizeFormat, PlaceholdersTakeTheirArgumentsInAnyOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"Rank {0}", {"7"}, "Rank 7"},   {"{1} de {0}", {"a", "b"}, "b de a"},
        {"{0}{0}", {"x"}, "xx"},         {"{2} stays", {"a"}, "{2} stays"},
        {"{} {x} {", {"a"}, "{} {x} {"}, {"{0}", {"{1}", "no"}, "{1}"}, // arguments are not expanded again
    };
    // An index without an argument stays as written, as do braces without a number: with one
    // argument, "{2} stays" comes back unchanged.
    for (const Case& c : cases) EXPECT_EQ(Engine::FormatText(c.text, c.args), c.out) << c.text;
}

} // namespace
