/*
 * Drives ads through the shared Ads facade with the test network that Awake creates. Initialize
 * connects the events and starts the network, Update ticks it, and its answer arrives in
 * InitializationComplete. From then on the events do the work: opening an ad pauses the game, and
 * closing it resumes the game, asks for the next ad and restarts the interval between
 * interstitials. OnDestroy undoes the callbacks, the facade's engine and a pause still in force.
 */
#include "game/ads/AdManager.h"

#include <limits>

#include "engine/core/FieldTable.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ads/TestAdNetwork.h"
#include "game/core/SaveManager.h"
#include "game/core/TimeManager.h"
#include "game/services/ConsentManager.h"
#include "game/services/RemoteConfigManager.h"

namespace QAd = Quasar::Advertise;

REGISTER_COMPONENT(AdManager)

const Engine::FieldTable& AdManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("initDelay", &AdManager::m_initDelay),
        Engine::Field("loadDelay", &AdManager::m_loadDelay),
        Engine::Field("videoSeconds", &AdManager::m_videoSeconds),
        Engine::Field("showDebugger", &AdManager::showDebugger),
        Engine::Field("autocache", &AdManager::autocache),
        Engine::Field("keywords", &AdManager::keywords),
        Engine::Field("bannerPlacementID", &AdManager::m_bannerPlacementID),
        Engine::Field("interstitialPlacementID", &AdManager::m_interstitialPlacementID),
        Engine::Field("rewardedAdPlacementID", &AdManager::m_rewardedAdPlacementID),
        Engine::Field("testDeviceID", &AdManager::m_testDeviceID),
    };
    return table;
}

void AdManager::Awake() {
    RegisterSingleton();
    m_network = std::make_shared<QAd::TestAdNetwork>();
}

// Consent arrives as an int that is cast to QAd::Consent, so both sides must number it alike: 0
// unknown, 1 disagree, 2 agree. The dialog callback holds this, which is why OnDestroy sets it to
// null.
void AdManager::Start() {
    if (ConsentManager* consent = ConsentManager::Instance()) {
        m_consentSub = consent->OnConsentChanged.Subscribe(
            [](int c) { QAd::Ads::Instance().RefreshConsent(static_cast<QAd::Consent>(c)); });
        consent->m_adNetworkStarted = [] { return QAd::Ads::Instance().IsInitialized(); };
        consent->m_consentDialogApplies = [this] { return ConsentDialogApplies(); };
    }
}

// The callbacks go first, since they point at this component. The facade is reset only while it
// still holds this component's network, so one that another network has taken over is left alone.
void AdManager::OnDestroy() {
    m_consentSub.Reset();
    if (ConsentManager* consent = ConsentManager::Instance()) {
        consent->m_adNetworkStarted = nullptr;
        consent->m_consentDialogApplies = nullptr;
    }
    m_subs.clear();
    // The facade outlives scenes: a new scene starts it again with its own network.
    if (QAd::Ads::Instance().Engine() == m_network.get()) QAd::Ads::Reset();
    // Without this a scene closed during an ad would leave the game clock stopped.
    if (m_adPaused) ResumeAfterAd();
}

double AdManager::Now() const { return Engine::Time::realtimeSinceStartup; }

void AdManager::Update() {
    // Real time keeps the network going while PauseForAd holds the game's time scale at zero.
    if (m_network) m_network->Tick(Now());
}

void AdManager::ConnectEvents() {
    m_subs.clear();
    QAd::Ads& ads = QAd::Ads::Instance();
    // A banner that finishes loading after HideBanner stays hidden, as m_bannerWanted is false by
    // then.
    m_subs.push_back(ads.OnBannerAdLoaded.Subscribe([this] {
        if (m_bannerWanted) QAd::Ads::Instance().ToggleBanner(m_bannerPlacementID, true);
    }));
    m_subs.push_back(ads.OnBannerAdFailedToLoad.Subscribe(
        [](const std::string& e) { Engine::Log::Warning("Failed loading banner : " + e); }));
    m_subs.push_back(ads.OnInterstitialAdFailedToLoad.Subscribe([this](const std::string& e) {
        ResumeAfterAd();
        Engine::Log::Warning("Failed loading interstitial : " + e);
    }));
    m_subs.push_back(ads.OnInterstitialAdOpening.Subscribe([this] { PauseForAd(); }));
    m_subs.push_back(ads.OnInterstitialAdClosed.Subscribe([this] {
        ResumeAfterAd();
        QAd::Ads::Instance().RequestInterstitial(m_interstitialPlacementID, autocache, keywords);
        ResetCaping();
    }));
    m_subs.push_back(ads.OnRewardedAdFailedToLoad.Subscribe([this](const std::string& e) {
        ResumeAfterAd();
        Engine::Log::Warning("Failed loading interstitial : " + e);
    }));
    m_subs.push_back(ads.OnRewardedAdFailedToShow.Subscribe([this](const std::string& e) {
        ResumeAfterAd();
        Engine::Log::Warning("Failed loading interstitial : " + e);
        OnAdMessage.Invoke(c_AdErrorKey);
    }));
    m_subs.push_back(ads.OnRewardedAdOpening.Subscribe([this] { PauseForAd(); }));
    // The reward hangs on this event alone; closing the video pays nothing. The interval is
    // restarted as well, so an interstitial does not follow directly on a rewarded video.
    m_subs.push_back(ads.OnRewardedAdUserRewarded.Subscribe([this](const QAd::Reward& r) {
        Engine::Log::Info("[AdManager] Reward received : " + r.Type);
        OnRewardReceived.Invoke();
        ResetCaping();
    }));
    m_subs.push_back(ads.OnRewardedAdClosed.Subscribe([this] {
        ResumeAfterAd();
        QAd::Ads::Instance().RequestRewardedAd(m_rewardedAdPlacementID, autocache, keywords);
        ResetCaping();
    }));
}

// A call after the start only raises OnAdvertisingReady again; one during the start does nothing,
// as the pending answer raises the event for everyone. Events are connected before the network
// starts, so none is missed.
void AdManager::Initialize() {
    if (m_ready) {
        OnAdvertisingReady.Invoke();
        return;
    }
    if (m_initializing) return;
    m_initializing = true;
    ConnectEvents();
    m_lastCapingTime = std::numeric_limits<float>::lowest();
    m_network->m_startDelay = m_initDelay;
    m_network->m_loadDelay = m_loadDelay;
    m_network->m_videoSeconds = m_videoSeconds;
    QAd::Options options;
    options["testDeviceIDs"] = Engine::Json::MakeArray({Engine::Json(m_testDeviceID)});
    if (showDebugger) options["showMediationDebugger"] = true;
    // The real consent is applied by the consent manager once it is known.
    QAd::Ads::Instance().Initialize(m_network, QAd::Consent::Unknown, options,
                                    [this](bool ok) { InitializationComplete(ok); });
}

void AdManager::InitializationComplete(bool success) {
    m_initializing = false;
    m_ready = true;
    if (!success) Engine::Log::Warning("Can't init ads");
    Engine::Log::Info("[AdManager] Advertising ready");
    OnAdvertisingReady.Invoke();
}

void AdManager::LoadFirstAds() {
    if (showDebugger) return;
    QAd::Ads::Instance().RequestRewardedAd(m_rewardedAdPlacementID, autocache, keywords);
}

bool AdManager::IsRewardedReady() const { return QAd::Ads::Instance().IsRewardedAdReady(m_rewardedAdPlacementID); }

// With no video ready the player gets the message at once, and the new request serves a later try.
void AdManager::ShowRewarded() {
    QAd::Ads& ads = QAd::Ads::Instance();
    if (ads.IsRewardedAdReady(m_rewardedAdPlacementID)) {
        ads.ShowRewardedAd(m_rewardedAdPlacementID);
        return;
    }
    OnAdMessage.Invoke(c_AdErrorKey);
    ads.RequestRewardedAd(m_rewardedAdPlacementID, autocache, keywords);
}

// The comparison is strict and in seconds: with an interval of 60 and the last ad at 100, time 160
// gives 60 < 60, false, and 161 gives 60 < 61, true. Without a remote config the interval is 60.
bool AdManager::IsCapingValid() const {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    const float caping = rc ? rc->GetFloatValue("ads_caping") : 60.0f;
    // In double: the first interval starts at the lowest float and must not overflow.
    return static_cast<double>(caping) < Now() - static_cast<double>(m_lastCapingTime);
}

void AdManager::ResetCaping() { m_lastCapingTime = static_cast<float>(Now()); }

// Without both managers the rank is 1 and the minimum 5, so nothing is shown. When no ad is loaded
// this call only requests one, and a later call can show it.
void AdManager::ShowInterstitial() {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    SaveManager* save = SaveManager::Instance();
    const int minLevel = rc ? rc->GetIntValue("ads_min_level") : 5;
    const int rank = save ? save->GetLevel() : 1;
    if (rank < minLevel || !IsCapingValid()) return;
    QAd::Ads& ads = QAd::Ads::Instance();
    if (ads.IsInterstitialReady(m_interstitialPlacementID))
        ads.ShowInterstitial(m_interstitialPlacementID);
    else
        ads.RequestInterstitial(m_interstitialPlacementID, autocache, keywords);
}

// Only asks for the banner; the loaded handler in ConnectEvents displays it.
void AdManager::ShowBanner() {
    m_bannerWanted = true;
    QAd::Ads::Instance().RequestBanner(
        m_bannerPlacementID, QAd::PlacementSize::Preset(QAd::PlacementSize::SizeType::Banner),
        QAd::PlacementPosition::Preset(QAd::PlacementPosition::PositionType::Bottom), keywords);
}

void AdManager::HideBanner() {
    m_bannerWanted = false;
    QAd::Ads::Instance().ToggleBanner(m_bannerPlacementID, false);
    QAd::Ads::Instance().ClearBanner(m_bannerPlacementID);
}

bool AdManager::ConsentDialogApplies() const {
    return QAd::Ads::Instance().IsInitialized() && m_network && m_network->ConsentDialogApplies();
}

// Remembers whether time already stood still before stopping it. A second opening must not get
// that far: it would find the time scale at zero from the first, and the game would then not
// resume.
void AdManager::PauseForAd() {
    if (m_adPaused) return;
    m_adPaused = true;
    // A match a menu paused stays paused when the ad ends.
    m_wasPaused = Engine::Time::timeScale == 0.0f;
    if (auto* tm = Veko::Core::TimeManager::Instance())
        tm->Pause(true);
    else
        Engine::Time::timeScale = 0.0f;
}

void AdManager::ResumeAfterAd() {
    if (!m_adPaused) return; // an ad that never covered the game does not touch its clock
    m_adPaused = false;
    if (m_wasPaused) return;
    if (auto* tm = Veko::Core::TimeManager::Instance())
        tm->Pause(false);
    else
        Engine::Time::timeScale = 1.0f;
}
