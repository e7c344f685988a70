#include "engine/core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace Engine {

Json Json::MakeArray(std::initializer_list<Json> items) {
    Json j = MakeArray();
    for (auto& i : items) j.m_array.push_back(i);
    return j;
}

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

int64_t Json::AsInt64(int64_t fallback) const {
    if (m_type == Type::Int) return m_int;
    if (m_type == Type::Double && std::isfinite(m_double)) return static_cast<int64_t>(m_double);
    return fallback;
}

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
    if (m_type == Type::Int) return static_cast<double>(m_int);
    return fallback;
}

const std::string& Json::AsString() const {
    static const std::string empty;
    return m_type == Type::String ? m_string : empty;
}

size_t Json::size() const {
    if (m_type == Type::Array) return m_array.size();
    if (m_type == Type::Object) return m_object.size();
    return 0;
}

const Json& Json::operator[](size_t i) const {
    static const Json null;
    return (m_type == Type::Array && i < m_array.size()) ? m_array[i] : null;
}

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

Json& Json::operator[](const std::string& key) {
    if (m_type != Type::Object) *this = MakeObject();
    for (auto& m : m_object)
        if (m.first == key) return m.second;
    m_object.emplace_back(key, Json());
    return m_object.back().second;
}

const Json* Json::Find(std::string_view key) const {
    if (m_type != Type::Object) return nullptr;
    for (auto& m : m_object)
        if (m.first == key) return &m.second;
    return nullptr;
}

Json* Json::Find(std::string_view key) {
    if (m_type != Type::Object) return nullptr;
    for (auto& m : m_object)
        if (m.first == key) return &m.second;
    return nullptr;
}

const Json& Json::At(std::string_view key) const {
    static const Json null;
    const Json* j = Find(key);
    return j ? *j : null;
}

bool Json::Erase(std::string_view key) {
    if (m_type != Type::Object) return false;
    for (auto it = m_object.begin(); it != m_object.end(); ++it)
        if (it->first == key) {
            m_object.erase(it);
            return true;
        }
    return false;
}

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
Json FromNlohmann(const nlohmann::ordered_json& n) {
    switch (n.type()) {
    case nlohmann::json::value_t::null: return Json();
    case nlohmann::json::value_t::boolean: return Json(n.get<bool>());
    case nlohmann::json::value_t::number_integer: return Json(n.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        uint64_t u = n.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return Json(static_cast<double>(u));
        return Json(static_cast<int64_t>(u));
    }
    case nlohmann::json::value_t::number_float: return Json(n.get<double>());
    case nlohmann::json::value_t::string: return Json(n.get<std::string>());
    case nlohmann::json::value_t::array: {
        Json a = Json::MakeArray();
        for (auto& e : n) a.push_back(FromNlohmann(e));
        return a;
    }
    case nlohmann::json::value_t::object: {
        Json o = Json::MakeObject();
        for (auto it = n.begin(); it != n.end(); ++it) o[it.key()] = FromNlohmann(it.value());
        return o;
    }
    default: return Json();
    }
}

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

void EscapeTo(std::string& out, const std::string& s) {
    out.push_back('"');
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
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

bool Json::Parse(std::string_view text, Json& out, std::string* error) {
    try {
        auto n = nlohmann::ordered_json::parse(text.begin(), text.end());
        out = FromNlohmann(n);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        if (error) {
            size_t line, col;
            LineColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, col);
            std::string what = e.what();
            // Keep the parser's reason, drop its own position prefix.
            size_t p = what.find("parse error");
            size_t colon = what.find(": ", p == std::string::npos ? 0 : p);
            std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
            *error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + reason;
        }
        return false;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

Json Json::ParseOrNull(std::string_view text) {
    Json j;
    if (!Parse(text, j)) return Json();
    return j;
}

void Json::DumpTo(std::string& out, int indent, int depth) const {
    auto newline = [&](int d) {
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<size_t>(indent * d), ' ');
    };
    switch (m_type) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += m_bool ? "true" : "false"; break;
    case Type::Int: out += std::to_string(m_int); break;
    case Type::Double: {
        if (!std::isfinite(m_double)) {
            out += "null";
            break;
        }
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, m_double);
        std::string s(buf, res.ptr);
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        out += s;
        break;
    }
    case Type::String: EscapeTo(out, m_string); break;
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
            EscapeTo(out, m_object[i].first);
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
