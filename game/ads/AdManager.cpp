#include "game/ads/AdManager.h"

#include "engine/core/Log.h"

REGISTER_COMPONENT(AdManager)

void AdManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_initDelay", m_initDelay);
}

void AdManager::Initialize() {
    if (m_ready) {
        OnAdvertisingReady.Invoke();
        return;
    }
    if (m_initializing) return;
    m_initializing = true;
    StartRoutine(InitRoutine());
}

Engine::Routine AdManager::InitRoutine() {
    co_await Engine::WaitForSecondsRealtime(m_initDelay);
    m_ready = true;
    m_initializing = false;
    Engine::Log::Info("[AdManager] Advertising ready");
    OnAdvertisingReady.Invoke();
}

void AdManager::PushTrackingSettings() { Engine::Log::Info("[AdManager] Tracking settings pushed to the ad network"); }
void AdManager::LoadFirstAds() { Engine::Log::Info("[AdManager] Loading the first rewarded video"); }
