#pragma once
// Gateway to the remote configuration: the defaults table of every remote key, the fetch
// under a time limit, one ready event per launch, and typed reads. Until a fetch succeeded,
// every read is answered from the defaults.
#include <map>
#include <string>
#include <variant>

#include "engine/core/Event.h"
#include "game/core/SingletonMB.h"

// A boxed default: 32-bit integer, 32-bit float or string.
using RemoteValue = std::variant<int, float, std::string>;

class RemoteConfigManager : public Engine::ComponentT<RemoteConfigManager, SingletonMB<RemoteConfigManager>> {
public:
    static constexpr const char* c_TypeName = "RemoteConfigManager";

    int m_timeOut = 20000; // milliseconds

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override { RegisterSingleton(); }

    // The fifteen keys with their default values.
    static std::map<std::string, RemoteValue> DefaultTable();

    void SetDefaultValue(const std::map<std::string, RemoteValue>& defaults);
    bool HasDefaults() const { return m_hasDefaults; }
    const RemoteValue* GetDefault(const std::string& key) const;
    void Init();

    int GetIntValue(const std::string& key) const;
    float GetFloatValue(const std::string& key) const;
    std::string GetStringValue(const std::string& key) const;
    bool GetBoolValue(const std::string& key) const;
    bool IsFetchedFromRemote() const { return m_fetchedFromRemote; }

    Engine::Event<> OnRemoteConfigReady;

private:
    void NotifyReady();
    std::map<std::string, RemoteValue> m_defaultValues;
    bool m_hasDefaults = false;
    bool m_fetchedFromRemote = false;
    bool m_readyRaised = false;
};
