#pragma once
// What the backend accepts in path segments and bodies. Everything outside these rules is
// answered 400 before it reaches the store.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SkidlarkServer {

class RequestRules {
public:
    static constexpr size_t c_MaxIdLength = 64;
    static constexpr size_t c_MaxNameCodePoints = 32;
    static constexpr int64_t c_MaxKillsPerPost = 200;
    static constexpr int64_t c_MinRaceTime = 500;    // hundredths of a second: 5 s
    static constexpr int64_t c_MaxRaceTime = 360000; // one hour
    static constexpr int c_MaxPilots = 100;
    static constexpr size_t c_MaxCareerArenas = 64;

    // Player ids: 1 to 64 of A-Z a-z 0-9 . _ : -, beginning with a letter or digit
    static bool IsPlayerId(const std::string& s);
    // Display names: valid UTF-8, 1 to 32 code points, no control characters. Anything else
    // (quotes, semicolons, percent signs...) is kept verbatim.
    static bool IsName(const std::string& s);
    // Two or three letters or digits (ISO 3166 alpha-2, or a UN M.49 region such as 419).
    static bool IsCountry(const std::string& s);
    // Level, car and sticker ids: 1 to 64 of A-Z a-z 0-9 _ -
    static bool IsContentId(const std::string& s);
    // A post's identity: 8 to 64 of A-Z a-z 0-9 _ -
    static bool IsPostId(const std::string& s);
    // Colour index as decimal text, 0 to 9999.
    static bool IsColor(const std::string& s);
    static bool IsKills(int64_t v) { return v >= 1 && v <= c_MaxKillsPerPost; }
    static bool IsRaceTime(int64_t v) { return v >= c_MinRaceTime && v <= c_MaxRaceTime; }
    // Why the framing of a request's head cannot be trusted ("" when it can): a header name
    // that is not a token (a space before the colon), HTTP/1.1 without exactly one Host, a
    // Transfer-Encoding other than one "chunked", both Transfer-Encoding and Content-Length,
    // Content-Length values that differ or are not a number, a body on a method that has
    // none. Header names compare without case.
    using HeaderList = std::vector<std::pair<std::string, std::string>>;
    static std::string FramingError(const std::string& method, const std::string& version, const HeaderList& headers);
    // True when the JSON text's arrays and objects nest at most `maxDepth` deep (brackets
    // inside strings do not count). Checked before parsing, in one pass.
    static bool JsonDepthWithin(const std::string& text, int maxDepth);
};

} // namespace SkidlarkServer
