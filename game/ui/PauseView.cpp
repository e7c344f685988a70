/*
 * Runs the pause menu, where opening stops game time and a button press closes the view and hands
 * the match on. The first press sets m_busy and the next Open clears it, so one opening leads to
 * one action. Resume and exit see to the clock; retry leaves it stopped and goes on to the game
 * manager or the energy refill.
 */
#include "game/ui/PauseView.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/EnergyMeter.h"
#include "game/ui/FadingShape.h"
#include "game/ui/InGameView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(PauseView)

void PauseView::BindNodes() {
    UIView::BindNodes();
    m_resume.Reset(RequireChild<Engine::Button>("SafeArea/PopUp/Resume"));
    m_retry.Reset(RequireChild<Engine::Button>("SafeArea/PopUp/Retry"));
    m_exit.Reset(RequireChild<Engine::Button>("SafeArea/PopUp/Exit"));
    m_retryCost.Reset(RequireChild<Engine::Text>("SafeArea/PopUp/RetryCost/Label"));
}

void PauseView::Initialize() {
    if (Engine::Button* b = m_resume.Get()) m_subs.push_back(b->onClick.Subscribe([this] { OnResumeClicked(); }));
    if (Engine::Button* b = m_retry.Get()) m_subs.push_back(b->onClick.Subscribe([this] { OnRetryClicked(); }));
    if (Engine::Button* b = m_exit.Get()) m_subs.push_back(b->onClick.Subscribe([this] { OnExitClicked(); }));
}

void PauseView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    // Without this reset the press that closed the menu last time would still block the three
    // handlers.
    m_busy = false;
    // The price is read at each opening; a cost of 5 shows as "-5" and the bolt sprite.
    if (EnergyMeter* meter = Ctx().Energy())
        if (Engine::Text* t = m_retryCost.Get())
            t->SetText("-" + std::to_string(meter->EnergyArenaCost()) + " <sprite name=\"bolt\">");
    if (TimeManager* tm = Ctx().clock.Get()) tm->Pause(true);
}

bool PauseView::OnBack() {
    // An open menu reports the key as handled even when m_busy makes the resume call do nothing.
    if (!IsOpen()) return false;
    OnResumeClicked();
    return true;
}

void PauseView::OnResumeClicked() {
    if (m_busy) return;
    m_busy = true;
    UISound::Haptic("light");
    // The game view is looked up through the UI manager. When either is absent there is no
    // countdown to restart time, so the clock is started here directly.
    UIManager* ui = Ctx().screens.Get();
    if (ui) ui->CloseView(ViewId::Pause);
    // Time stays stopped: the match's resume countdown restarts it.
    if (InGameView* game = ui ? ui->GetView<InGameView>(ViewId::Game) : nullptr)
        game->ResumeGame();
    else if (TimeManager* tm = Ctx().clock.Get())
        tm->Pause(false);
}

void PauseView::OnRetryClicked() {
    if (m_busy) return;
    EnergyMeter* meter = Ctx().Energy();
    UIManager* ui = Ctx().screens.Get();
    // One match's energy for the replay, paid once; without it the energy refill takes the
    // pause menu's place (time stays stopped): it replays once a video paid the energy, or
    // brings the pause menu back.
    m_busy = true;
    UISound::Haptic("light");
    if (ui) ui->CloseView(ViewId::Pause);
    // ConsumeEnergyToPlay is both the test and the payment, so it must run once per retry. A
    // missing meter counts as too little energy.
    if (!meter || !meter->ConsumeEnergyToPlay()) {
        Engine::Log::Info("[PauseView] Not enough energy to retry");
        // The pause view's id is wrapped in a std::string because an any_cast on the receiving
        // side matches the exact type only.
        if (ui) ui->OpenViewAdditive(ViewId::EnergyRefill, std::string(ViewId::Pause));
        return;
    }
    // Shared by both ways below: handed to the fade as its callback, or run at once when there is
    // no fade.
    auto retry = [this] {
        if (GameManager* gm = Ctx().flow.Get()) gm->RetryGame();
    };
    if (FadingShape* fade = Ctx().fade.Get())
        fade->Close(false, retry);
    else
        retry();
}

void PauseView::OnExitClicked() {
    if (m_busy) return;
    m_busy = true;
    UISound::Haptic("light");
    // No countdown follows an exit, so the clock is started here before the change to the menu
    // state is asked for.
    if (TimeManager* tm = Ctx().clock.Get()) tm->Pause(false);
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Pause);
    if (GameManager* gm = Ctx().flow.Get()) gm->FadeToState(GameState::Menu);
}
