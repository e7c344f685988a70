/*
 * Decides which ids, names and request heads are acceptable, by plain scans over bytes that touch
 * no shared state. The id, country and colour checks pass a length range and a character test to
 * AllOf, while IsName decodes UTF-8 itself because its limit counts code points. FramingError
 * works on the head alone and returns the reason as text, and JsonDepthWithin is a cheap scan
 * meant to run ahead of a real parser.
 */
#include "server/RequestRules.h"

namespace SkidlarkServer {
namespace {

// Both bounds are inclusive and count bytes. The test is a plain function pointer, so a lambda
// passed here cannot capture anything.
bool AllOf(const std::string& s, size_t minLen, size_t maxLen, bool (*ok)(char)) {
    if (s.size() < minLen || s.size() > maxLen) return false;
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}
// Explicit ranges keep the answer independent of the locale, and bytes from 0x80 up fail whether
// char is signed or not.
bool AlNum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

} // namespace

bool RequestRules::IsPlayerId(const std::string& s) {
    // The empty test must come first because s[0] is read next. The stricter first character turns
    // away ids such as "-a" or "..".
    if (s.empty() || !AlNum(s[0])) return false;
    return AllOf(s, 1, c_MaxIdLength, [](char c) { return AlNum(c) || c == '.' || c == '_' || c == ':' || c == '-'; });
}

bool RequestRules::IsContentId(const std::string& s) {
    return AllOf(s, 1, c_MaxIdLength, [](char c) { return AlNum(c) || c == '_' || c == '-'; });
}

bool RequestRules::IsCountry(const std::string& s) { return AllOf(s, 2, 3, AlNum); }

// Leading zeros pass, so "7" and "0007" are both accepted and stay different texts.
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
        // The lead byte gives the length and the top bits; each following byte adds six more. For
        // C3 A9, cp starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9, one code point from two
        // bytes.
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
        // A sequence cut off by the end of the text fails here, before the loop below would read
        // past it.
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
    // The limit is on code points, so 32 characters of four bytes each, 128 bytes in all, still
    // pass.
    return count >= 1 && count <= c_MaxNameCodePoints;
}

// Counts brackets without matching their kinds, so a true result does not mean valid JSON. With
// maxDepth 2, [[1],[2]] peaks at 2 and passes, while [[[ fails at its third bracket.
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

namespace SkidlarkServer {
namespace {
bool IsTokenChar(char c) {
    static const std::string extra = "!#$%&'*+-.^_`|~";
    return AlNum(c) || extra.find(c) != std::string::npos;
}
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string TrimSpace(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
} // namespace

std::string RequestRules::FramingError(const std::string& method, const std::string& version,
                                       const HeaderList& headers) {
    size_t hosts = 0, codings = 0;
    std::string coding, length;
    for (const auto& [name, value] : headers) {
        if (name.empty()) return "a header without a name";
        for (char c : name)
            if (!IsTokenChar(c)) return "a malformed header name";
        const std::string key = Lower(name);
        if (key == "host") ++hosts;
        // Counting the headers as well as keeping the last value catches a repeated header, and a
        // list such as "gzip, chunked" fails the comparison after the loop.
        if (key == "transfer-encoding") {
            ++codings;
            coding = Lower(TrimSpace(value));
        }
        if (key == "content-length") {
            const std::string v = TrimSpace(value);
            // Twelve digits at most keeps std::stoull from overflowing, and digits alone keep it
            // from throwing.
            if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos)
                return "bad Content-Length";
            // Compared as numbers, so "5" and "05" agree.
            if (!length.empty() && std::stoull(v) != std::stoull(length)) return "differing Content-Length values";
            length = v;
        }
    }
    if (version == "HTTP/1.1" && hosts != 1) return "HTTP/1.1 needs one Host header";
    if (codings > 0) {
        if (codings > 1 || coding != "chunked") return "unsupported Transfer-Encoding (only chunked)";
        if (!length.empty()) return "both Transfer-Encoding and Content-Length";
        if (version != "HTTP/1.1") return "Transfer-Encoding needs HTTP/1.1";
    }
    const bool bodiless = method == "GET" || method == "HEAD" || method == "DELETE" || method == "OPTIONS";
    // A Content-Length of 0 is allowed on these methods because it announces no body.
    if (bodiless && (codings > 0 || (!length.empty() && std::stoull(length) != 0)))
        return "a body on a " + method + " request";
    return "";
}

} // namespace SkidlarkServer
