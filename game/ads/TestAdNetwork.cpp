/*
 * Simulates an ad network in memory: requests become timed entries in m_pending, and Tick moves
 * the clock, finishes the start and completes the loads that are due. A completed load puts a
 * (kind, id) pair in m_loaded; showing takes it out and holds the single full-screen slot until
 * Finish frees it. Start, load and show results come from scripted outcomes, with success as the
 * default. Event handlers run synchronously inside Tick, Show and Finish, so they can call back
 * into the object while it is still working.
 */
#include "game/ads/TestAdNetwork.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/services/ConsentManager.h"

namespace Quasar::Advertise {
namespace {
std::string ErrorText(int code) { return "Error: " + std::to_string(code); }
const char* KindName(TestAdNetwork::Kind k) {
    switch (k) {
    case TestAdNetwork::Kind::Banner: return "banner";
    case TestAdNetwork::Kind::Interstitial: return "interstitial";
    case TestAdNetwork::Kind::Rewarded: return "rewarded";
    }
    return "?";
}
} // namespace

bool TestAdNetwork::ConsentCountry(const std::string& code) { return ConsentManager::IsGDPRCountry(code); }

// False until a start has succeeded, even in a country where consent is required.
bool TestAdNetwork::ConsentDialogApplies() const {
    return m_engineReady && ConsentCountry(Engine::Application::SystemCountry());
}

void TestAdNetwork::ScriptLoads(Outcome o, int count) {
    // The clamp makes a count of 0 or less queue one outcome, and 250 queue 100. New outcomes go
    // behind those already waiting.
    for (int i = 0; i < std::clamp(count, 1, 100); ++i) m_loadScript.push_back(o);
}
void TestAdNetwork::ScriptShows(Outcome o, int count) {
    for (int i = 0; i < std::clamp(count, 1, 100); ++i) m_showScript.push_back(o);
}

// Uses up the oldest scripted outcome. An empty queue means Ok, so unscripted loads and shows
// succeed.
TestAdNetwork::Outcome TestAdNetwork::Take(std::deque<Outcome>& q) {
    if (q.empty()) return Outcome::Ok;
    Outcome o = q.front();
    q.pop_front();
    return o;
}

// Only arms the start; Tick applies the options and calls onComplete. The delay counts from the
// last Tick: with m_now at 10.0 and a delay of 0.25, the first Tick at 10.25 or later finishes it.
void TestAdNetwork::StartEngine(Consent consent, const Options& options, std::function<void(bool)> onComplete) {
    m_consent = consent;
    m_options = options;
    m_startCompletion = std::move(onComplete);
    m_starting = true;
    m_startDue = m_now + static_cast<double>(m_startDelay);
}

void TestAdNetwork::Tick(double now) {
    m_now = now;
    if (m_starting && m_now >= m_startDue) {
        m_starting = false;
        const bool ok = m_nextStart == Outcome::Ok;
        // A scripted start outcome holds for one start; the next succeeds unless scripted again.
        m_nextStart = Outcome::Ok;
        if (ok) {
            // Options and consent are in place before the callback runs, so it can rely on them. A
            // failed start applies neither.
            ApplyOptions();
            RefreshConsent(m_consent);
            m_engineReady = true;
        }
        Engine::Log::Info(std::string("[TestAdNetwork] ") + (ok ? "Started" : "Failed to start"));
        // Moving the callback into a local lets it call StartEngine again, which assigns
        // m_startCompletion, without replacing the function that is running.
        if (auto done = std::move(m_startCompletion)) done(ok);
    }
    // Loads finish in request order; a finished one may request another (autocache).
    std::vector<Pending> due;
    // Due loads are copied out and erased before any is completed, because an event handler may
    // request a load and grow m_pending, which would invalidate the iterator. A load requested
    // that way waits for a later Tick, even with no delay.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->due <= m_now) {
            due.push_back(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& p : due) Completed(p);
}

// An option that is absent or, for the flags, not a boolean leaves the earlier value alone.
void TestAdNetwork::ApplyOptions() {
    if (m_options.empty()) return;
    if (auto it = m_options.find("tagForUnderAgeOfConsent"); it != m_options.end() && it->second.IsBool())
        m_ageRestricted = it->second.AsBool();
    if (auto it = m_options.find("tagForCCPADoNotSell"); it != m_options.end() && it->second.IsBool())
        m_doNotSell = it->second.AsBool();
    if (auto it = m_options.find("testDeviceIDs"); it != m_options.end()) {
        // Cleared before the type check, so a value that is not an array leaves no test devices
        // and turns test mode off. In a mixed array only the strings are kept.
        m_testDevices.clear();
        if (it->second.IsArray()) {
            for (size_t i = 0; i < it->second.size(); ++i)
                if (it->second[i].IsString()) m_testDevices.push_back(it->second[i].AsString());
        } else {
            Engine::Log::Warning("[TestAdNetwork] testDeviceIDs must be an array of strings");
        }
    }
    if (auto it = m_options.find("applicationMute"); it != m_options.end() && it->second.IsBool())
        m_muted = it->second.AsBool();
    if (auto it = m_options.find("showMediationDebugger");
        it != m_options.end() && it->second.IsBool() && it->second.AsBool())
        Engine::Log::Info("[TestAdNetwork] Debugger: " + Describe().Dump());
}

// Unknown changes m_consent but not m_userConsent: Agree followed by Unknown still leaves the flag
// true.
void TestAdNetwork::RefreshConsent(Consent consent) {
    m_consent = consent;
    if (consent == Consent::Disagree) m_userConsent = false;
    if (consent == Consent::Agree) m_userConsent = true;
}

std::set<std::string>& TestAdNetwork::SetOf(Kind kind) {
    switch (kind) {
    case Kind::Banner: return m_banners;
    case Kind::Interstitial: return m_interstitials;
    case Kind::Rewarded: break;
    }
    return m_rewardedAds;
}

bool TestAdNetwork::Ready(Kind kind, const std::string& id) const {
    return m_loaded.count({static_cast<int>(kind), id}) > 0;
}

// Raises no event itself; the result comes from Completed. Requested at 2.0 with a delay of 0.5,
// the load ends on the first Tick at 2.5 or later.
void TestAdNetwork::Load(Kind kind, const std::string& id) {
    ++m_loadsRequested;
    m_pending.push_back({kind, id, m_now + static_cast<double>(m_loadDelay)});
}

void TestAdNetwork::Completed(const Pending& p) {
    // A placement cleared meanwhile drops its load.
    if (!SetOf(p.kind).count(p.id)) return;
    // Read after the check above, so a dropped load does not use up a scripted outcome.
    if (Take(m_loadScript) == Outcome::Fail) {
        const std::string err = ErrorText(c_NoFillCode);
        switch (p.kind) {
        // A failed banner keeps its id in m_banners and can still be toggled, while the
        // full-screen kinds forget theirs until the next request.
        case Kind::Banner: OnBannerAdFailedToLoad.Invoke(err); break;
        case Kind::Interstitial:
            m_interstitials.erase(p.id);
            OnInterstitialAdFailedToLoad.Invoke(err);
            break;
        case Kind::Rewarded:
            m_rewardedAds.erase(p.id);
            OnRewardedAdFailedToLoad.Invoke(err);
            break;
        }
        return;
    }
    // Recorded before the event is raised, so a handler can show the ad straight away.
    m_loaded.insert({static_cast<int>(p.kind), p.id});
    switch (p.kind) {
    case Kind::Banner: OnBannerAdLoaded.Invoke(); break;
    case Kind::Interstitial: OnInterstitialAdLoaded.Invoke(); break;
    case Kind::Rewarded: OnRewardedAdLoaded.Invoke(); break;
    }
}

const char* TestAdNetwork::BannerSlot(PlacementPosition position) {
    using P = PlacementPosition::PositionType;
    switch (position.Type) {
    case P::Top: return "top_center";
    case P::TopLeft: return "top_left";
    case P::TopRight: return "top_right";
    case P::BottomLeft: return "bottom_left";
    case P::BottomRight: return "bottom_right";
    case P::Center: return "centered";
    // Bottom, Custom and any unlisted value share the bottom centre slot.
    case P::Bottom:
    case P::Custom: break;
    }
    return "bottom_center";
}

void TestAdNetwork::RequestBanner(const std::string& id, PlacementSize, PlacementPosition position,
                                  const std::vector<std::string>&) {
    // Requesting an id again starts it over: not loaded and hidden until ToggleBanner shows it.
    ClearBanner(id);
    m_banners.insert(id);
    Engine::Log::Info("[TestAdNetwork] Banner '" + id + "' at " + BannerSlot(position));
    Load(Kind::Banner, id);
}

void TestAdNetwork::ToggleBanner(const std::string& id, bool display) {
    if (!m_banners.count(id)) return;
    if (display)
        m_visibleBanners.insert(id);
    else
        m_visibleBanners.erase(id);
}

// A load in flight stays in m_pending; Completed discards it if the id is still absent from
// m_banners when it falls due.
void TestAdNetwork::ClearBanner(const std::string& id) {
    m_banners.erase(id);
    m_visibleBanners.erase(id);
    m_loaded.erase({static_cast<int>(Kind::Banner), id});
}

void TestAdNetwork::RequestInterstitial(const std::string& id, bool autocache, const std::vector<std::string>&) {
    // Updated before the early returns, so a repeated request can switch autocache even when the
    // ad is loaded or loading.
    if (autocache)
        m_autocached.insert(id);
    else
        m_autocached.erase(id);
    if (Ready(Kind::Interstitial, id)) return; // one loaded ad per placement
    // Inserted before the scan of m_pending: if the placement was cleared while loading, this
    // brings it back and the load already in flight serves it.
    m_interstitials.insert(id);
    for (const Pending& p : m_pending)
        if (p.kind == Kind::Interstitial && p.id == id) return; // already on its way
    Load(Kind::Interstitial, id);
}

bool TestAdNetwork::IsInterstitialReady(const std::string& id) const { return Ready(Kind::Interstitial, id); }
void TestAdNetwork::ShowInterstitial(const std::string& id) {
    if (IsInterstitialReady(id)) Show(Kind::Interstitial, id);
}
void TestAdNetwork::ClearInterstitial(const std::string& id) { m_interstitials.erase(id); }

void TestAdNetwork::RequestRewardedAd(const std::string& id, bool autocache, const std::vector<std::string>&) {
    // m_autocached stores ids without their kind, so an interstitial and a rewarded ad with the
    // same id share one flag.
    if (autocache)
        m_autocached.insert(id);
    else
        m_autocached.erase(id);
    if (Ready(Kind::Rewarded, id)) return;
    m_rewardedAds.insert(id);
    for (const Pending& p : m_pending)
        if (p.kind == Kind::Rewarded && p.id == id) return;
    Load(Kind::Rewarded, id);
}

bool TestAdNetwork::IsRewardedAdReady(const std::string& id) const { return Ready(Kind::Rewarded, id); }
void TestAdNetwork::ShowRewardedAd(const std::string& id) {
    if (IsRewardedAdReady(id)) Show(Kind::Rewarded, id);
}
void TestAdNetwork::ClearRewardedAd(const std::string& id) { m_rewardedAds.erase(id); }

void TestAdNetwork::Show(Kind kind, const std::string& id) {
    // Tested before anything is consumed, so a refused call keeps its loaded ad and its scripted
    // outcome.
    if (m_showing) return; // one full-screen ad at a time
    // The loaded ad is spent whether or not the display succeeds.
    m_loaded.erase({static_cast<int>(kind), id});
    if (Take(m_showScript) == Outcome::Fail) {
        SetOf(kind).erase(id);
        if (kind == Kind::Rewarded) OnRewardedAdFailedToShow.Invoke(ErrorText(c_ShowFailedCode));
        return; // a failed interstitial display raises nothing
    }
    // The showing state is complete before the events go out, so a handler can query it or call
    // Finish.
    m_showing = true;
    m_showingKind = kind;
    m_showingId = id;
    Engine::Log::Info(std::string("[TestAdNetwork] Showing ") + KindName(kind) + " '" + id + "'");
    if (kind == Kind::Rewarded)
        OnRewardedAdOpening.Invoke();
    else
        OnInterstitialAdOpening.Invoke();
    OnPresent.Invoke(kind, id, m_videoSeconds);
}

void TestAdNetwork::Finish(bool watched) {
    if (!m_showing) return;
    // Freed before the events, so their handlers may show another ad. Kind and id are copied below
    // because such a show overwrites the members.
    m_showing = false;
    const Kind kind = m_showingKind;
    const std::string id = m_showingId;
    // The reward comes before the closed event, so a close handler can already count on it.
    if (kind == Kind::Rewarded && watched) OnRewardedAdUserRewarded.Invoke(m_reward);
    SetOf(kind).erase(id);
    if (kind == Kind::Rewarded)
        OnRewardedAdClosed.Invoke();
    else
        OnInterstitialAdClosed.Invoke();
    // The one place where autocache triggers a reload. If a close handler has already requested
    // this placement, the request finds that load pending and adds none.
    if (m_autocached.count(id)) {
        if (kind == Kind::Rewarded)
            RequestRewardedAd(id, true, {});
        else
            RequestInterstitial(id, true, {});
    }
}

// Snapshot for inspection. Ads appear as kind:id, such as "rewarded:coins"; "showing" is a default
// Json value when no ad is up, and the scripted counts cover outcomes not yet used.
Engine::Json TestAdNetwork::Describe() const {
    Engine::Json j = Engine::Json::MakeObject();
    j["ready"] = m_engineReady;
    j["starting"] = m_starting;
    j["consent"] = static_cast<int>(m_consent);
    j["user_consent"] = m_userConsent;
    j["test_mode"] = IsTestMode();
    j["muted"] = m_muted;
    j["showing"] = m_showing ? Engine::Json(std::string(KindName(m_showingKind)) + ":" + m_showingId) : Engine::Json();
    Engine::Json loaded = Engine::Json::MakeArray();
    for (const auto& [k, id] : m_loaded) loaded.push_back(std::string(KindName(static_cast<Kind>(k))) + ":" + id);
    j["loaded"] = loaded;
    Engine::Json loading = Engine::Json::MakeArray();
    for (const Pending& p : m_pending) loading.push_back(std::string(KindName(p.kind)) + ":" + p.id);
    j["loading"] = loading;
    Engine::Json banners = Engine::Json::MakeArray();
    for (const std::string& b : m_visibleBanners) banners.push_back(b);
    j["visible_banners"] = banners;
    j["scripted_loads"] = static_cast<int>(m_loadScript.size());
    j["scripted_shows"] = static_cast<int>(m_showScript.size());
    j["loads_requested"] = m_loadsRequested;
    return j;
}

} // namespace Quasar::Advertise
