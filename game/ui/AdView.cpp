/*
 * Shows a timed panel for the test ad network and reports how it ended. Open notes the start time
 * and the length, Update redraws the texts, bar and wheel from the time left, and CloseAd tells
 * the network whether that time had run out. Nothing is counted down: Remaining derives the rest
 * from the clock on each call.
 */
#include "game/ui/AdView.h"

#include <algorithm>
#include <cmath>

#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/ads/AdManager.h"
#include "game/ads/TestAdNetwork.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(AdView)

void AdView::BindNodes() {
    UIView::BindNodes();
    m_countdown.Reset(RequireChild<Engine::Text>("SafeArea/Countdown"));
    m_title.Reset(RequireChild<Engine::Text>("SafeArea/Title"));
    m_fill.Reset(RequireChild<Engine::UIImage>("SafeArea/Bar/Fill"));
    m_closeLabel.Reset(RequireChild<Engine::Text>("SafeArea/Close/Label"));
    m_spinner = RequireChild<Engine::Transform>("SafeArea/Video/Wheel");
    auto* close = RequireChild<Engine::Button>("SafeArea/Close");
    m_closeSub = close->onClick.Subscribe([this] { CloseAd(); });
}

void AdView::Awake() { UIView::Awake(); }

void AdView::OnLocaleChanged() {
    if (Engine::Text* t = m_title.Get()) t->SetText(Engine::Localize(m_rewarded ? "ad.title_rewarded" : "ad.title"));
}

void AdView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    m_openedAt = Engine::Time::realtimeSinceStartup;
    // Cleared for each opening, or CloseAd would ignore the button when the view is used again.
    m_finished = false;
    AdManager* ads = Ctx().ads.Get();
    Quasar::Advertise::TestAdNetwork* net = ads ? ads->Network() : nullptr;
    m_seconds = net ? net->m_videoSeconds : 5.0f;
    // Without a network the panel shows the rewarded texts and runs for 5 seconds.
    m_rewarded = !net || net->ShowingKind() == Quasar::Advertise::TestAdNetwork::Kind::Rewarded;
    if (Engine::Text* t = m_title.Get()) t->SetText(Engine::Localize(m_rewarded ? "ad.title_rewarded" : "ad.title"));
}

float AdView::Remaining() const {
    return std::max(0.0f, m_seconds - float(Engine::Time::realtimeSinceStartup - m_openedAt));
}

void AdView::Update() {
    const float left = Remaining();
    // A length of 0 shows a full bar instead of dividing by it.
    if (Engine::UIImage* fill = m_fill.Get()) fill->SetFillAmount(m_seconds > 0.0f ? 1.0f - left / m_seconds : 1.0f);
    if (Engine::Text* t = m_countdown.Get()) {
        // Rounding up keeps 1 on screen until the end: 1.2 s left shows 2, and 0.3 s shows 1.
        if (left > 0.0f)
            t->SetText(Engine::LocalizeFormat(m_rewarded ? "ad.reward_in" : "ad.ends_in",
                                              {"<color=#ffd23f>" + std::to_string(int(std::ceil(left))) + "</color>"}));
        else
            t->SetText(m_rewarded ? "<color=#7dff6a>" + Engine::Localize("ad.reward_earned") + "</color>"
                                  : Engine::Localize("ad.thanks"));
    }
    if (Engine::Text* c = m_closeLabel.Get())
        c->SetText(Engine::Localize(left > 0.0f ? "ad.skip" : (m_rewarded ? "ad.collect" : "common.close")));
    // Half a turn per second: after 3 s, 540 degrees wrap to 180 and the wheel stands at -180. The
    // wrap is done in double, before the cast to float.
    if (m_spinner)
        m_spinner->SetLocalEulerAngles(
            {0, 0, float(-std::fmod((Engine::Time::realtimeSinceStartup - m_openedAt) * 180.0, 360.0))});
}

void AdView::CloseAd() {
    // Finish must be reached once per opening, even when the button is pressed twice.
    if (m_finished) return;
    m_finished = true;
    const bool watched = Remaining() <= 0.0f;
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(Id());
    if (AdManager* ads = Ctx().ads.Get())
        if (auto* net = ads->Network()) net->Finish(watched);
}
