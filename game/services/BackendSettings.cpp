/*
 * Merges the command-line option, the looked-up names and the profile's settings file into one
 * BackendSettings value. Resolve settles the address first: an empty one selects the in-process
 * backend and returns early, with token and key left blank and Check skipped. A configured address
 * goes through Check, which reports through the error field instead of a return value, so callers
 * have to read error before using the rest.
 */
#include "game/services/BackendSettings.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "server/SettingsFile.h"

namespace Game::Backend {

BackendSettings BackendSettings::Resolve(const std::string& profileDir, const std::string& backendOption) {
    BackendSettings s;
    std::map<std::string, std::string> file;
    const std::string path = profileDir + "/" + c_SettingsFile;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::string error;
        if (!SkidlarkServer::SettingsFile::Load(path, file, error)) {
            Engine::Log::Error("[BackendManager] " + error);
            // Drops anything read before the failure, so a damaged file counts as having no
            // settings.
            file.clear();
        } else {
            struct stat st {};
            // 077 masks the group and other permission bits: mode 0640 leaves 040 and warns, 0600
            // leaves 0.
            if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077))
                Engine::Log::Warning("[BackendManager] " + path +
                                     " holds the backend token and can be read by other "
                                     "users; make it private with chmod 600");
        }
    }
    s.endpoint = backendOption.empty() ? SkidlarkServer::SettingsFile::Lookup(c_UrlName, file) : backendOption;
    if (s.endpoint.empty()) {
        s.embedded = true;
        const std::string rivals = SkidlarkServer::SettingsFile::Lookup(c_RivalsName, file);
        if (!rivals.empty() && rivals != "0" && rivals != "1")
            Engine::Log::Warning(std::string("[BackendManager] ") + c_RivalsName + " is 0 or 1; the rivals stay");
        // Only an exact "0" turns the rivals off; an unset or mistyped value keeps them.
        s.rivals = rivals != "0";
        return s;
    }
    s.token = SkidlarkServer::SettingsFile::Lookup(c_TokenName, file);
    s.keyHex = SkidlarkServer::SettingsFile::Lookup(c_KeyName, file);
    s.Check();
    return s;
}

void BackendSettings::Check() {
    error.clear();
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    std::string why = Engine::Http::CheckUrl(endpoint);
    if (!why.empty()) {
        error = "backend address refused: " + why;
        return;
    }
    if (token.empty()) {
        error = std::string(c_TokenName) + " is not set";
        return;
    }
    // Without the unsigned cast, bytes above 127 would be negative where char is signed and count
    // as control characters.
    for (char c : token)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127) {
            error = std::string(c_TokenName) + " must not hold blanks or control characters";
            return;
        }
    bool hex = keyHex.size() == 32;
    for (char c : keyHex) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) error = std::string(c_KeyName) + " must be 32 hexadecimal digits";
}

} // namespace Game::Backend
