/*
 * Passes calls from the game to one ad engine and the engine's events back to the game.
 * RegisterEngine swaps the engine and renews the event relays; Initialize does the same and then
 * starts it, and the answer sets _initialized. Until that answer is a success, IsEngineAvailable
 * is false, so requests do nothing and readiness queries give false. The shared Ads object is made
 * by the first Instance call and lives until Reset.
 */
#include "game/ads/Ads.h"

namespace Quasar::Advertise {
namespace {
std::unique_ptr<Ads>& Shared() {
    static std::unique_ptr<Ads> s;
    return s;
}

// The lambda keeps a reference to the target event, so the target must outlive the subscription;
// here both belong to the same Ads object.
template <class... A>
void Relay(std::vector<Engine::Subscription>& subs, Engine::Event<A...>& from, Engine::Event<A...>& to) {
    subs.push_back(from.Subscribe([&to](A... a) { to.Invoke(a...); }));
}
} // namespace

Ads& Ads::Instance() {
    if (!Shared()) Shared() = std::make_unique<Ads>();
    return *Shared();
}

void Ads::Reset() { Shared().reset(); }

// The old relays go before the old engine is let go. _initialized falls back to false, so a new
// engine gets no requests until it has answered its own start. A null engine leaves the facade
// empty.
void Ads::RegisterEngine(std::shared_ptr<IAdEngine> engine) {
    m_subs.clear();
    _engine = std::move(engine);
    _initialized = false;
    if (!_engine) return;
    IAdEngine& e = *_engine;
    Relay(m_subs, e.OnBannerAdLoaded, OnBannerAdLoaded);
    Relay(m_subs, e.OnBannerAdFailedToLoad, OnBannerAdFailedToLoad);
    Relay(m_subs, e.OnInterstitialAdLoaded, OnInterstitialAdLoaded);
    Relay(m_subs, e.OnInterstitialAdFailedToLoad, OnInterstitialAdFailedToLoad);
    Relay(m_subs, e.OnInterstitialAdOpening, OnInterstitialAdOpening);
    Relay(m_subs, e.OnInterstitialAdClosed, OnInterstitialAdClosed);
    Relay(m_subs, e.OnRewardedAdFailedToLoad, OnRewardedAdFailedToLoad);
    Relay(m_subs, e.OnRewardedAdFailedToShow, OnRewardedAdFailedToShow);
    Relay(m_subs, e.OnRewardedAdOpening, OnRewardedAdOpening);
    Relay(m_subs, e.OnRewardedAdUserRewarded, OnRewardedAdUserRewarded);
    Relay(m_subs, e.OnRewardedAdClosed, OnRewardedAdClosed);
}

void Ads::Initialize(std::shared_ptr<IAdEngine> engine, Consent consent, const Options& options,
                     std::function<void(bool)> onComplete) {
    RegisterEngine(std::move(engine));
    if (!_engine) {
        if (onComplete) onComplete(false);
        return;
    }
    // The pointer is weak because the engine may keep the callback: with a shared one inside, it
    // would own itself and not be freed.
    std::weak_ptr<IAdEngine> started = _engine;
    _engine->StartEngine(consent, options, [this, started, onComplete = std::move(onComplete)](bool ok) {
        // An answer from an engine that was replaced meanwhile is not ours any more.
        if (started.lock() != _engine) return;
        _initialized = ok;
        if (onComplete) onComplete(ok);
    });
}

void Ads::RefreshConsent(Consent consent) {
    if (_engine) _engine->RefreshConsent(consent);
}

// The order of the tests matters: the engine is used only once it is known to exist. The wrappers
// below rely on this and do not check for null themselves.
bool Ads::IsEngineAvailable(PlacementType type) const {
    return _engine && _initialized && _engine->IsEngineAvailable(type);
}

void Ads::RequestBanner(const std::string& id, PlacementSize size, PlacementPosition position,
                        const std::vector<std::string>& keywords) {
    if (IsEngineAvailable(PlacementType::Banner)) _engine->RequestBanner(id, size, position, keywords);
}
void Ads::ToggleBanner(const std::string& id, bool display) {
    if (IsEngineAvailable(PlacementType::Banner)) _engine->ToggleBanner(id, display);
}
void Ads::ClearBanner(const std::string& id) {
    if (IsEngineAvailable(PlacementType::Banner)) _engine->ClearBanner(id);
}
void Ads::RequestInterstitial(const std::string& id, bool autocache, const std::vector<std::string>& keywords) {
    if (IsEngineAvailable(PlacementType::Interstitial)) _engine->RequestInterstitial(id, autocache, keywords);
}
bool Ads::IsInterstitialReady(const std::string& id) const {
    return IsEngineAvailable(PlacementType::Interstitial) && _engine->IsInterstitialReady(id);
}
void Ads::ShowInterstitial(const std::string& id) {
    if (IsEngineAvailable(PlacementType::Interstitial)) _engine->ShowInterstitial(id);
}
void Ads::ClearInterstitial(const std::string& id) {
    if (IsEngineAvailable(PlacementType::Interstitial)) _engine->ClearInterstitial(id);
}
void Ads::RequestRewardedAd(const std::string& id, bool autocache, const std::vector<std::string>& keywords) {
    if (IsEngineAvailable(PlacementType::RewardedAd)) _engine->RequestRewardedAd(id, autocache, keywords);
}
bool Ads::IsRewardedAdReady(const std::string& id) const {
    return IsEngineAvailable(PlacementType::RewardedAd) && _engine->IsRewardedAdReady(id);
}
void Ads::ShowRewardedAd(const std::string& id) {
    if (IsEngineAvailable(PlacementType::RewardedAd)) _engine->ShowRewardedAd(id);
}

} // namespace Quasar::Advertise
