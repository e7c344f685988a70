#include "game/services/RemoteConfigManager.h"

#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"

REGISTER_COMPONENT(RemoteConfigManager)

void RemoteConfigManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_timeOut", m_timeOut);
}

std::map<std::string, RemoteValue> RemoteConfigManager::DefaultTable() {
    using K = ConstantKeys;
    return {
        {K::RC_EnergyArenaCost, 1},
        {K::RC_EnergyMaxCapacity, 10},
        {K::RC_EnergyFirstCapacity, 20},
        {K::RC_EnergyEarnTime, 720},
        {K::RC_ReviewMinRank, 2},
        {K::RC_ReviewGamesStep, 10},
        {K::RC_SurveyUrl, std::string()},
        {K::RC_SurveyMinRank, 1},
        {K::RC_SurveyFrequency, 0},
        {K::RC_SurveyCoinsReward, 1000},
        {K::RC_EnergyMinNotifTime, 7200},
        {K::RC_AdsMinLevel, 5},
        {K::RC_AdsCaping, 60.0f},
        {K::RC_NotificationRequestLevel, 10},
        {K::RC_RewardedShopCoins, 250},
    };
}

void RemoteConfigManager::SetDefaultValue(const std::map<std::string, RemoteValue>& defaults) {
    m_defaultValues = defaults;
    m_hasDefaults = true;
}

const RemoteValue* RemoteConfigManager::GetDefault(const std::string& key) const {
    if (!m_hasDefaults) return nullptr;
    auto it = m_defaultValues.find(key);
    return it == m_defaultValues.end() ? nullptr : &it->second;
}

void RemoteConfigManager::Init() {
    m_fetchedFromRemote = false;
    // No remote service is reachable from this build: the game runs on the defaults.
    Engine::Log::Info("[RemoteConfig] No remote configuration service; using the defaults");
    NotifyReady();
}

void RemoteConfigManager::NotifyReady() {
    if (m_readyRaised) return;
    m_readyRaised = true;
    OnRemoteConfigReady.Invoke();
}

int RemoteConfigManager::GetIntValue(const std::string& key) const {
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Engine::Log::Error("[RemoteConfig] No default for key : " + key);
        return 0;
    }
    if (auto* i = std::get_if<int>(v)) return *i;
    if (auto* f = std::get_if<float>(v)) return static_cast<int>(*f);
    return 0;
}

float RemoteConfigManager::GetFloatValue(const std::string& key) const {
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Engine::Log::Error("[RemoteConfig] No default for key : " + key);
        return 0.0f;
    }
    if (auto* f = std::get_if<float>(v)) return *f;
    if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
    return 0.0f;
}

std::string RemoteConfigManager::GetStringValue(const std::string& key) const {
    const RemoteValue* v = GetDefault(key);
    if (!v) {
        Engine::Log::Error("[RemoteConfig] No default for key : " + key);
        return "";
    }
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<int>(v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(v)) return std::to_string(*f);
    return "";
}

bool RemoteConfigManager::GetBoolValue(const std::string& key) const { return GetIntValue(key) != 0; }
