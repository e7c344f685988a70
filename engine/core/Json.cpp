/*
 * Implements a JSON value with lookup, conversion, comparison, a text reader and a writer. Objects
 * keep their members in a vector in insertion order; larger ones add a hash table of positions
 * into it, which has to be updated whenever members are added or removed. Parse runs JsonParser
 * into a separate value, hands that over only on success, and turns a failure offset into a line
 * and column. Dump walks the finished tree recursively and appends to one string.
 */
#include "engine/core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/StringUtils.h"

namespace Engine {

Json Json::MakeArray(std::initializer_list<Json> items) {
    Json j = MakeArray();
    for (auto& i : items) j.m_array.push_back(i);
    return j;
}

Json Json::MakeObject(std::initializer_list<Member> members) {
    Json j = MakeObject();
    // Assignment by name makes a repeated member keep its first position and take its last value:
    // a=1, b=2, a=3 gives a=3, b=2.
    for (auto& m : members) j[m.first] = m.second;
    return j;
}

const char* Json::TypeName() const {
    switch (m_type) {
    case Type::Null: return "null";
    case Type::Bool: return "boolean";
    case Type::Int:
    case Type::Double: return "number";
    case Type::String: return "string";
    case Type::Array: return "array";
    case Type::Object: return "object";
    }
    return "null";
}

int64_t Json::AsInt64(int64_t fallback) const {
    if (m_type == Type::Int) return m_int;
    if (m_type == Type::Double && std::isfinite(m_double)) {
        // Saturate: converting a double outside the range of int64 is undefined.
        if (m_double >= 9223372036854775807.0) return INT64_MAX;
        // The upper literal rounds to 2^63 as a double, the first value that no longer fits, hence
        // the >= above. The lower bound is exactly representable.
        if (m_double <= -9223372036854775808.0) return INT64_MIN;
        // The cast drops the fraction toward zero, so -2.7 reads as -2.
        return static_cast<int64_t>(m_double);
    }
    return fallback;
}

int Json::AsInt(int fallback) const {
    if (m_type == Type::Int) {
        // Saturates instead of wrapping: 3000000000 reads as 2147483647.
        if (m_int > INT32_MAX) return INT32_MAX;
        if (m_int < INT32_MIN) return INT32_MIN;
        return static_cast<int>(m_int);
    }
    // NaN and infinity fail this test and give the fallback; finite values saturate first, since
    // casting one outside the range of int is undefined.
    if (m_type == Type::Double && std::isfinite(m_double)) {
        if (m_double > INT32_MAX) return INT32_MAX;
        if (m_double < INT32_MIN) return INT32_MIN;
        return static_cast<int>(m_double);
    }
    return fallback;
}

double Json::AsDouble(double fallback) const {
    if (m_type == Type::Double) return m_double;
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (m_type == Type::Int) return static_cast<double>(m_int);
    return fallback;
}

const std::string& Json::AsString() const {
    // A shared static lets the function return a reference for values of other types too.
    static const std::string empty;
    return m_type == Type::String ? m_string : empty;
}

size_t Json::size() const {
    if (m_type == Type::Array) return m_array.size();
    if (m_type == Type::Object) return m_object.size();
    return 0;
}

const Json& Json::operator[](size_t i) const {
    // Reading past the end, or indexing something that is not an array, gives this shared null
    // instead of touching the vector.
    static const Json null;
    return (m_type == Type::Array && i < m_array.size()) ? m_array[i] : null;
}

// Writable access changes the value to fit: anything but an array is replaced by an empty one, and
// an index past the end fills the gap with nulls. On an empty array, index 3 leaves four elements.
// Growth may invalidate references to elements taken earlier.
Json& Json::operator[](size_t i) {
    if (m_type != Type::Array) {
        *this = MakeArray();
    }
    if (i >= m_array.size()) m_array.resize(i + 1);
    return m_array[i];
}

void Json::push_back(Json v) {
    // As with the writable index, a value of another type is discarded before the append.
    if (m_type != Type::Array) *this = MakeArray();
    m_array.push_back(std::move(v));
}

namespace {
size_t HashKey(std::string_view key) { return std::hash<std::string_view>{}(key); }
} // namespace

// Gives the position in m_object, or npos for a missing name or a value that is not an object. An
// empty m_index means the members are scanned in order; otherwise the hash table is probed slot by
// slot from the key's home slot.
size_t Json::FindIndex(std::string_view key) const {
    if (m_type != Type::Object) return std::string::npos;
    if (m_index.empty()) {
        for (size_t i = 0; i < m_object.size(); ++i)
            if (m_object[i].first == key) return i;
        return std::string::npos;
    }
    // The table size is a power of two, 16 or a doubling of it, so the mask acts as a modulo.
    const size_t mask = m_index.size() - 1;
    // The loop has no bound of its own: it ends because IndexInsert keeps at least half of the
    // slots empty.
    for (size_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
        // Slots store the position plus one, which leaves 0 free to mark an empty slot.
        uint32_t v = m_index[slot];
        if (v == 0) return std::string::npos;
        if (m_object[v - 1].first == key) return v - 1;
    }
}

// Expects the member to be in m_object already, since both the size tests and the hash read it
// from there. Up to c_IndexFrom members no table is kept. A table of 128 slots serves up to 64
// members; the 65th leads to a rebuild with 512 slots.
void Json::IndexInsert(size_t member) {
    if (m_object.size() <= c_IndexFrom) return;
    // Keep the table at most half full.
    if (m_index.size() < m_object.size() * 2) {
        RebuildIndex();
        return;
    }
    const size_t mask = m_index.size() - 1;
    size_t slot = HashKey(m_object[member].first) & mask;
    while (m_index[slot] != 0) slot = (slot + 1) & mask;
    m_index[slot] = static_cast<uint32_t>(member + 1);
}

void Json::RebuildIndex() {
    m_index.clear();
    // Leaving the table empty sends FindIndex back to its plain scan.
    if (m_object.size() <= c_IndexFrom) return;
    // Room for four times the members leaves space for further inserts before the next rebuild: 20
    // members need 80 slots, which rounds up to 128.
    size_t cap = 16;
    while (cap < m_object.size() * 4) cap *= 2;
    m_index.assign(cap, 0);
    const size_t mask = cap - 1;
    for (size_t i = 0; i < m_object.size(); ++i) {
        size_t slot = HashKey(m_object[i].first) & mask;
        while (m_index[slot] != 0) slot = (slot + 1) & mask;
        m_index[slot] = static_cast<uint32_t>(i + 1);
    }
}

// Looks a member up for writing and adds it as null when missing; a value that is not an object is
// first replaced by an empty one. The returned reference points into the member vector, so adding
// or erasing another member may invalidate it.
Json& Json::operator[](const std::string& key) {
    if (m_type != Type::Object) *this = MakeObject();
    size_t i = FindIndex(key);
    if (i != std::string::npos) return m_object[i].second;
    m_object.emplace_back(key, Json());
    IndexInsert(m_object.size() - 1);
    return m_object.back().second;
}

const Json* Json::Find(std::string_view key) const {
    size_t i = FindIndex(key);
    return i == std::string::npos ? nullptr : &m_object[i].second;
}

Json* Json::Find(std::string_view key) {
    size_t i = FindIndex(key);
    return i == std::string::npos ? nullptr : &m_object[i].second;
}

// A missing member and one that is explicitly null look the same here; use Find to tell them
// apart.
const Json& Json::At(std::string_view key) const {
    static const Json null;
    const Json* j = Find(key);
    return j ? *j : null;
}

bool Json::Erase(std::string_view key) {
    size_t i = FindIndex(key);
    if (i == std::string::npos) return false;
    m_object.erase(m_object.begin() + static_cast<std::ptrdiff_t>(i));
    // Members behind the erased one moved down by one, so their stored positions are stale. The
    // rebuild also drops the table once the object is small enough, and makes each erase linear in
    // the number of members.
    RebuildIndex();
    return true;
}

std::string Json::GetString(std::string_view key, const std::string& fallback) const {
    const Json* j = Find(key);
    // No conversion takes place: a number or null under this name gives the fallback, just like a
    // missing member.
    return j && j->IsString() ? j->m_string : fallback;
}
double Json::GetDouble(std::string_view key, double fallback) const {
    const Json* j = Find(key);
    return j ? j->AsDouble(fallback) : fallback;
}
int Json::GetInt(std::string_view key, int fallback) const {
    const Json* j = Find(key);
    // The fallback covers both a missing member and one that is not a finite number; large values
    // saturate as in AsInt.
    return j ? j->AsInt(fallback) : fallback;
}
bool Json::GetBool(std::string_view key, bool fallback) const {
    const Json* j = Find(key);
    return j ? j->AsBool(fallback) : fallback;
}

// Numbers compare by value across the two number types, so 1 equals 1.0. Two Ints are compared as
// integers, because going through double could make large neighbours look equal.
bool Json::operator==(const Json& o) const {
    if (IsNumber() && o.IsNumber()) {
        if (m_type == Type::Int && o.m_type == Type::Int) return m_int == o.m_int;
        return AsDouble() == o.AsDouble();
    }
    if (m_type != o.m_type) return false;
    switch (m_type) {
    case Type::Null: return true;
    case Type::Bool: return m_bool == o.m_bool;
    case Type::String: return m_string == o.m_string;
    case Type::Array: return m_array == o.m_array;
    // This compares the member vectors, so order counts: the same members added in another order
    // are not equal.
    case Type::Object: return m_object == o.m_object;
    // Int and Double do not get here, as the number branch above has already returned.
    default: return false;
    }
}

namespace {
void LineColumn(std::string_view text, size_t byte, size_t& line, size_t& col) {
    line = 1;
    col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
}

// Always valid UTF-8 out: a byte that is not part of a well-formed sequence (text from
// outside that never went through the reader) is written as U+FFFD.
void EscapeTo(std::string& out, const std::string& s) {
    out.push_back('"');
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = Utf8Length(s, i);
            if (n == 0) {
                // Only one byte is skipped, so a well-formed sequence right behind a bad byte is
                // still copied whole.
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}
} // namespace

// The reader: one loop over the text with an explicit stack of open arrays and objects, so a
// deep text costs heap, not native stack, and is refused past the depth limit.
class JsonParser {
public:
    // Keeps only a view of the text, so the text has to outlive the parser.
    JsonParser(std::string_view text, const Json::Limits& limits) : m_text(text), m_limits(limits) {}

    bool Run(Json& out, std::string& reason, size_t& at) {
        // Checked before anything is read, so an oversized text costs no parsing and reports
        // offset 0.
        if (m_text.size() > m_limits.maxBytes) {
            at = 0;
            reason = "text of " + std::to_string(m_text.size()) + " bytes is over the limit of " +
                     std::to_string(m_limits.maxBytes) + " bytes";
            return false;
        }
        bool ok = Document(out);
        if (!ok) {
            reason = m_reason;
            at = m_at;
        }
        return ok;
    }

private:
    // A container whose closing bracket has not been read yet, holding what was parsed of it so
    // far.
    struct Open {
        Json value;
        std::string key; // the member being read, in an object
    };

    // Returns false so that callers can write return Fail(...). The reported position is wherever
    // m_pos stands, which is why some callers move it back first.
    bool Fail(const std::string& reason) {
        m_reason = reason;
        m_at = m_pos;
        return false;
    }
    void SkipSpace() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Does no bounds check: callers test AtEnd first.
    char Peek() const { return m_text[m_pos]; }

    // The outer loop reads one value; the inner loop hands it upwards and closes containers. For
    // [1,[2]]: 1 goes into the outer array, the comma leads back to the outer loop, 2 goes into
    // the inner array, its bracket turns that array into the finished value, which joins the outer
    // array, and the last bracket empties the stack.
    bool Document(Json& out) {
        std::vector<Open> stack;
        Json value;
        for (;;) {
            // A value: a scalar, or the opening of an array or object.
            SkipSpace();
            if (AtEnd()) return Fail(stack.empty() ? "empty text, expected a value" : "unexpected end of text");
            char c = Peek();
            if (c == '[' || c == '{') {
                // Counts containers already open: with a limit of 2, [[1]] is read and [[[1]]] is
                // refused.
                if (static_cast<int>(stack.size()) >= m_limits.maxDepth)
                    return Fail("nested deeper than " + std::to_string(m_limits.maxDepth) + " levels");
                ++m_pos;
                stack.push_back({c == '[' ? Json::MakeArray() : Json::MakeObject(), {}});
                SkipSpace();
                if (AtEnd()) return Fail("unexpected end of text");
                // Empty containers have to be closed here, because past this point a value or a
                // member name is required. That also makes [1,] fail, since the comma demands
                // another value.
                if (c == '[' && Peek() == ']') {
                    ++m_pos;
                    value = std::move(stack.back().value);
                    stack.pop_back();
                } else if (c == '{' && Peek() == '}') {
                    ++m_pos;
                    value = std::move(stack.back().value);
                    stack.pop_back();
                } else {
                    // The first name is read before its value and waits in the stack entry until
                    // the value is complete.
                    if (c == '{' && !Key(stack.back().key)) return false;
                    continue;
                }
            } else if (!Scalar(value)) {
                return false;
            }
            // The value is complete: hand it to the open container, closing as many as end here.
            for (;;) {
                if (stack.empty()) {
                    SkipSpace();
                    if (!AtEnd()) return Fail("unexpected text after the value");
                    out = std::move(value);
                    return true;
                }
                // This reference ends with pop_back, so a closed container is moved out before its
                // entry is removed.
                Open& top = stack.back();
                // Members are stored by name, so a repeated name overwrites: {"a":1,"a":2} ends
                // with a single a of 2.
                if (top.value.IsArray())
                    top.value.m_array.push_back(std::move(value));
                else
                    top.value[top.key] = std::move(value);
                SkipSpace();
                if (AtEnd()) return Fail("unexpected end of text");
                char d = Peek();
                const bool isArray = top.value.IsArray();
                if (d == ',') {
                    ++m_pos;
                    if (!isArray && !Key(top.key)) return false;
                    break; // the next value
                }
                if ((isArray && d == ']') || (!isArray && d == '}')) {
                    ++m_pos;
                    // Parsed documents are kept (the template cache): drop the spare room
                    // the vector's growth left behind.
                    if (isArray)
                        top.value.m_array.shrink_to_fit();
                    else
                        top.value.m_object.shrink_to_fit();
                    // The closed container becomes the finished value, and the next pass gives it
                    // to its parent or returns it as the result.
                    value = std::move(top.value);
                    stack.pop_back();
                    continue;
                }
                return Fail(isArray ? "expected ',' or ']'" : "expected ',' or '}'");
            }
        }
    }

    // A member name and its colon.
    bool Key(std::string& key) {
        SkipSpace();
        if (AtEnd()) return Fail("unexpected end of text");
        if (Peek() != '"') return Fail("expected a member name in double quotes");
        if (!String(key)) return false;
        SkipSpace();
        if (AtEnd() || Peek() != ':') return Fail("expected ':' after the member name");
        ++m_pos;
        return true;
    }

    bool Literal(const char* word, Json value, Json& out) {
        size_t n = std::strlen(word);
        // substr stops at the end of the text, so a cut-off word such as tru just compares
        // unequal. Letters after a full word are left for the caller, which refuses them as
        // unexpected.
        if (m_text.substr(m_pos, n) != word) return Fail("invalid literal");
        m_pos += n;
        out = std::move(value);
        return true;
    }

    // The first character alone decides the kind of value; Document has already made sure there is
    // one.
    bool Scalar(Json& out) {
        char c = Peek();
        if (c == '"') {
            std::string s;
            if (!String(s)) return false;
            out = Json(std::move(s));
            return true;
        }
        if (c == 't') return Literal("true", Json(true), out);
        if (c == 'f') return Literal("false", Json(false), out);
        if (c == 'n') return Literal("null", Json(), out);
        if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
        return Fail(std::string("unexpected character ") + Describe(c));
    }

    static std::string Describe(char c) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) return std::string("'") + c + "'";
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%02x", u);
        return buf;
    }

    // Walks the JSON grammar first and converts afterwards, because from_chars alone would also
    // take forms JSON forbids, such as leading zeros. A fraction or exponent makes the result a
    // Double even if its value is whole, so 1e2 is not an Int.
    bool Number(Json& out) {
        const size_t start = m_pos;
        bool integral = true;
        if (Peek() == '-') ++m_pos;
        auto digits = [&] {
            size_t from = m_pos;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++m_pos;
            return m_pos - from;
        };
        if (AtEnd()) return Fail("unexpected end of text in a number");
        if (Peek() == '0') {
            ++m_pos;
            // A lone 0 and 0.5 pass, while 01 stops here.
            if (!AtEnd() && Peek() >= '0' && Peek() <= '9') return Fail("a number may not start with 0");
        } else if (digits() == 0) {
            return Fail("expected a digit");
        }
        if (!AtEnd() && Peek() == '.') {
            integral = false;
            ++m_pos;
            if (digits() == 0) return Fail("expected a digit after '.'");
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            integral = false;
            ++m_pos;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++m_pos;
            if (digits() == 0) return Fail("expected a digit in the exponent");
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        if (integral) {
            int64_t v = 0;
            auto r = std::from_chars(first, last, v);
            // An integer too large for int64 falls through to the double conversion:
            // 9223372036854775808 becomes a Double.
            if (r.ec == std::errc() && r.ptr == last) {
                out = Json(static_cast<long long>(v));
                return true;
            }
        }
        double d = 0.0;
        auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow has no finite value.
            if (std::isinf(std::strtod(std::string(first, last).c_str(), nullptr))) {
                // Moves the reported position from the end of the number back to its start.
                m_pos = start;
                return Fail("number out of range");
            }
            d = 0.0;
        } else if (r.ec != std::errc() || r.ptr != last) {
            m_pos = start;
            return Fail("invalid number");
        }
        out = Json(d);
        return true;
    }

    // Encodes one code point in one to four bytes; 0x20AC becomes E2 82 AC. It checks nothing
    // itself: String has already combined surrogate pairs and refused lone halves.
    static void AppendUtf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Expects m_pos just behind the u and leaves it behind the fourth digit.
    bool Hex4(uint32_t& v) {
        if (m_pos + 4 > m_text.size()) return Fail("unexpected end of text in a \\u escape");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<uint32_t>(c - 'A' + 10);
            else {
                // The digit was already consumed; stepping back makes the error point at it.
                --m_pos;
                return Fail("invalid \\u escape");
            }
        }
        return true;
    }

    // Reads member names as well as string values. It expects m_pos on the opening quote and
    // leaves it behind the closing one. Escapes are decoded and other bytes are checked as UTF-8,
    // so an accepted string is well-formed.
    bool String(std::string& s) {
        ++m_pos; // the opening quote
        s.clear();
        for (;;) {
            if (AtEnd()) return Fail("unterminated string");
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20) return Fail("control character in a string (escape it)");
            if (c == '\\') {
                ++m_pos;
                if (AtEnd()) return Fail("unterminated string");
                char e = m_text[m_pos++];
                switch (e) {
                case '"': s.push_back('"'); break;
                case '\\': s.push_back('\\'); break;
                case '/': s.push_back('/'); break;
                case 'b': s.push_back('\b'); break;
                case 'f': s.push_back('\f'); break;
                case 'n': s.push_back('\n'); break;
                case 'r': s.push_back('\r'); break;
                case 't': s.push_back('\t'); break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t lo = 0;
                        if (m_text.substr(m_pos, 2) != "\\u")
                            return Fail("a high surrogate must be followed by a low one");
                        m_pos += 2;
                        if (!Hex4(lo)) return false;
                        if (lo < 0xDC00 || lo > 0xDFFF) return Fail("a high surrogate must be followed by a low one");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fail("a low surrogate without a high one");
                    }
                    AppendUtf8(s, cp);
                    break;
                }
                // The character was consumed before the switch, so the position goes back to it
                // for the error.
                default: --m_pos; return Fail("invalid escape");
                }
                continue;
            }
            if (c < 0x80) {
                s.push_back(static_cast<char>(c));
                ++m_pos;
                continue;
            }
            size_t n = Utf8Length(m_text, m_pos);
            if (n == 0) return Fail("invalid UTF-8 in a string");
            s.append(m_text.substr(m_pos, n));
            m_pos += n;
        }
    }

    std::string_view m_text;
    Json::Limits m_limits;
    size_t m_pos = 0;
    std::string m_reason;
    size_t m_at = 0;
};

bool Json::Parse(std::string_view text, Json& out, std::string* error) { return Parse(text, out, error, Limits{}); }

bool Json::Parse(std::string_view text, Json& out, std::string* error, const Limits& limits) {
    JsonParser parser(text, limits);
    std::string reason;
    size_t at = 0;
    Json parsed;
    if (parser.Run(parsed, reason, at)) {
        out = std::move(parsed);
        return true;
    }
    // The line and column need a second pass over the text, made only when the caller wants a
    // message. On success *error keeps its old content.
    if (error) {
        size_t line, col;
        LineColumn(text, at, line, col);
        *error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + reason;
    }
    return false;
}

// Bad text and the valid text null give the same result; call Parse when the difference matters.
Json Json::ParseOrNull(std::string_view text) {
    Json j;
    if (!Parse(text, j)) return Json();
    return j;
}

// Recurses once per nesting level, so very deep values built in code use native stack in
// proportion.
void Json::DumpTo(std::string& out, int indent, int depth) const {
    auto newline = [&](int d) {
        // A negative indent writes everything on one line; 0 still breaks lines but adds no
        // spaces.
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<size_t>(indent * d), ' ');
    };
    switch (m_type) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += m_bool ? "true" : "false"; break;
    case Type::Int: out += std::to_string(m_int); break;
    case Type::Double: {
        // JSON has no notation for NaN or infinity, so such a value reads back as null.
        if (!std::isfinite(m_double)) {
            out += "null";
            break;
        }
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, m_double);
        std::string s(buf, res.ptr);
        // to_chars gives the shortest digits that read back to the same double, which for 3.0 is
        // just 3. The added .0 keeps it a Double on the next parse; 1e+20 already has its mark.
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        out += s;
        break;
    }
    case Type::String: EscapeTo(out, m_string); break;
    case Type::Array:
        // Empty containers return early, which keeps the brackets together even when indenting.
        if (m_array.empty()) {
            out += "[]";
            break;
        }
        out.push_back('[');
        for (size_t i = 0; i < m_array.size(); ++i) {
            if (i) out.push_back(',');
            newline(depth + 1);
            m_array[i].DumpTo(out, indent, depth + 1);
        }
        newline(depth);
        out.push_back(']');
        break;
    case Type::Object:
        if (m_object.empty()) {
            out += "{}";
            break;
        }
        out.push_back('{');
        for (size_t i = 0; i < m_object.size(); ++i) {
            if (i) out.push_back(',');
            newline(depth + 1);
            EscapeTo(out, m_object[i].first);
            out += indent < 0 ? ":" : ": ";
            m_object[i].second.DumpTo(out, indent, depth + 1);
        }
        newline(depth);
        out.push_back('}');
        break;
    }
}

// With an indent of 2, an array holding 1 takes three lines, the middle one starting with two
// spaces.
std::string Json::Dump(int indent) const {
    std::string out;
    DumpTo(out, indent, 0);
    return out;
}

} // namespace Engine
