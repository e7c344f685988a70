#pragma once
// The remote configuration values an operator sets: a JSON object whose members are keys
// (lower-case words joined by underscores) with number, string or boolean values. The file is
// read again when it changes, so values can be edited while the server runs; an edit that
// does not load keeps the last good values and logs why.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace SkidlarkServer {

class RemoteConfigFile {
public:
    // Loads the file (an empty path means no values). False with a reason when it does not load.
    bool Load(const std::string& path, std::string& error);
    // The values as compact JSON text of one object, re-read first when the file changed.
    std::string ValuesJson(const std::function<void(const std::string&)>& warn);

    static constexpr size_t c_MaxFileBytes = 1024 * 1024;
    static constexpr size_t c_MaxKeys = 10000;

    // Checks a JSON text (at most c_MaxFileBytes and c_MaxKeys keys); on success returns the
    // normalised compact object text.
    static bool Parse(const std::string& text, std::string& normalised, std::string& error);

private:
    std::mutex m_mutex;
    std::string m_path;
    std::string m_values = "{}";
    std::filesystem::file_time_type m_stamp{};
    uintmax_t m_size = 0;
};

} // namespace SkidlarkServer
