#pragma once
// Where the backend is and how to speak to it. The address, bearer token and checksum key are
// settings, never compiled in and never logged:
//   SKIDLARK_BACKEND_URL, SKIDLARK_BACKEND_TOKEN, SKIDLARK_BACKEND_KEY (32 hexadecimal digits)
// from the environment, else from the settings file "backend.conf" (NAME=VALUE lines) in the
// profile folder; `--backend URL` overrides the address. With no address at all the game runs
// its own backend in-process (EmbeddedBackend), whose boards hold computer rivals unless
// SKIDLARK_BACKEND_RIVALS is 0 (boards of real players only, as tests of the boards need).
#include <string>

namespace Game::Backend {

struct BackendSettings {
    std::string endpoint; // base address without trailing slash
    std::string token;
    std::string keyHex;
    bool embedded = false; // no address configured: use the in-process backend
    bool rivals = true;    // the in-process backend's computer rivals
    std::string error;     // why the configured backend cannot be used; empty when it can

    static constexpr const char* c_SettingsFile = "backend.conf";
    static constexpr const char* c_UrlName = "SKIDLARK_BACKEND_URL";
    static constexpr const char* c_TokenName = "SKIDLARK_BACKEND_TOKEN";
    static constexpr const char* c_KeyName = "SKIDLARK_BACKEND_KEY";
    static constexpr const char* c_RivalsName = "SKIDLARK_BACKEND_RIVALS";

    // backendOption: the value of --backend, or empty.
    static BackendSettings Resolve(const std::string& profileDir, const std::string& backendOption);

    // Checks an address, token and key; fills error when one is unusable.
    void Check();
};

} // namespace Game::Backend
