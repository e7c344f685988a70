/*
 * Runs the reference server inside the game's process and owns its lifetime. Start readies the
 * folder, then the credentials, then the rivals, and opens the server last, since the server is
 * given the token, key and database path that the earlier steps prepared. The token and key stay
 * in members so that the client can present the same pair. Both Start and the destructor go
 * through Stop, so one object never holds two servers.
 */
#include "game/services/EmbeddedBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Crypto.h"
#include "game/services/BackendSettings.h"
#include "game/services/RivalBoards.h"
#include "server/BackendServer.h"
#include "server/SettingsFile.h"
#include "server/Store.h"

namespace Game::Backend {

// Defined here because the header only forward-declares BackendServer, and unique_ptr needs the
// complete type to delete it.
EmbeddedBackend::EmbeddedBackend() = default;
EmbeddedBackend::~EmbeddedBackend() { Stop(); }

bool EmbeddedBackend::LoadOrCreateCredentials(const std::string& folder, std::string& token, std::string& key,
                                              std::string& error) {
    const std::string path = folder + "/" + c_Credentials;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::map<std::string, std::string> values;
        std::string why;
        if (SkidlarkServer::SettingsFile::Load(path, values, why)) {
            token = values[BackendSettings::c_TokenName];
            key = values[BackendSettings::c_KeyName];
            // A name absent from the file reads as an empty string through operator[], and
            // CheckCredentials judges the pair. Only an empty answer, meaning no complaint, reuses
            // it; otherwise control falls through to making a new pair.
            if (SkidlarkServer::BackendServer::CheckCredentials(token, key).empty()) {
                struct stat st {};
                if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077)) chmod(path.c_str(), 0600);
                return true;
            }
        }
        Engine::Log::Warning("[BackendManager] The local backend's credentials are damaged; making new ones");
    }
    token = Engine::Crypto::RandomAlphanumeric(32);
    // 16 random bytes give 32 hexadecimal digits, the length BackendSettings::Check asks for.
    key = Engine::Crypto::ToHex(Engine::Crypto::RandomBytes(16));
    const std::string text = "# Credentials of the game's local backend, made once for this install.\n" +
                             std::string(BackendSettings::c_TokenName) + "=" + token + "\n" +
                             BackendSettings::c_KeyName + "=" + key + "\n";
    // Written to a private temporary file first, so the secret is never readable by others,
    // not even for a moment, and a crash never leaves half a file.
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL refuses an existing name, which is why a leftover temporary file is unlinked first.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    // The umask can only take bits away from the mode given to open, so fchmod sets it exactly. A
    // short write counts as failure, and fsync puts the data on disk before the rename makes it
    // visible.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when the write
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool EmbeddedBackend::Start(const std::string& profileDir, std::string& error, bool rivals) {
    Stop();
    const std::string folder = profileDir + "/" + c_Folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder + ": " + ec.message();
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    if (!LoadOrCreateCredentials(folder, m_token, m_key, error)) return false;

    if (rivals) SeedRivals(folder + "/" + c_Database);

    SkidlarkServer::ServerOptions o;
    o.dbPath = folder + "/" + c_Database;
    o.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the address is known only from BaseUrl after a
    // successful start.
    o.port = 0;
    o.token = m_token;
    o.keyHex = m_key;
    o.threads = 2;
    o.keepAlive = false;
    const std::string config = folder + "/" + c_RemoteConfig;
    if (std::filesystem::exists(config, ec)) o.configPath = config;
    // Captures nothing, so the server can keep calling it after Start's locals are gone. The level
    // is cast unchanged, so the server's numbers have to match Engine::LogLevel.
    o.log = [](int level, const std::string& line) {
        Engine::Log::Write(static_cast<Engine::LogLevel>(level), "[LocalBackend] " + line);
    };
    m_server = std::make_unique<SkidlarkServer::BackendServer>();
    if (!m_server->Start(o, error)) {
        // Dropping the server makes Running and Endpoint answer as if none had been started.
        m_server.reset();
        return false;
    }
    Engine::Log::Info("[BackendManager] Local backend listening on " + m_server->BaseUrl());
    return true;
}

void EmbeddedBackend::SeedRivals(const std::string& database) {
    // The boards of a machine with one player would be empty: the computer rivals fill them.
    // Done before the server opens the file; a failure leaves the boards as they are.
    std::string error;
    try {
        // The store lives only inside this block, so it is destroyed before Start hands the same
        // file to the server.
        std::unique_ptr<SkidlarkServer::Store> store = SkidlarkServer::Store::Open("sqlite:" + database, "", error);
        if (!store) {
            Engine::Log::Warning("[BackendManager] No computer rivals on the local boards: " + error);
            return;
        }
        RivalBoards::Seed(*store, RivalBoards::RacesOfContent(), static_cast<int64_t>(std::time(nullptr)));
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("[BackendManager] No computer rivals on the local boards: ") + e.what());
    }
}

void EmbeddedBackend::Stop() {
    if (m_server) m_server->Stop();
    // Leaves a null pointer, which makes a repeated Stop harmless.
    m_server.reset();
}

bool EmbeddedBackend::Running() const { return m_server && m_server->Running(); }

std::string EmbeddedBackend::Endpoint() const { return m_server ? m_server->BaseUrl() : ""; }

} // namespace Game::Backend
