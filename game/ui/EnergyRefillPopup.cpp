#include "game/ui/EnergyRefillPopup.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/ads/AdManager.h"
#include "game/analytics/Analytics.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/progression/EnergyMeter.h"
#include "game/ui/RewardView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(EnergyRefillPopup)

namespace QA = Quasar::Analytics;

void EnergyRefillPopup::BindNodes() {
    PopUp::BindNodes();
    m_watch.Reset(RequireChild<Engine::Button>("Watch"));
}

void EnergyRefillPopup::Awake() {
    PopUp::Awake();
    if (Engine::Button* b = m_watch.Get()) m_watchSub = b->onClick.Subscribe([this] { OnWatchClicked(); });
}

void EnergyRefillPopup::OnDestroy() {
    m_watchSub.Reset();
    m_rewardSub.Reset();
}

void EnergyRefillPopup::Open() {
    PopUp::Open();
    m_open = true;
    m_hasEarnedEnergy = false;
    m_rewardSub.Reset();
    if (AdManager* ads = Ctx().ads.Get()) m_rewardSub = ads->OnRewardReceived.Subscribe([this] { OnRewardReceived(); });
    QA::Analytics::LogEvent(ConstantKeys::AN_RewardedOffered, "origin", Engine::Json(ConstantKeys::AD_ExtraEnergy));
}

void EnergyRefillPopup::Close() {
    if (!m_open) return; // the close button pressed during the closing: one close only
    m_open = false;
    // The reward signal carries no origin, so the pop-up must stop listening once closed or it
    // would hear rewards meant for other offers.
    m_rewardSub.Reset();
    PopUp::Close();
}

void EnergyRefillPopup::OnWatchClicked() {
    if (!m_open || m_hasEarnedEnergy) return;
    if (AdManager* ads = Ctx().ads.Get()) ads->ShowRewarded();
    UISound::Play("select");
}

void EnergyRefillPopup::OnRewardReceived() {
    if (!m_open || m_hasEarnedEnergy) return;
    StateManager* sm = Ctx().states.Get();
    const bool inMatch = sm && sm->Current() == GameState::Game;
    // On the stage select the point goes straight into the match ("play now"): no reward
    // screen in between.
    const bool playsNow = sm && sm->Current() == GameState::StageSelect;
    if (!inMatch && !playsNow)
        if (UIManager* ui = Ctx().screens.Get())
            if (RewardView* reward = ui->GetView<RewardView>(ViewId::Reward)) reward->SetupEnergy(1, false);
    // The point is granted now, so that quitting before the pop-up closes loses nothing.
    QA::Analytics::LogEvent(ConstantKeys::AN_RewardedWatched, "origin", Engine::Json(ConstantKeys::AD_ExtraEnergy));
    if (EnergyMeter* meter = Ctx().Energy()) meter->AddEnergy(1);
    m_hasEarnedEnergy = true;
    Engine::Log::Info("[EnergyRefill] Energy earned");
    if (inMatch)
        StartRoutine(CloseAfterAd());
    else
        Close();
}

Engine::Routine EnergyRefillPopup::CloseAfterAd() {
    // The video's end resumes time; the paused match stays paused until the pop-up's close
    // decides between the pause menu and a retry.
    co_await Engine::NextFrame();
    if (auto* tm = Ctx().clock.Get()) tm->Pause(true);
    Close();
}
