/*
 * Keeps the last good text of a flat JSON settings file in memory and reads the file again when
 * its time or size differs. Load sets the path and the first values; ValuesJson compares the file
 * with the stored stamp and size on later calls. Both pass what they read through Parse, so text
 * from the file is stored only after it has been checked. One mutex guards the path, values, stamp
 * and size, and Parse touches none of them.
 */
#include "server/RemoteConfigFile.h"

#include <nlohmann/json.hpp>

#include "server/RequestRules.h"

#include <fstream>
#include <sstream>

namespace SkidlarkServer {
namespace {

bool ValidKey(const std::string& k) {
    if (k.empty() || k.size() > 64) return false;
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

} // namespace

// Size and nesting are checked before the parser runs. {"a":[1]} reaches depth 2 and stops at the
// depth scan, while 5 or [1,2] gets through it and is caught by the object check.
bool RemoteConfigFile::Parse(const std::string& text, std::string& normalised, std::string& error) {
    if (text.size() > c_MaxFileBytes) {
        error = "larger than " + std::to_string(c_MaxFileBytes / 1024) + " KiB";
        return false;
    }
    // Values are plain numbers, strings and booleans: one object, nothing nested in it.
    if (!RequestRules::JsonDepthWithin(text, 1)) {
        error = "values must be numbers, strings or true/false, not arrays or objects";
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "must be one JSON object of key: value";
        return false;
    }
    // The parser has already merged repeated keys, so this counts distinct ones.
    if (j.size() > c_MaxKeys) {
        error = "more than " + std::to_string(c_MaxKeys) + " keys";
        return false;
    }
    for (auto& [k, v] : j.items()) {
        if (!ValidKey(k)) {
            error = "key '" + k + "' must be 1 to 64 characters of a-z, 0-9 and _";
            return false;
        }
        // This also refuses null, which the depth scan cannot notice.
        if (!(v.is_number() || v.is_string() || v.is_boolean())) {
            error = "value of '" + k + "' must be a number, a string or true/false";
            return false;
        }
        if (v.is_string() && v.get_ref<const std::string&>().size() > 4096) {
            error = "value of '" + k + "' is longer than 4096 characters";
            return false;
        }
    }
    normalised = j.dump();
    return true;
}

bool RemoteConfigFile::Load(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored before anything can fail: after a failed Load the values are {}, but ValuesJson can
    // still pick the file up once it has been corrected.
    m_path = path;
    m_values = "{}";
    if (path.empty()) return true;
    std::error_code ec;
    // Taken before the read, so an edit made during the read shows up as a change next time.
    auto stamp = std::filesystem::last_write_time(path, ec);
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > c_MaxFileBytes) {
        error = "configuration file " + path + ": larger than " + std::to_string(c_MaxFileBytes / 1024) + " KiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the configuration file " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string normalised, why;
    if (!Parse(ss.str(), normalised, why)) {
        error = "configuration file " + path + ": " + why;
        return false;
    }
    m_values = normalised;
    m_stamp = stamp;
    m_size = ec ? 0 : size;
    return true;
}

// warn may be empty. It runs while the mutex is held, so it must not call back into this object.
std::string RemoteConfigFile::ValuesJson(const std::function<void(const std::string&)>& warn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_path.empty()) return m_values;
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(m_path, ec);
    // A file that is missing for the moment keeps the current values, without a warning.
    if (ec) return m_values;
    auto size = std::filesystem::file_size(m_path, ec);
    if (stamp == m_stamp && size == m_size) return m_values;
    // Recorded before the outcome is known, so a bad edit is not parsed and warned about again on
    // the next call.
    m_stamp = stamp;
    m_size = ec ? 0 : size;
    std::string normalised, why;
    std::stringstream ss;
    if (!ec && size > c_MaxFileBytes) {
        why = "larger than " + std::to_string(c_MaxFileBytes / 1024) + " KiB"; // not even read
    } else {
        // A file that cannot be opened gives empty text, which Parse refuses.
        std::ifstream in(m_path, std::ios::binary);
        ss << in.rdbuf();
    }
    if (why.empty() && Parse(ss.str(), normalised, why)) {
        m_values = normalised;
    } else if (warn) {
        warn("configuration file " + m_path + " changed but does not load (" + why + "); keeping the previous values");
    }
    return m_values;
}

} // namespace SkidlarkServer
