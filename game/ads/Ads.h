/*
 * Splits advertising into IAdEngine, which a network implements, and Ads, which the game talks to.
 * Calls go down from Ads to the engine, addressed by placement id; results come back as events,
 * first on the engine and then on the matching event of Ads. Initialize must have been answered
 * with success before requests have an effect.
 */
#pragma once
// One advertising interface that does not depend on the ad network in use. `Ads` holds one
// engine, forwards requests to it only once the engine is ready, and re-raises the engine's
// events to the game. Placements are addressed by their id string.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Json.h"

namespace Quasar::Advertise {

// The numbers matter: AdManager casts a plain int to this type, so reordering the values would
// change what a player's answer means.
enum class Consent { Unknown = 0, Disagree = 1, Agree = 2 };
enum class PlacementType { Banner = 0, Interstitial = 1, RewardedAd = 2 };

// Preset leaves CustomPosition at zero, so a custom place is built by hand, for example
// {PositionType::Custom, {10.0f, 20.0f}}.
struct PlacementPosition {
    enum class PositionType { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center, Custom };
    PositionType Type = PositionType::Bottom;
    glm::vec2 CustomPosition{0.0f};
    static PlacementPosition Preset(PositionType t) { return {t, glm::vec2(0.0f)}; }
};

struct PlacementSize {
    enum class SizeType {
        Banner = 0,
        MediumRectangle,
        IABBanner,
        Leaderboard,
        SmartBanner,
        Skycrapper,
        Adaptive,
        Custom
    };
    SizeType Type = SizeType::Banner;
    glm::vec2 CustomSize{0.0f};
    static PlacementSize Preset(SizeType t) { return {t, glm::vec2(0.0f)}; }
};

struct Reward {
    Reward() = default;
    // The amount comes first here although Type is the first member: Reward(10.0, "coins") gives
    // Type "coins" and Amount 10.
    Reward(double amount, std::string type) : Type(std::move(type)), Amount(amount) {}
    std::string Type;
    double Amount = 0.0;
};

// Start options: values are JSON (bools, strings, arrays of strings).
using Options = std::map<std::string, Engine::Json>;

class IAdEngine {
public:
    virtual ~IAdEngine() = default;
    // The answer may come inside this call or later; Ads copes with both, since it stores the
    // engine before starting it.
    virtual void StartEngine(Consent consent, const Options& options, std::function<void(bool)> onComplete) = 0;
    // Ads asks this only after a successful start, so an engine can use it to turn off single
    // placement types.
    virtual bool IsEngineAvailable(PlacementType type) const = 0;
    virtual void RefreshConsent(Consent consent) = 0;

    Engine::Event<> OnBannerAdLoaded;
    Engine::Event<const std::string&> OnBannerAdFailedToLoad;
    Engine::Event<> OnBannerAdOpening;
    Engine::Event<> OnBannerAdClosed;
    Engine::Event<> OnBannerAdLeavingApplication;
    virtual void RequestBanner(const std::string& placementID, PlacementSize size, PlacementPosition position,
                               const std::vector<std::string>& keywords) = 0;
    virtual void ToggleBanner(const std::string& placementID, bool display) = 0;
    virtual void ClearBanner(const std::string& placementID) = 0;

    Engine::Event<> OnInterstitialAdLoaded;
    Engine::Event<const std::string&> OnInterstitialAdFailedToLoad;
    Engine::Event<> OnInterstitialAdOpening;
    Engine::Event<> OnInterstitialAdClosed;
    Engine::Event<> OnInterstitialAdLeavingApplication;
    virtual void RequestInterstitial(const std::string& placementID, bool autocache,
                                     const std::vector<std::string>& keywords) = 0;
    virtual bool IsInterstitialReady(const std::string& placementID) const = 0;
    virtual void ShowInterstitial(const std::string& placementID) = 0;
    virtual void ClearInterstitial(const std::string& placementID) = 0;

    // Ads has no matching event, so a user of the facade learns of a loaded video through
    // IsRewardedAdReady.
    Engine::Event<> OnRewardedAdLoaded;
    Engine::Event<const std::string&> OnRewardedAdFailedToLoad;
    Engine::Event<const std::string&> OnRewardedAdFailedToShow;
    Engine::Event<> OnRewardedAdOpening;
    Engine::Event<const Reward&> OnRewardedAdUserRewarded;
    Engine::Event<> OnRewardedAdClosed;
    virtual void RequestRewardedAd(const std::string& placementID, bool autocache,
                                   const std::vector<std::string>& keywords) = 0;
    virtual bool IsRewardedAdReady(const std::string& placementID) const = 0;
    virtual void ShowRewardedAd(const std::string& placementID) = 0;
};

class Ads {
public:
    // Made on first use, so there is always an object to return, but Reset ends its life: ask
    // again instead of keeping the reference.
    static Ads& Instance();
    // Drops the facade (tests, a rebuilt scene): the next Instance() starts with no engine.
    static void Reset();

    void Initialize(std::shared_ptr<IAdEngine> engine, Consent consent, const Options& options,
                    std::function<void(bool)> onComplete);
    void RegisterEngine(std::shared_ptr<IAdEngine> engine);
    void RefreshConsent(Consent consent);
    bool IsEngineAvailable(PlacementType type) const;
    // True only after the current engine reported a successful start; RegisterEngine sets it back
    // to false.
    bool IsInitialized() const { return _initialized; }
    // A borrowed pointer, null before an engine is registered. The method shares its name with the
    // Engine namespace, which does not disturb Engine::Event below: a name followed by :: is not
    // looked up among functions.
    IAdEngine* Engine() const { return _engine.get(); }

    void RequestBanner(const std::string& placementID, PlacementSize size, PlacementPosition position,
                       const std::vector<std::string>& keywords);
    void ToggleBanner(const std::string& placementID, bool display);
    void ClearBanner(const std::string& placementID);
    void RequestInterstitial(const std::string& placementID, bool autocache, const std::vector<std::string>& keywords);
    bool IsInterstitialReady(const std::string& placementID) const;
    void ShowInterstitial(const std::string& placementID);
    void ClearInterstitial(const std::string& placementID);
    void RequestRewardedAd(const std::string& placementID, bool autocache, const std::vector<std::string>& keywords);
    bool IsRewardedAdReady(const std::string& placementID) const;
    void ShowRewardedAd(const std::string& placementID);

    // These events belong to the facade, so game subscriptions survive a change of engine but not
    // Reset.
    Engine::Event<> OnBannerAdLoaded;
    Engine::Event<const std::string&> OnBannerAdFailedToLoad;
    Engine::Event<> OnInterstitialAdLoaded;
    Engine::Event<const std::string&> OnInterstitialAdFailedToLoad;
    Engine::Event<> OnInterstitialAdOpening;
    Engine::Event<> OnInterstitialAdClosed;
    Engine::Event<const std::string&> OnRewardedAdFailedToLoad;
    Engine::Event<const std::string&> OnRewardedAdFailedToShow;
    Engine::Event<> OnRewardedAdOpening;
    Engine::Event<const Reward&> OnRewardedAdUserRewarded;
    Engine::Event<> OnRewardedAdClosed;

private:
    std::shared_ptr<IAdEngine> _engine;
    bool _initialized = false;
    // Declared last and so destroyed first: the relays end while the engine and the events they
    // point to still exist.
    std::vector<Engine::Subscription> m_subs;
};

} // namespace Quasar::Advertise
