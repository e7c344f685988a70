#pragma once
// The local test ad network: the ad engine the desktop game runs on. It behaves like a
// mediation network seen from the game — it starts after a moment, loads ads after a short
// delay, shows a full-screen panel (drawn by the UI, see OnPresent) with a countdown and a
// close button, rewards a watched video and fails to load or show when told to — but serves
// our own test panels and talks to no one. Time runs on the real clock through Tick.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "game/ads/Ads.h"

namespace Quasar::Advertise {

class TestAdNetwork : public IAdEngine {
public:
    enum class Kind { Banner, Interstitial, Rewarded };
    // What the next start, load or show does: the console's "ads" command scripts these.
    enum class Outcome { Ok, Fail };

    float m_startDelay = 0.25f;     // seconds of real time before the network is ready
    float m_loadDelay = 0.5f;       // seconds of real time a load takes
    float m_videoSeconds = 5.0f;    // length of a test video (the panel's countdown)
    Reward m_reward{1.0, "reward"}; // what a watched rewarded video grants

    // Advances the network's clock (seconds of real time since start).
    void Tick(double now);

    // The UI shows the panel for this ad and calls Finish when it is closed.
    Engine::Event<Kind, const std::string&, float> OnPresent;
    // The panel closed: watched is true when the countdown ran out (a rewarded video pays).
    void Finish(bool watched);
    bool IsShowing() const { return m_showing; }
    Kind ShowingKind() const { return m_showingKind; }

    void ScriptStart(Outcome o) { m_nextStart = o; }
    void ScriptLoads(Outcome o, int count = 1);
    void ScriptShows(Outcome o, int count = 1);
    // Whether a privacy law asks for the consent dialog where the device is.
    bool ConsentDialogApplies() const;
    static bool ConsentCountry(const std::string& countryCode);

    Consent CurrentConsent() const { return m_consent; }
    bool UserConsent() const { return m_userConsent; }
    bool IsTestMode() const { return !m_testDevices.empty(); }
    bool IsMuted() const { return m_muted; }
    bool IsBannerVisible(const std::string& id) const { return m_visibleBanners.count(id) > 0; }
    bool IsAutocached(const std::string& id) const { return m_autocached.count(id) > 0; }
    int LoadsRequested() const { return m_loadsRequested; }
    Engine::Json Describe() const;

    void StartEngine(Consent consent, const Options& options, std::function<void(bool)> onComplete) override;
    bool IsEngineAvailable(PlacementType) const override { return m_engineReady; }
    void RefreshConsent(Consent consent) override;
    void RequestBanner(const std::string& id, PlacementSize size, PlacementPosition position,
                       const std::vector<std::string>& keywords) override;
    void ToggleBanner(const std::string& id, bool display) override;
    void ClearBanner(const std::string& id) override;
    void RequestInterstitial(const std::string& id, bool autocache, const std::vector<std::string>& keywords) override;
    bool IsInterstitialReady(const std::string& id) const override;
    void ShowInterstitial(const std::string& id) override;
    void ClearInterstitial(const std::string& id) override;
    void RequestRewardedAd(const std::string& id, bool autocache, const std::vector<std::string>& keywords) override;
    bool IsRewardedAdReady(const std::string& id) const override;
    void ShowRewardedAd(const std::string& id) override;
    void ClearRewardedAd(const std::string& id);

    // Where a banner of that position sits on the panel's grid of nine.
    static const char* BannerSlot(PlacementPosition position);

    static constexpr int c_NoFillCode = 204;
    static constexpr int c_ShowFailedCode = -23;

private:
    struct Pending {
        Kind kind;
        std::string id;
        double due;
    };
    void ApplyOptions();
    void Load(Kind kind, const std::string& id);
    void Show(Kind kind, const std::string& id);
    void Completed(const Pending& p);
    std::set<std::string>& SetOf(Kind kind);
    bool Ready(Kind kind, const std::string& id) const;
    Outcome Take(std::deque<Outcome>& q);

    double m_now = 0.0;
    bool m_engineReady = false;
    bool m_starting = false;
    double m_startDue = 0.0;
    std::function<void(bool)> m_startCompletion;
    Outcome m_nextStart = Outcome::Ok;
    Consent m_consent = Consent::Unknown;
    bool m_userConsent = false;
    Options m_options;
    std::vector<std::string> m_testDevices;
    bool m_muted = false;
    bool m_ageRestricted = false;
    bool m_doNotSell = false;

    std::set<std::string> m_banners, m_interstitials, m_rewardedAds, m_autocached;
    std::set<std::pair<int, std::string>> m_loaded; // (kind, id) ready to show
    std::set<std::string> m_visibleBanners;
    std::vector<Pending> m_pending;
    std::deque<Outcome> m_loadScript, m_showScript;
    int m_loadsRequested = 0;

    bool m_showing = false;
    Kind m_showingKind = Kind::Rewarded;
    std::string m_showingId;
};

} // namespace Quasar::Advertise
