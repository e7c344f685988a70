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

} // namespace Engine
