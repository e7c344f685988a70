/*
 * Writes numbers, short thousands, race times and counted phrases in the style of a language,
 * taken from one table of separators and patterns. The overloads without a language code look up
 * the current one and pass it on. A code that is not in the table gets the English style.
 */
#include "engine/localize/Formats.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/localize/Localizer.h"

namespace Engine {
namespace {
// The entries last for the whole run, which is why For can hand out references to them.
struct LanguageFormat {
    const char* code;
    NumberFormat format;
};
// A no-break space (U+00A0, which every font of the game has) between French groups and
// before the units, so a number never wraps away from its unit.
constexpr LanguageFormat c_Formats[] = {
    {"en", {".", ",", 4, "{0}k"}},
    {"fr", {",", "\u00A0", 4, "{0}\u00A0k"}},
    {"de", {",", ".", 4, "{0}\u00A0Tsd."}},
    {"es", {",", ".", 5, "{0}\u00A0mil"}},
};

std::string CurrentCode() {
    try {
        // If the localizer throws, numbers can still be written, in the English style.
        return Localizer::Instance().CurrentLanguageCode();
    } catch (...) {
        return "en";
    }
}

// Expects bare digits without a sign. Below groupFrom digits nothing is grouped: Spanish starts at
// 5, so 1234 stays as it is and 12345 becomes 12.345.
std::string Grouped(const std::string& digits, const NumberFormat& f) {
    if (static_cast<int>(digits.size()) < f.groupFrom) return digits;
    std::string out;
    // The first group takes the leftover digits: 1 for 1234567. When the length divides by 3 it
    // takes a full 3, or the text would start with a separator.
    const size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); i += 3) out += std::string(f.groupSeparator) + digits.substr(i, 3);
    return out;
}
} // namespace

const NumberFormat& Formats::For(const std::string& languageCode) {
    for (const LanguageFormat& l : c_Formats)
        if (languageCode == l.code) return l.format;
    // The fallback is the first row, so English has to stay there.
    return c_Formats[0].format;
}

PluralForm Formats::Plural(const std::string& languageCode, long long count) {
    // French uses the singular for 0 as well as 1.
    if (languageCode == "fr") return count == 0 || count == 1 ? PluralForm::One : PluralForm::Other;
    return count == 1 ? PluralForm::One : PluralForm::Other;
}

const char* Formats::PluralSuffix(PluralForm form) { return form == PluralForm::One ? "one" : "other"; }

std::string Formats::Number(double value, int maxDecimals, const std::string& languageCode) {
    const NumberFormat& f = For(languageCode);
    if (!std::isfinite(value)) return "-";
    if (maxDecimals < 0) maxDecimals = 0;
    // Keeps the scale small and the fraction within the 16 characters of buf.
    if (maxDecimals > 6) maxDecimals = 6;
    const double scale = std::pow(10.0, maxDecimals);
    // Halves to even, as the default floating-point rounding does.
    const double scaled = std::nearbyint(std::fabs(value) * scale);
    // Close to 2^53, about 9.007e15, a double stops holding every whole number, so decimals and
    // grouping are dropped.
    if (scaled > 9e15) return std::to_string(static_cast<long long>(value));
    const auto units = static_cast<long long>(scaled);
    const long long whole = units / static_cast<long long>(scale);
    long long fraction = units % static_cast<long long>(scale);
    // The sign depends on the rounded value: -0.04 with one decimal gives "0", not "-0".
    std::string out = (value < 0 && units != 0 ? "-" : "") + Grouped(std::to_string(whole), f);
    if (fraction != 0) {
        char buf[16];
        // Leading zeros matter: 3.05 with two decimals leaves fraction 5, which must read "05".
        // Trailing zeros then go, so 1.50 becomes 1.5.
        std::snprintf(buf, sizeof buf, "%0*lld", maxDecimals, fraction);
        std::string digits = buf;
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        out += f.decimalSeparator + digits;
    }
    return out;
}

std::string Formats::Number(double value, int maxDecimals) { return Number(value, maxDecimals, CurrentCode()); }

std::string Formats::Compact(double value, const std::string& languageCode) {
    const double n = std::nearbyint(value);
    // Tested after rounding, so 9999.6 counts as 10000 and becomes "10k" in English.
    if (n <= 9999.0) return std::to_string(static_cast<long long>(n));
    // Counts tenths of a thousand: 12345 gives 123, written 12.3k in English.
    const long long tenths = static_cast<long long>(std::nearbyint(n / 100.0));
    const NumberFormat& f = For(languageCode);
    std::string thousands = std::to_string(tenths / 10);
    if (tenths % 10 != 0) thousands += f.decimalSeparator + std::to_string(tenths % 10);
    return FormatText(f.compactThousands, {thousands});
}

std::string Formats::Compact(double value) { return Compact(value, CurrentCode()); }

std::string Formats::RaceTime(float seconds, const std::string& languageCode) {
    // Written this way round so that NaN gets the placeholder too, along with zero and negative
    // times.
    if (!(seconds > 0.0f)) return NoRaceTime(languageCode);
    // Rounding to hundredths before splitting lets the carry reach the minutes: 59.999 gives 6000
    // and so 1:00.00, not 0:60.00.
    const long n = std::lround(std::nearbyint(seconds * 100.0f));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld:%02ld%s%02ld", n / 6000, (n / 100) % 60, For(languageCode).decimalSeparator,
                  n % 100);
    return buf;
}

std::string Formats::RaceTime(float seconds) { return RaceTime(seconds, CurrentCode()); }

std::string Formats::NoRaceTime(const std::string& languageCode) {
    return std::string("--:--") + For(languageCode).decimalSeparator + "--";
}

std::string Formats::NoRaceTime() { return NoRaceTime(CurrentCode()); }

std::string LocalizePlural(const std::string& key, long long count, const std::vector<std::string>& moreArgs) {
    // Read once, so the plural form and the digits follow the same language.
    const std::string code = CurrentCode();
    std::string chosen = key + "." + Formats::PluralSuffix(Formats::Plural(code, count));
    // A language without a separate text for the form falls back to the general one.
    if (!Localizer::Exists(chosen)) chosen = key + ".other";
    // The count is the first argument, and moreArgs follow it.
    std::vector<std::string> args{Formats::Number(static_cast<double>(count), 0, code)};
    args.insert(args.end(), moreArgs.begin(), moreArgs.end());
    return LocalizeFormat(chosen, args);
}

} // namespace Engine
