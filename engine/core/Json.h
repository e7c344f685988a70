#pragma once
// The engine's JSON value: ordered objects (insertion order is kept, so written files and
// request bodies come out in the order they were built), integers kept apart from doubles.
// Objects with more than a handful of members keep a hash index beside the ordered members,
// so building or reading an object of n keys costs O(n), not O(n^2); the index hashes names
// under a key drawn once per run, so no text can be made whose names all collide.
// Reading and string escaping are the JSON library's (the one the backend uses too), with a
// depth, a size and a member limit on top: text from outside (console lines, content files,
// backend answers) cannot overflow the stack or freeze the game.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

class Json {
public:
    enum class Type { Null, Bool, Int, Double, String, Array, Object };
    using Member = std::pair<std::string, Json>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : m_type(Type::Bool), m_bool(b) {}
    Json(int i) : m_type(Type::Int), m_int(i) {}
    Json(unsigned i) : m_type(Type::Int), m_int(i) {}
    Json(long i) : m_type(Type::Int), m_int(i) {}
    Json(long long i) : m_type(Type::Int), m_int(i) {}
    Json(unsigned long i) : m_type(Type::Int), m_int(static_cast<int64_t>(i)) {}
    Json(unsigned long long i) : m_type(Type::Int), m_int(static_cast<int64_t>(i)) {}
    Json(double d) : m_type(Type::Double), m_double(d) {}
    Json(float f) : m_type(Type::Double), m_double(f) {}
    Json(const char* s) : m_type(Type::String), m_string(s) {}
    Json(std::string s) : m_type(Type::String), m_string(std::move(s)) {}
    Json(std::string_view s) : m_type(Type::String), m_string(s) {}

    static Json MakeArray() {
        Json j;
        j.m_type = Type::Array;
        return j;
    }
    static Json MakeObject() {
        Json j;
        j.m_type = Type::Object;
        return j;
    }
    static Json MakeArray(std::initializer_list<Json> items);
    static Json MakeObject(std::initializer_list<Member> members);

    Type type() const { return m_type; }
    const char* TypeName() const;
    bool IsNull() const { return m_type == Type::Null; }
    bool IsBool() const { return m_type == Type::Bool; }
    bool IsNumber() const { return m_type == Type::Int || m_type == Type::Double; }
    bool IsInt() const { return m_type == Type::Int; }
    bool IsString() const { return m_type == Type::String; }
    bool IsArray() const { return m_type == Type::Array; }
    bool IsObject() const { return m_type == Type::Object; }

    // Typed reads; a wrong type yields the fallback.
    bool AsBool(bool fallback = false) const { return m_type == Type::Bool ? m_bool : fallback; }
    int64_t AsInt64(int64_t fallback = 0) const;
    int AsInt(int fallback = 0) const;
    double AsDouble(double fallback = 0.0) const;
    float AsFloat(float fallback = 0.0f) const { return static_cast<float>(AsDouble(fallback)); }
    const std::string& AsString() const;
    std::string AsString(const std::string& fallback) const { return IsString() ? m_string : fallback; }

    // Arrays.
    size_t size() const;
    bool empty() const { return size() == 0; }
    const Json& operator[](size_t i) const;
    Json& operator[](size_t i);
    const Json& operator[](int i) const { return (*this)[static_cast<size_t>(i < 0 ? 0 : i)]; }
    Json& operator[](int i) { return (*this)[static_cast<size_t>(i < 0 ? 0 : i)]; }
    void push_back(Json v);
    const std::vector<Json>& items() const { return m_array; }

    // Objects. operator[] with a key inserts a null member when absent (turning a null into
    // an object); Find and At do not.
    Json& operator[](const std::string& key);
    Json& operator[](const char* key) { return (*this)[std::string(key)]; }
    const Json& operator[](const std::string& key) const { return At(key); }
    const Json& operator[](const char* key) const { return At(key); }
    const Json* Find(std::string_view key) const;
    Json* Find(std::string_view key);
    const Json& At(std::string_view key) const; // null when absent
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    bool Erase(std::string_view key);
    const std::vector<Member>& members() const { return m_object; }

    // Read helpers for optional members.
    std::string GetString(std::string_view key, const std::string& fallback = "") const;
    double GetDouble(std::string_view key, double fallback = 0.0) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    bool operator==(const Json& o) const;

    struct Limits {
        size_t maxBytes = c_DefaultMaxBytes;
        int maxDepth = c_DefaultMaxDepth;        // nested arrays and objects
        size_t maxMembers = c_DefaultMaxMembers; // members of one object
    };
    static constexpr size_t c_DefaultMaxBytes = 64u * 1024u * 1024u;
    static constexpr int c_DefaultMaxDepth = 256;
    static constexpr size_t c_DefaultMaxMembers = 1u << 20;
    // For text from outside the game (backend answers, cached answers): 16 MiB, 64 deep, 10,000
    // members an object.
    static Limits Outside() { return Limits{16u * 1024u * 1024u, 64, 10000}; }
    // Parses strict JSON (UTF-8, no comments or trailing commas); on failure returns false
    // and sets error to "line L, column C: reason". Text over the limits is refused.
    static bool Parse(std::string_view text, Json& out, std::string* error = nullptr);
    static bool Parse(std::string_view text, Json& out, std::string* error, const Limits& limits);
    // Parse or null (for callers that check IsNull).
    static Json ParseOrNull(std::string_view text);
    // Compact with indent < 0, else pretty with that many spaces per level.
    std::string Dump(int indent = -1) const;
    // Appends s as a JSON string (quotes and escapes; bad UTF-8 becomes U+FFFD).
    static void AppendQuoted(std::string& out, std::string_view s);

private:
    void DumpTo(std::string& out, int indent, int depth) const;
    size_t FindIndex(std::string_view key) const; // npos when absent
    void IndexInsert(size_t member);
    void RebuildIndex();
    friend class JsonParser;

    Type m_type = Type::Null;
    bool m_bool = false;
    int64_t m_int = 0;
    double m_double = 0.0;
    std::string m_string;
    std::vector<Json> m_array;
    std::vector<Member> m_object;
    // Open-addressing table of member positions + 1 (0 = empty slot), used once the object
    // has more than c_IndexFrom members; its size is a power of two.
    std::vector<uint32_t> m_index;
    static constexpr size_t c_IndexFrom = 8;
};

} // namespace Engine
