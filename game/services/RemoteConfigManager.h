#pragma once
// Gateway to the remote configuration: the defaults table of every remote key, the fetch
// under a time limit, one ready event per launch, and typed reads. Until a fetch succeeded in
// this launch every read is answered from the defaults, so the game runs the same offline.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "game/core/SingletonMB.h"
#include "game/services/RemoteConfigService.h"

// A boxed default: 32-bit integer, 32-bit float or string.
using RemoteValue = std::variant<int, float, std::string>;

class RemoteConfigManager : public Engine::ComponentT<RemoteConfigManager, SingletonMB<RemoteConfigManager>> {
public:
    static constexpr const char* c_TypeName = "RemoteConfigManager";

    int m_timeOut = 20000; // milliseconds of real time the fetch may take before the game goes on
    static constexpr int64_t c_CacheExpirationSeconds = 3 * 60 * 60;

    static const Engine::FieldTable& FieldList();
    void Awake() override;

    // The fifteen keys with their default values.
    static std::map<std::string, RemoteValue> DefaultTable();

    void SetDefaultValue(const std::map<std::string, RemoteValue>& defaults);
    bool HasDefaults() const { return m_hasDefaults; }
    const RemoteValue* GetDefault(const std::string& key) const;

    // Starts the service: dependency check, then the timed fetch. Once per launch, after the
    // subscriber of OnRemoteConfigReady is attached.
    void Init();

    int GetIntValue(const std::string& key) const;
    float GetFloatValue(const std::string& key) const;
    std::string GetStringValue(const std::string& key) const;
    bool GetBoolValue(const std::string& key) const;
    bool IsFetchedFromRemote() const { return m_fetchedFromRemote; }
    bool IsReady() const { return m_readyRaised; }

    // Raised once per launch when configuration may be read with its final source.
    Engine::Event<> OnRemoteConfigReady;

    // The service behind the manager (tests and the console read its state).
    RemoteConfigService& Service() { return *m_service; }

private:
    // Completion of one fetch: done once FetchComplete has run.
    struct FetchTask {
        bool done = false;
    };
    void InitializeService();
    std::shared_ptr<FetchTask> FetchDataAsync(std::function<void()> onFetched);
    void FetchComplete(const RemoteConfigService::Outcome& outcome, const std::function<void()>& onFetched);
    void ActivationComplete(const std::function<void()>& onFetched);
    void NotifyReady();
    Engine::Routine InitRoutine();
    Engine::Routine RaceRoutine();
    Engine::Routine ActivateRoutine();
    // The service's value of a key that did not convert: logged once per key.
    void WarnUnconvertible(const std::string& key, const char* type) const;

    std::map<std::string, RemoteValue> m_defaultValues;
    bool m_hasDefaults = false;
    bool m_fetchedFromRemote = false;
    bool m_readyRaised = false;
    std::shared_ptr<RemoteConfigService> m_service = std::make_shared<RemoteConfigService>();
    mutable std::set<std::string> m_warned;
    std::shared_ptr<FetchTask> m_raceTask;
    std::vector<std::function<void()>> m_activationCallbacks;
};
