#include "game/ui/EnergyRefillView.h"

#include "engine/core/Log.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/EnergyMeter.h"
#include "game/ui/EnergyRefillPopup.h"
#include "game/ui/FadingShape.h"
#include "game/ui/StageSelectView.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(EnergyRefillView)

void EnergyRefillView::BindNodes() {
    UIView::BindNodes();
    m_popup.Reset(RequireChild<EnergyRefillPopup>("Popup"));
}

void EnergyRefillView::Initialize() {
    if (EnergyRefillPopup* p = m_popup.Get()) m_closeSub = p->OnCloseComplete.Subscribe([this] { OnPopupClosed(); });
}

void EnergyRefillView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    // The origin holds for this opening only.
    m_origin = ParameterString();
    if (m_origin == ViewId::Pause)
        if (auto* tm = Ctx().clock.Get()) tm->Pause(true);
    if (EnergyRefillPopup* p = m_popup.Get()) p->Open();
}

void EnergyRefillView::OnPopupClosed() {
    UIManager* ui = Ctx().screens.Get();
    if (ui) ui->CloseView(ViewId::EnergyRefill);
    const std::string origin = m_origin;
    m_origin.clear();
    EnergyRefillPopup* p = m_popup.Get();
    if (origin != ViewId::Pause) {
        // "Play now": the energy earned on the stage select starts the arena it was asked for.
        StateManager* sm = Ctx().states.Get();
        if (p && p->HasEarnedEnergy() && ui && sm && sm->Current() == GameState::StageSelect)
            if (StageSelectView* stages = ui->GetView<StageSelectView>(ViewId::StageSelect)) {
                Engine::Log::Info("[EnergyRefill] Energy earned: playing now");
                stages->Play();
            }
        return;
    }
    EnergyMeter* meter = Ctx().Energy();
    // Earned but still short of a match's cost (a remote cost above one point): the pause
    // menu comes back rather than leaving a frozen match with no menu.
    if (!p || !p->HasEarnedEnergy() || !meter || !meter->ConsumeEnergyToPlay()) {
        if (ui) ui->OpenViewAdditive(ViewId::Pause);
        return;
    }
    Engine::Log::Info("[EnergyRefill] Energy paid: retrying the match");
    auto retry = [this] {
        if (auto* tm = Ctx().clock.Get()) tm->Pause(false);
        if (GameManager* gm = Ctx().flow.Get()) gm->RetryGame();
    };
    if (FadingShape* fade = Ctx().fade.Get())
        fade->Close(false, retry);
    else
        retry();
}
