/*
 * Fetches configuration values, caches them on disk and serves the active set. Values move in
 * steps: Fetch or Answer places them in m_fetched, and Activate copies them to m_active, which
 * GetValue searches before the defaults. Open must run first, as it sets the cache path and
 * backend identity and restores the last activated values.
 */
#include "game/services/RemoteConfigService.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/services/BackendManager.h"

using Engine::Json;

std::string RemoteConfigService::CheckDependencies(Game::Backend::BackendManager* backend) {
    if (!backend) return "MissingBackendManager";
    if (!backend->EnsureBackend()) return "BackendUnavailable (" + backend->ConfigurationError() + ")";
    return "Available";
}

namespace {
constexpr int64_t c_MaxThrottleSeconds = 7 * 24 * 3600;
} // namespace

void RemoteConfigService::Open(const std::string& profileDir, const std::string& backendIdentity) {
    m_cachePath = profileDir + "/" + c_CacheFile;
    m_identity = backendIdentity;
    // Zero marks the cache as unusable for Fetch, and it stays so if the file is missing, damaged
    // or from another backend.
    m_cachedAt = 0;
    m_cached = Json::MakeObject();
    auto text = Engine::ReadFile(m_cachePath);
    if (!text) return;
    Json cache;
    std::string error;
    if (!Json::Parse(*text, cache, &error, Json::Outside()) || !cache.IsObject() || !cache.At("values").IsObject()) {
        Engine::Log::Warning("[RemoteConfigManager] Ignoring a damaged cache file " + m_cachePath);
        return;
    }
    // The values active before are those of the last activation, whichever backend gave them.
    m_active = cache.At("values");
    // Only a cache from the same backend may stand in for a fetch. Values from a different one
    // remain active until the next activation, but Fetch still sends a request.
    if (cache.GetString("backend") == m_identity) {
        m_cachedAt = cache.At("fetchedAt").AsInt64(0);
        m_cached = cache.At("values");
    }
}

void RemoteConfigService::Fetch(Game::Backend::BackendManager* backend, int64_t cacheExpirationSeconds, int64_t now,
                                std::function<void(Outcome)> done) {
    // A cache time in the future, as after the clock was set back, does not count as fresh. With a
    // window of 10800 s and a cache from 1000, a fetch at 5000 uses the cache and one at 900 asks
    // the backend. On a cache hit, done runs before Fetch returns.
    if (m_cachedAt > 0 && now >= m_cachedAt && now - m_cachedAt < cacheExpirationSeconds) {
        m_fetched = m_cached;
        m_info.lastFetchStatus = RemoteFetchStatus::Success;
        m_info.lastFetchFailureReason = RemoteFailureReason::None;
        m_info.fetchTime = m_cachedAt;
        done(Outcome{});
        return;
    }
    if (!backend) {
        m_info.lastFetchStatus = RemoteFetchStatus::Failure;
        m_info.lastFetchFailureReason = RemoteFailureReason::Error;
        done(Outcome{false, true});
        return;
    }
    m_info.lastFetchStatus = RemoteFetchStatus::Pending;
    // A pending request does not keep the service alive; if the service is gone when the answer
    // arrives, done is not called. This relies on the service being owned by a shared_ptr.
    std::weak_ptr<RemoteConfigService> weak = weak_from_this();
    backend->Call("GET", "/config", "", [weak, now, done = std::move(done)](const Engine::HttpResponse& r) {
        auto self = weak.lock();
        if (!self) return;
        self->Answer(r, now, done);
    });
}

void RemoteConfigService::Answer(const Engine::HttpResponse& r, int64_t now, const std::function<void(Outcome)>& done) {
    {
        Outcome outcome;
        if (r.ok()) {
            Json answer;
            std::string error;
            if (Json::Parse(r.body, answer, &error, Json::Outside()) && answer.IsObject() &&
                answer.At("values").IsObject()) {
                // Stored but not yet served: reads change when Activate runs.
                m_fetched = answer.At("values");
                m_info.lastFetchStatus = RemoteFetchStatus::Success;
                m_info.lastFetchFailureReason = RemoteFailureReason::None;
                m_info.fetchTime = now;
                m_cachedAt = now;
                m_cached = m_fetched;
                done(outcome);
                return;
            }
            Engine::Log::Warning("[RemoteConfigManager] The configuration answer is not { \"values\": {...} }");
        } else {
            Engine::Log::Warning("[RemoteConfigManager] Configuration request failed: " + std::to_string(r.status) +
                                 " " + r.error);
        }
        // Reached by a failed request and by a malformed answer alike. The fetched, cached and
        // active values are left as they were.
        outcome.faulted = true;
        m_info.lastFetchStatus = RemoteFetchStatus::Failure;
        if (r.status == 429) {
            Json answer = Json::ParseOrNull(r.body);
            // At most a week: a hostile number must not wrap the end time.
            int64_t wait = answer.IsObject() ? answer.At("retryAfter").AsInt64(3600) : 3600;
            // A retryAfter of 0 becomes 1 second and 900000 becomes 604800; a body that is not an
            // object counts as 3600.
            wait = std::clamp<int64_t>(wait, 1, c_MaxThrottleSeconds);
            m_info.lastFetchFailureReason = RemoteFailureReason::Throttled;
            m_info.throttledEndTime = now + wait;
        } else {
            m_info.lastFetchFailureReason = RemoteFailureReason::Error;
        }
        done(outcome);
    }
}

void RemoteConfigService::Activate() {
    // Copied before saving, because SaveCache writes m_active. A failed write is just logged, and
    // the new values still apply in this run.
    m_active = m_fetched;
    if (!SaveCache()) Engine::Log::Warning("[RemoteConfigManager] Could not write the cache file " + m_cachePath);
}

bool RemoteConfigService::SaveCache() const {
    // Before Open there is no path, and having nothing to write counts as success.
    if (m_cachePath.empty()) return true;
    Json cache = Json::MakeObject();
    cache["backend"] = m_identity;
    cache["fetchedAt"] = static_cast<long long>(m_cachedAt);
    cache["values"] = m_active;
    return Engine::WriteFileAtomic(m_cachePath, cache.Dump(2));
}

// The pointer refers into the active or default values, so use it before the next Activate or
// SetDefaults. Null means that neither holds the key.
const Json* RemoteConfigService::GetValue(const std::string& key) const {
    if (const Json* v = m_active.Find(key)) return v;
    return m_defaults.Find(key);
}
