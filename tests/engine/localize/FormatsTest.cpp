// Numbers, counts, race times and plural forms as each language writes them.
#include <gtest/gtest.h>

#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "tests/support/TestUtil.h"

using Engine::Formats;
using Engine::PluralForm;

TEST(Formats, NumbersCountsAndTimesPerLanguage) {
    // The expected space is the no-break one, so an ordinary space in the output fails.
    const std::string nbsp = "\u00A0";
    struct Case {
        const char* lang;
        double number;
        // An upper limit, not a fixed width: 0.5 with two decimals is written "0.5".
        int decimals;
        const char* numberText;
        double coins;
        std::string compactText;
        float time;
        const char* timeText;
    };
    // Ties go to the even digit: 12345.25 gives .2, 2.5 gives 2, and 10050 is 10.05 thousand, so
    // 10.0 and then "10k". Shortening starts at 10000; 9999 stays whole and ungrouped. Spanish
    // leaves four digits ungrouped, -0.04 loses its sign, and 59.999 s carries into the minute.
    const Case cases[] = {
        {"en", 12345.25, 1, "12,345.2", 123456, "123.5k", 83.456f, "1:23.46"},
        {"fr", 12345.25, 1, "12\u00A0345,2", 123456, "123,5" + nbsp + "k", 83.456f, "1:23,46"},
        {"de", 12345.25, 1, "12.345,2", 123456, "123,5" + nbsp + "Tsd.", 83.456f, "1:23,46"},
        {"es", 12345.25, 1, "12.345,2", 123456, "123,5" + nbsp + "mil", 83.456f, "1:23,46"},
        {"es", 1234, 0, "1234", 10000, "10" + nbsp + "mil", 9.05f, "0:09,05"},
        {"en", 1234, 0, "1,234", 9999, "9999", 600.0f, "10:00.00"},
        {"en", -0.04, 1, "0", 10050, "10k", 59.999f, "1:00.00"},
        {"en", 2.5, 0, "2", 99950, "100k", 3599.99f, "59:59.99"},
        {"xx", 0.5, 2, "0.5", 1234567, "1234.6k", 61.07f, "1:01.07"}, // an unknown language writes as English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.numberText);
        EXPECT_EQ(Formats::Number(c.number, c.decimals, c.lang), c.numberText);
        EXPECT_EQ(Formats::Compact(c.coins, c.lang), c.compactText);
        EXPECT_EQ(Formats::RaceTime(c.time, c.lang), c.timeText);
    }
    // Zero, negative and NaN all count as no time, with the dashes still split by the language's
    // own decimal mark. NaN needs its own row because every ordering comparison with it is false.
    EXPECT_EQ(Formats::RaceTime(0.0f, "en"), "--:--.--");
    EXPECT_EQ(Formats::RaceTime(-2.0f, "de"), "--:--,--");
    EXPECT_EQ(Formats::RaceTime(std::nanf(""), "en"), "--:--.--");
}

// French takes zero as singular where the other three use the plural, and in English -1 is not
// treated as 1.
TEST(Formats, PluralFormsFollowEachLanguagesRule) {
    struct Case {
        const char* lang;
        long long count;
        PluralForm form;
    } cases[] = {
        {"en", 1, PluralForm::One},   {"en", 0, PluralForm::Other},  {"en", 2, PluralForm::Other},
        {"de", 1, PluralForm::One},   {"de", 0, PluralForm::Other},  {"es", 1, PluralForm::One},
        {"es", 0, PluralForm::Other}, {"fr", 0, PluralForm::One},    {"fr", 1, PluralForm::One},
        {"fr", 2, PluralForm::Other}, {"en", -1, PluralForm::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(Formats::Plural(c.lang, c.count), c.form) << c.lang << " " << c.count;
}

TEST(Formats, APluralKeyPicksItsFormInTheCurrentLanguage) {
    TestSupport::UseLocale("English");
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 1), "UNLOCK IN\n1 RANK");
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 0), "UNLOCK IN\n0 RANKS");
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 1200), "UNLOCK IN\n1,200 RANKS");
    // With no language given the current one applies. 10.25 is a tie and goes to 10.2.
    EXPECT_EQ(Formats::Compact(10250), "10.2k");
    Engine::Localizer::SelectLocale("German");
    EXPECT_EQ(Engine::LocalizePlural("common.unlock_in_ranks", 1200), "FREI IN\n1.200 RÄNGEN");
    EXPECT_EQ(Formats::RaceTime(83.456f), "1:23,46");
    // The locale is shared state, so later tests would otherwise run in German. Failed
    // expectations above do not end the test, so this line is still reached.
    Engine::Localizer::Reset();
}
