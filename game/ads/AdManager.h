#pragma once
// The game's advertising rules over the ad facade: starts the ad engine at launch, preloads
// and shows rewarded videos and says when the player earned one, limits interstitials by rank
// and by a minimum interval, pauses the game while an ad covers it, and offers a bottom
// banner. On desktop the engine is the local test ad network (TestAdNetwork).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/ads/Ads.h"
#include "game/core/SingletonMB.h"

namespace Quasar::Advertise {
class TestAdNetwork;
}

class AdManager : public Engine::ComponentT<AdManager, SingletonMB<AdManager>> {
public:
    static constexpr const char* c_TypeName = "AdManager";

    // Seconds of real time the test network takes to start and to load an ad, and the length
    // of its videos.
    float m_initDelay = 0.25f;
    float m_loadDelay = 0.5f;
    float m_videoSeconds = 5.0f;
    bool showDebugger = false; // print the network's state after start and skip the first preload
    bool autocache = true;
    std::vector<std::string> keywords;
    // Placement ids of the ad account (deployment settings of the network, not secrets).
    std::string m_bannerPlacementID;
    std::string m_interstitialPlacementID;
    std::string m_rewardedAdPlacementID = "test_rewarded";
    std::string m_testDeviceID = "00000000-0000-4000-8000-000000000000";

    // The player finished a rewarded video and earned its reward.
    Engine::Event<> OnRewardReceived;
    // The ad engine answered its start, successfully or not.
    Engine::Event<> OnAdvertisingReady;
    // No rewarded video could be shown: the UI shows this localisation key in the message view.
    Engine::Event<const std::string&> OnAdMessage;
    static constexpr const char* c_AdErrorKey = "msg.advertising.error";

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    void Initialize();
    bool IsReady() const { return m_ready; }
    void LoadFirstAds();
    void ShowRewarded();
    bool IsRewardedReady() const;
    void ShowInterstitial();
    bool IsCapingValid() const;
    void ResetCaping();
    void ShowBanner();
    void HideBanner();
    // Whether the platform's tracking-permission answer applies (never on desktop).
    bool IsATECompatible() const { return false; }
    bool GetATE() const { return false; }
    void PushTrackingSettings() {}
    // Whether the network says a privacy law asks for the consent dialog here.
    bool ConsentDialogApplies() const;
    // The desktop network, for the ad panel and the console.
    Quasar::Advertise::TestAdNetwork* Network() const { return m_network.get(); }
    bool IsAdShowing() const { return m_adPaused; }

private:
    void ConnectEvents();
    void InitializationComplete(bool success);
    void PauseForAd();
    void ResumeAfterAd();
    double Now() const;

    std::shared_ptr<Quasar::Advertise::TestAdNetwork> m_network;
    std::vector<Engine::Subscription> m_subs;
    Engine::Subscription m_consentSub;
    bool m_ready = false;
    bool m_initializing = false;
    float m_lastCapingTime = -3.4e38f; // seconds of real time; the first interstitial is never limited
    bool m_bannerWanted = false;
    // The game was paused by us for the ad, and whether it was paused before (by a menu).
    bool m_adPaused = false;
    bool m_wasPaused = false;
};
