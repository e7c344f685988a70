#pragma once
// Numbers, counts and times as the current language writes them, and plural forms.
//   decimal separator    English 123.5   French, German, Spanish 123,5
//   thousands grouping   English 12,345  French 12 345 (no-break space)  German 12.345
//                        Spanish 12.345 (from five digits on; 1234 stays whole)
//   compact thousands    English 123.5k  French 123,5 k  German 123,5 Tsd.  Spanish 123,5 mil
//   race times           m:ss.hh in English, m:ss,hh in the others (1:23.46, 1:23,46)
// The functions without a language code use the localizer's current language; an unknown
// code writes as English does.
#include <string>
#include <vector>

namespace Engine {

enum class PluralForm { One, Other };

struct NumberFormat {
    const char* decimalSeparator;
    const char* groupSeparator;
    int groupFrom;                // the fewest whole digits that are grouped
    const char* compactThousands; // "{0}k": {0} is the number of thousands
};

class Formats {
public:
    static const NumberFormat& For(const std::string& languageCode);
    // The plural form of a count in the language (CLDR's rules: French takes 0 and 1 as one;
    // English, German and Spanish only 1).
    static PluralForm Plural(const std::string& languageCode, long long count);
    static const char* PluralSuffix(PluralForm form); // "one", "other"

    // value rounded to at most maxDecimals (halves to even; trailing zeros dropped), with
    // the language's separators: 12345.25 with 1 decimal is "12,345.2" in English.
    static std::string Number(double value, int maxDecimals, const std::string& languageCode);
    static std::string Number(double value, int maxDecimals = 0);
    // Up to 9999 the whole number, ungrouped; from 10000 on thousands with one decimal in
    // the language's compact form ("10k", "10.2k", "99.9k", "100k"; tenths round halves to even).
    static std::string Compact(double value, const std::string& languageCode);
    static std::string Compact(double value);
    // A race time: minutes, seconds with two digits, the decimal separator and hundredths
    // (83.456 s is "1:23.46"); none or a negative time is "--:--.--" ("--:--,--").
    static std::string RaceTime(float seconds, const std::string& languageCode);
    static std::string RaceTime(float seconds);
    static std::string NoRaceTime(const std::string& languageCode);
    static std::string NoRaceTime();
};

// The text of key + "." + the plural form of count ("common.unlock_in_ranks.one"), falling
// back to key + ".other", with {0} the count written as Formats::Number writes it and
// {1}, {2}, ... the further arguments.
std::string LocalizePlural(const std::string& key, long long count, const std::vector<std::string>& moreArgs = {});

} // namespace Engine
