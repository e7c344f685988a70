#pragma once
// A settings file of NAME=VALUE lines ('#' starts a comment line, blanks around names and
// values are ignored). The server and the game read their backend token and key from one.
#include <map>
#include <string>

namespace SkidlarkServer {

class SettingsFile {
public:
    // False with a reason when the file cannot be read or a line is not NAME=VALUE.
    static bool Load(const std::string& path, std::map<std::string, std::string>& out, std::string& error);
    // The environment variable when set and not empty, else the file's value, else "".
    static std::string Lookup(const std::string& name, const std::map<std::string, std::string>& file);
};

} // namespace SkidlarkServer
