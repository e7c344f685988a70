#pragma once
// Our remote configuration service: a key-value store whose values come from the backend's
// configuration endpoint ("GET /config", answering { "values": { key: value } }). It keeps a
// registered defaults table, fetches with a cache expiration (the last successful fetch is
// kept in a cache file in the profile and answers a fetch while younger than the expiration),
// records how the last fetch went, activates fetched values and reads active values.
// Values activated in an earlier launch are active again at start, until the next activation.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Json.h"
#include "engine/platform/Http.h"

namespace Game::Backend {
class BackendManager;
}

enum class RemoteFetchStatus { Success, Failure, Pending };
enum class RemoteFailureReason { None, Error, Throttled };

struct RemoteFetchInfo {
    RemoteFetchStatus lastFetchStatus = RemoteFetchStatus::Pending;
    RemoteFailureReason lastFetchFailureReason = RemoteFailureReason::None;
    int64_t throttledEndTime = 0; // Unix seconds
    int64_t fetchTime = 0;        // Unix seconds of the values last fetched
};

class RemoteConfigService : public std::enable_shared_from_this<RemoteConfigService> {
public:
    static constexpr const char* c_CacheFile = "remote_config_cache.json";

    // "Available" when a backend can be used, else the name of what is missing.
    static std::string CheckDependencies(Game::Backend::BackendManager* backend);

    // Where the cache file lives and which backend it belongs to; loads the values active
    // before (from the cache file) once.
    void Open(const std::string& profileDir, const std::string& backendIdentity);

    void SetDefaults(const Engine::Json& defaults) { m_defaults = defaults; }

    // Outcome of one fetch task: faulted when it did not end with fresh or cached values.
    struct Outcome {
        bool cancelled = false;
        bool faulted = false;
    };
    // Answers from the cache when its values are younger than cacheExpirationSeconds, else asks
    // the backend. done runs on the main thread (at once for a cache answer). The service must
    // be owned by a shared_ptr: an answer that comes after it is gone is dropped.
    void Fetch(Game::Backend::BackendManager* backend, int64_t cacheExpirationSeconds, int64_t now,
               std::function<void(Outcome)> done);
    const RemoteFetchInfo& Info() const { return m_info; }

    // Makes the fetched values the active ones.
    void Activate();

    // The active value of a key, else its registered default; null when neither exists.
    const Engine::Json* GetValue(const std::string& key) const;

    const Engine::Json& ActiveValues() const { return m_active; }

private:
    bool SaveCache() const;
    void Answer(const Engine::HttpResponse& r, int64_t now, const std::function<void(Outcome)>& done);

    std::string m_cachePath;
    std::string m_identity;
    Engine::Json m_defaults = Engine::Json::MakeObject();
    Engine::Json m_active = Engine::Json::MakeObject();
    Engine::Json m_fetched = Engine::Json::MakeObject();
    int64_t m_cachedAt = 0; // fetch time of the values in the cache file; 0: none
    Engine::Json m_cached = Engine::Json::MakeObject();
    RemoteFetchInfo m_info;
};
