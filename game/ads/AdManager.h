#pragma once
// Facade of the ad layer. On desktop the ad network is a local stand-in that becomes ready
// a moment after Initialize.
#include "engine/core/Event.h"
#include "game/core/SingletonMB.h"

class AdManager : public Engine::ComponentT<AdManager, SingletonMB<AdManager>> {
public:
    static constexpr const char* c_TypeName = "AdManager";

    float m_initDelay = 0.25f; // seconds of real time the stand-in network takes to start

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override { RegisterSingleton(); }

    void Initialize();
    bool IsReady() const { return m_ready; }
    // Whether the platform's tracking-permission answer applies (never on desktop).
    bool IsATECompatible() const { return false; }
    bool GetATE() const { return false; }
    void PushTrackingSettings();
    void LoadFirstAds();

    Engine::Event<> OnAdvertisingReady;

private:
    Engine::Routine InitRoutine();
    bool m_ready = false;
    bool m_initializing = false;
};
