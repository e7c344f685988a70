/*
 * Implements a JSON value that keeps object members in insertion order in a vector and, once an
 * object has grown large enough, adds a hashed side index over their names. Every lookup by name
 * goes through FindIndex, which chooses between a plain scan and that index, so code that adds or
 * removes members must keep the index in step. Reading runs the nlohmann SAX parser, whose
 * callbacks assemble values on a stack of open containers and stop early at the configured limits.
 * Writing recurses through the value and appends to a single string.
 */
#include "engine/core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/StringUtils.h"

namespace Engine {

Json Json::MakeArray(std::initializer_list<Json> items) {
    Json j = MakeArray();
    for (auto& i : items) j.m_array.push_back(i);
    return j;
}

// Members go in through operator[], so a repeated name keeps its first position and takes its last
// value: a=1, b=2, a=3 gives a=3, b=2.
Json Json::MakeObject(std::initializer_list<Member> members) {
    Json j = MakeObject();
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

// Only numbers convert; any other type, NaN and the infinities give the fallback. The upper bound
// below is written as 9223372036854775807.0 but rounds to 2^63 as a double, so >= catches the
// first value that no longer fits.
int64_t Json::AsInt64(int64_t fallback) const {
    if (m_type == Type::Int) return m_int;
    if (m_type == Type::Double && std::isfinite(m_double)) {
        // Saturate: converting a double outside the range of int64 is undefined.
        if (m_double >= 9223372036854775807.0) return INT64_MAX;
        if (m_double <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<int64_t>(m_double);
    }
    return fallback;
}

// Saturates like AsInt64, so a stored 3000000000 gives 2147483647 instead of wrapping to a
// negative number. Fractions are cut toward zero: -2.9 gives -2.
int Json::AsInt(int fallback) const {
    if (m_type == Type::Int) {
        if (m_int > INT32_MAX) return INT32_MAX;
        if (m_int < INT32_MIN) return INT32_MIN;
        return static_cast<int>(m_int);
    }
    if (m_type == Type::Double && std::isfinite(m_double)) {
        if (m_double > INT32_MAX) return INT32_MAX;
        if (m_double < INT32_MIN) return INT32_MIN;
        return static_cast<int>(m_double);
    }
    return fallback;
}

double Json::AsDouble(double fallback) const {
    if (m_type == Type::Double) return m_double;
    // Integers beyond 2^53 in magnitude may be rounded here, as a double has only 53 bits of
    // precision.
    if (m_type == Type::Int) return static_cast<double>(m_int);
    return fallback;
}

// Returns a reference in every case, so a value that is not a string needs a static empty one to
// refer to.
const std::string& Json::AsString() const {
    static const std::string empty;
    return m_type == Type::String ? m_string : empty;
}

size_t Json::size() const {
    if (m_type == Type::Array) return m_array.size();
    if (m_type == Type::Object) return m_object.size();
    return 0;
}

// Reading never grows the array: a bad index or a value that is not an array yields one shared
// null.
const Json& Json::operator[](size_t i) const {
    static const Json null;
    return (m_type == Type::Array && i < m_array.size()) ? m_array[i] : null;
}

// Writing access makes room: on an empty array, index 3 creates four elements, the first three
// null. A value of another type is replaced by an array and its content is lost. The reference
// lasts only until the array grows again.
Json& Json::operator[](size_t i) {
    if (m_type != Type::Array) {
        *this = MakeArray();
    }
    if (i >= m_array.size()) m_array.resize(i + 1);
    return m_array[i];
}

void Json::push_back(Json v) {
    if (m_type != Type::Array) *this = MakeArray();
    m_array.push_back(std::move(v));
}

namespace {
// SipHash-1-3 under a key drawn once per process from the system's entropy source: the
// positions of member names in the index cannot be foreseen from outside, so no text can be
// made whose names all fall on one slot (std::hash is the same in every run).
struct SipKey {
    uint64_t k0, k1;
    SipKey() {
        std::random_device rd;
        // random_device yields 32 bits per call, so each 64-bit half of the key takes two draws.
        k0 = (uint64_t(rd()) << 32) ^ rd();
        k1 = (uint64_t(rd()) << 32) ^ rd();
    }
};

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

size_t HashKey(std::string_view key) {
    // Drawn on the first call and then fixed. Slots already filled in an index depend on this key,
    // so it must not change while the process runs.
    static const SipKey sk;
    uint64_t v0 = 0x736f6d6570736575ULL ^ sk.k0, v1 = 0x646f72616e646f6dULL ^ sk.k1;
    uint64_t v2 = 0x6c7967656e657261ULL ^ sk.k0, v3 = 0x7465646279746573ULL ^ sk.k1;
    auto round = [&] {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    };
    const size_t n = key.size();
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t m;
        // Copied with memcpy because the text may start at any address, where a direct 64-bit read
        // would be undefined.
        std::memcpy(&m, p + i, 8);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // The final word holds the low byte of the length on top and the zero to seven leftover bytes
    // below it: "abc" gives 0x0300000000636261. The length keeps names apart that differ only in
    // trailing zero bytes.
    uint64_t last = uint64_t(n & 0xff) << 56;
    for (size_t j = 0; i + j < n; ++j) last |= uint64_t(p[i + j]) << (8 * j);
    v3 ^= last;
    round();
    v0 ^= last;
    // Closing step of the hash: one round per word so far, now three to mix the last word through
    // the whole state.
    v2 ^= 0xff;
    round();
    round();
    round();
    return static_cast<size_t>(v0 ^ v1 ^ v2 ^ v3);
}
} // namespace

size_t Json::FindIndex(std::string_view key) const {
    if (m_type != Type::Object) return std::string::npos;
    // An empty index means the object is small enough to scan, not that it has no members.
    if (m_index.empty()) {
        for (size_t i = 0; i < m_object.size(); ++i)
            if (m_object[i].first == key) return i;
        return std::string::npos;
    }
    // The table size is a power of two, so this mask does the work of a modulo.
    const size_t mask = m_index.size() - 1;
    // Linear probing from the name's home slot. Slots hold the member's position plus one, with 0
    // for free, and a free slot ends the search. The loop has no other bound: it ends because the
    // table is kept at most half full.
    for (size_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
        uint32_t v = m_index[slot];
        if (v == 0) return std::string::npos;
        if (m_object[v - 1].first == key) return v - 1;
    }
}

// Expects the member to be in m_object already, as its name is read from there and the size checks
// count it.
void Json::IndexInsert(size_t member) {
    if (m_object.size() <= c_IndexFrom) return;
    // Keep the table at most half full.
    if (m_index.size() < m_object.size() * 2) {
        // Also builds the first index, since an empty table fails the size check above. The
        // rebuild covers the new member too, hence the return.
        RebuildIndex();
        return;
    }
    const size_t mask = m_index.size() - 1;
    size_t slot = HashKey(m_object[member].first) & mask;
    while (m_index[slot] != 0) slot = (slot + 1) & mask;
    m_index[slot] = static_cast<uint32_t>(member + 1);
}

// Sizes the table to at least four slots per member, so it can double its members before the next
// rebuild: 100 indexed members get 512 slots, which last until the 257th member. Below the
// threshold the index stays empty and FindIndex scans.
void Json::RebuildIndex() {
    m_index.clear();
    if (m_object.size() <= c_IndexFrom) return;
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

// Finds or adds: a missing name gets a null value, and a value that is not an object is first
// replaced by an empty one. Adding a member may move the others, so references taken earlier must
// not be kept across an insertion.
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

// A missing name gives a shared null, on which At can be called again, so a chain such as
// At("a").At("b") needs no checks between the steps.
const Json& Json::At(std::string_view key) const {
    static const Json null;
    const Json* j = Find(key);
    return j ? *j : null;
}

bool Json::Erase(std::string_view key) {
    size_t i = FindIndex(key);
    if (i == std::string::npos) return false;
    m_object.erase(m_object.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing moves every later member down by one, which makes the stored positions stale; the
    // whole index is built anew.
    RebuildIndex();
    return true;
}

// A member of another type counts as missing: a number is not turned into text.
std::string Json::GetString(std::string_view key, const std::string& fallback) const {
    const Json* j = Find(key);
    return j && j->IsString() ? j->m_string : fallback;
}
double Json::GetDouble(std::string_view key, double fallback) const {
    const Json* j = Find(key);
    return j ? j->AsDouble(fallback) : fallback;
}
int Json::GetInt(std::string_view key, int fallback) const {
    const Json* j = Find(key);
    return j ? j->AsInt(fallback) : fallback;
}
bool Json::GetBool(std::string_view key, bool fallback) const {
    const Json* j = Find(key);
    return j ? j->AsBool(fallback) : fallback;
}

// Numbers compare by value across the two number types, so 1 equals 1.0, while two integers
// compare exactly without passing through double. Arrays and objects compare element by element in
// stored order, so the same members in another order are not equal.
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
    case Type::Object: return m_object == o.m_object;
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
// Where nesting first goes past maxDepth: the byte of that opening bracket.
size_t DepthPosition(std::string_view text, int maxDepth) {
    // Brackets inside strings do not count, and a backslash skips the next byte so that an escaped
    // quote does not end the string. With maxDepth 2, "[[[1]]]" gives byte 2.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}
} // namespace

void Json::AppendQuoted(std::string& out, std::string_view s) {
    // The library's escaping, the same as the server's answers use. Always valid UTF-8 out: a
    // byte that is not part of a well-formed sequence (text from outside that never went
    // through the reader) is written as U+FFFD.
    out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Builds our values from the library's parser (it reads iteratively, with no native
// recursion per level), refusing nesting past the depth limit and objects past the member
// limit as soon as they are met.
class JsonParser : public nlohmann::json_sax<nlohmann::json> {
public:
    using nj = nlohmann::json;
    explicit JsonParser(const Json::Limits& limits) : m_limits(limits) {}

    bool null() override { return Value(Json()); }
    bool boolean(bool v) override { return Value(Json(v)); }
    bool number_integer(nj::number_integer_t v) override { return Value(Json(static_cast<long long>(v))); }
    bool number_unsigned(nj::number_unsigned_t v) override {
        // Past the int64 range a whole number is kept as a double, as before.
        if (v > static_cast<nj::number_unsigned_t>(INT64_MAX)) return Value(Json(static_cast<double>(v)));
        return Value(Json(static_cast<long long>(v)));
    }
    bool number_float(nj::number_float_t v, const nj::string_t&) override { return Value(Json(v)); }
    bool string(nj::string_t& v) override { return Value(Json(std::move(v))); }
    // Only the library's binary formats produce these; the interface still demands the method.
    bool binary(nj::binary_t&) override { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return Open(Json::MakeObject()); }
    bool key(nj::string_t& k) override {
        Open_& top = m_stack.back();
        // At the limit a name already present still passes, since its value will be replaced and
        // the object does not grow.
        if (top.value.m_object.size() >= m_limits.maxMembers && !top.value.Find(k))
            return Fail("an object with more than " + std::to_string(m_limits.maxMembers) + " members");
        // Kept until the value arrives. If that is a container, the name waits in this entry while
        // the container is filled above it on the stack.
        top.key = std::move(k);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Json::MakeArray()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        if (m_reason.empty()) {
            // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error
            // while parsing value - invalid literal; last read: 'tru'": the reason is the end.
            std::string what = e.what();
            const size_t dash = what.find(" - ");
            const size_t colon = what.find(": ");
            m_reason = dash != std::string::npos    ? what.substr(dash + 3)
                       : colon != std::string::npos ? what.substr(colon + 2)
                                                    : what;
            // Some messages have neither separator and still carry the library's tag:
            // "[json.exception.out_of_range.406] number overflow parsing '1e999'" is cut to the
            // words after the bracket.
            if (m_reason.rfind("[json.exception.", 0) == 0 && m_reason.find("] ") != std::string::npos)
                m_reason = m_reason.substr(m_reason.find("] ") + 2);
            // The library's position counts the bytes read, including the offending one, whereas
            // LineColumn wants an offset from zero.
            m_at = position > 0 ? position - 1 : 0;
        }
        return false;
    }

    Json m_result;
    std::string m_reason;
    size_t m_at = 0;
    bool m_aborted = false; // stopped by a limit, not by a syntax error
    bool m_tooDeep = false;

private:
    struct Open_ {
        Json value;
        std::string key;
    };
    // Returns false so that a callback can pass it straight on, which makes the library stop
    // reading.
    bool Fail(const std::string& reason) {
        m_reason = reason;
        m_aborted = true;
        return false;
    }
    // Puts a finished value where it belongs: the result when nothing is open, else the innermost
    // container. Object members go through operator[], which keeps the index current and lets the
    // last of several equal names win.
    bool Value(Json v) {
        if (m_stack.empty()) {
            m_result = std::move(v);
            return true;
        }
        Open_& top = m_stack.back();
        if (top.value.IsArray())
            top.value.m_array.push_back(std::move(v));
        else
            top.value[top.key] = std::move(v);
        return true;
    }
    bool Open(Json container) {
        // Checked before the push, so the outermost container is level one: a limit of 2 accepts
        // "[[1]]" and refuses a third bracket, the same count as in DepthPosition.
        if (static_cast<int>(m_stack.size()) >= m_limits.maxDepth) {
            m_tooDeep = true;
            return Fail("nested deeper than " + std::to_string(m_limits.maxDepth) + " levels");
        }
        m_stack.push_back({std::move(container), {}});
        return true;
    }
    bool Close() {
        // The container must leave the stack before Value is called, because Value adds to
        // whatever is on top, which has to be the parent.
        Json done = std::move(m_stack.back().value);
        m_stack.pop_back();
        // Parsed documents are kept (the template cache): drop the spare room the vector's
        // growth left behind.
        if (done.IsArray())
            done.m_array.shrink_to_fit();
        else
            done.m_object.shrink_to_fit();
        return Value(std::move(done));
    }

    Json::Limits m_limits;
    std::vector<Open_> m_stack;
};

bool Json::Parse(std::string_view text, Json& out, std::string* error) { return Parse(text, out, error, Limits{}); }

// The value is built inside the parser and moved to out only on success, so a failed parse leaves
// out as it was.
bool Json::Parse(std::string_view text, Json& out, std::string* error, const Limits& limits) {
    if (text.size() > limits.maxBytes) {
        if (error)
            *error = "line 1, column 1: text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                     std::to_string(limits.maxBytes) + " bytes";
        return false;
    }
    JsonParser parser(limits);
    // The last two arguments make text after the value an error and refuse comments.
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &parser, nlohmann::json::input_format_t::json,
                                              true, false);
    if (ok) {
        out = std::move(parser.m_result);
        return true;
    }
    if (error) {
        size_t line, col;
        // A limit stops the reader where the library stood, which it does not hand over: the
        // place of a nesting too deep is found again.
        const size_t at = !parser.m_aborted ? parser.m_at : parser.m_tooDeep ? DepthPosition(text, limits.maxDepth) : 0;
        LineColumn(text, at, line, col);
        *error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + parser.m_reason;
    }
    return false;
}

// Text that fails to parse and the text "null" give the same result; call Parse where the two must
// be told apart.
Json Json::ParseOrNull(std::string_view text) {
    Json j;
    if (!Parse(text, j)) return Json();
    return j;
}

// A negative indent writes everything on one line; zero breaks lines without indenting. The depth
// is that of the container itself: its items go one level deeper and its closing bracket returns
// to its own level.
void Json::DumpTo(std::string& out, int indent, int depth) const {
    auto newline = [&](int d) {
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<size_t>(indent) * static_cast<size_t>(d), ' ');
    };
    switch (m_type) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += m_bool ? "true" : "false"; break;
    case Type::Int: out += std::to_string(m_int); break;
    case Type::Double: {
        // JSON has no notation for NaN or infinity, so they are written as null and come back as
        // null, not as numbers.
        if (!std::isfinite(m_double)) {
            out += "null";
            break;
        }
        char buf[64];
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double, whatever the locale; 64 bytes are ample for that.
        auto res = std::to_chars(buf, buf + sizeof buf, m_double);
        std::string s(buf, res.ptr);
        // Keeps the type across a round trip: 3.0 comes out as "3" and would be read back as an
        // integer, so it becomes "3.0", while "1e+30" is already read as a double.
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        out += s;
        break;
    }
    case Type::String: AppendQuoted(out, m_string); break;
    case Type::Array:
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
            AppendQuoted(out, m_object[i].first);
            out += indent < 0 ? ":" : ": ";
            m_object[i].second.DumpTo(out, indent, depth + 1);
        }
        newline(depth);
        out.push_back('}');
        break;
    }
}

std::string Json::Dump(int indent) const {
    std::string out;
    DumpTo(out, indent, 0);
    return out;
}

} // namespace Engine
