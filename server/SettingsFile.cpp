/*
 * Reads NAME=VALUE lines into a map and looks a name up in the environment before that map.
 */
#include "server/SettingsFile.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/StringUtils.h"

namespace SkidlarkServer {
using Engine::Trim;

bool SettingsFile::Load(const std::string& path, std::map<std::string, std::string>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the settings file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Only the first '=' splits the line, so "KEY=a=b" gives KEY the value "a=b".
        size_t eq = t.find('=');
        if (eq == std::string::npos || Trim(t.substr(0, eq)).empty()) {
            error = path + " line " + std::to_string(number) + ": expected NAME=VALUE";
            return false;
        }
        // A repeated name keeps its last value. Entries read before a bad line stay in out even
        // though Load then returns false.
        out[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
    }
    return true;
}

std::string SettingsFile::Lookup(const std::string& name, const std::map<std::string, std::string>& file) {
    const char* env = std::getenv(name.c_str());
    if (env && *env) return env;
    auto it = file.find(name);
    return it == file.end() ? "" : it->second;
}

} // namespace SkidlarkServer
