#include "server/RequestRules.h"

namespace SkidlarkServer {
namespace {

bool AllOf(const std::string& s, size_t minLen, size_t maxLen, bool (*ok)(char)) {
    if (s.size() < minLen || s.size() > maxLen) return false;
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}
bool AlNum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

} // namespace

bool RequestRules::IsPlayerId(const std::string& s) {
    if (s.empty() || !AlNum(s[0])) return false;
    return AllOf(s, 1, c_MaxIdLength, [](char c) { return AlNum(c) || c == '.' || c == '_' || c == ':' || c == '-'; });
}

bool RequestRules::IsContentId(const std::string& s) {
    return AllOf(s, 1, c_MaxIdLength, [](char c) { return AlNum(c) || c == '_' || c == '-'; });
}

bool RequestRules::IsCountry(const std::string& s) { return AllOf(s, 2, 3, AlNum); }

bool RequestRules::IsColor(const std::string& s) {
    return AllOf(s, 1, 4, [](char c) { return c >= '0' && c <= '9'; });
}

bool RequestRules::IsName(const std::string& s) {
    size_t count = 0;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return false;
        i += len;
        ++count;
    }
    return count >= 1 && count <= c_MaxNameCodePoints;
}

bool RequestRules::JsonDepthWithin(const std::string& text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace SkidlarkServer

namespace SkidlarkServer {

bool RequestRules::IsPostId(const std::string& s) {
    if (s.size() < 8 || s.size() > 64) return false;
    for (char c : s)
        if (!AlNum(c) && c != '_' && c != '-') return false;
    return true;
}

} // namespace SkidlarkServer
