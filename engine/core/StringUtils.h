#pragma once
// Small string helpers shared by the engine, the game and the reference backend. Header only,
// so that the backend uses them without linking the engine.
#include <string>
#include <string_view>

namespace Engine {

// s without leading and trailing spaces, tabs, carriage returns and line feeds.
inline std::string Trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(blanks);
    return std::string(s.substr(a, b - a + 1));
}

// The length of the well-formed UTF-8 sequence at s[pos] (1 to 4), or 0 when the bytes there
// are not one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut).
inline size_t Utf8Length(std::string_view s, size_t pos) {
    if (pos >= s.size()) return 0;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (pos + n > s.size()) return 0;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    if (b1 < lo || b1 > hi) return 0;
    for (size_t i = 2; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return n;
}

// s with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
inline std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = Utf8Length(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Outside text for a log line or an answer: at most maxBytes of it (cut on a character
// boundary), with the full length said when it was cut, and always valid UTF-8.
inline std::string Excerpt(std::string_view s, size_t maxBytes = 200) {
    if (s.size() <= maxBytes) return ValidUtf8(s);
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return ValidUtf8(s.substr(0, cut)) + "... (" + std::to_string(s.size()) + " bytes)";
}

} // namespace Engine
