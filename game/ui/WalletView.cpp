/*
 * Runs the header's buttons, counters and notification dots. BindNodes fills the handles from
 * fixed child paths and has to come before Initialize, which skips a button whose handle is empty.
 * Open and Close show or hide the counters along with the base view's fade, while ShowState sets
 * buttons and dots for a flow state and tells other views where back leads. The managers are
 * fetched from Ctx() at each use and checked for null.
 */
#include "game/ui/WalletView.h"

#include "engine/core/GameObject.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/core/ConstantKeys.h"
#include "game/flow/GameManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/CoinCounter.h"
#include "game/ui/EnergyCounter.h"
#include "game/ui/LeaderboardView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(WalletView)

namespace {
void PlaySelect() { UISound::Play("select"); }
} // namespace

void WalletView::BindNodes() {
    UIView::BindNodes();
    m_coinCounter.Reset(RequireChild<CoinCounter>("SafeArea/Header/Coins"));
    m_energyCounter.Reset(RequireChild<EnergyCounter>("SafeArea/Header/Energy"));
    // Looked up as a Button but kept as its game object, since ShowState switches the whole object
    // on and off.
    m_backButton.Reset(RequireChild<Engine::Button>("SafeArea/Header/Back")->gameObject());
    m_settingsButton.Reset(RequireChild<Engine::Button>("SafeArea/Header/Settings")->gameObject());
    m_leaderboardButton.Reset(RequireChild<Engine::Button>("SafeArea/Header/Leaderboard"));
    m_leaderboardNotif.Reset(RequireChild<Engine::GameObject>("SafeArea/Header/Leaderboard/Notif"));
    m_backNotif.Reset(RequireChild<Engine::GameObject>("SafeArea/Header/Back/Notif"));
}

void WalletView::Initialize() {
    // ShowState returns early until this is set, and a state passed to it before then is not kept
    // for later.
    m_ready = true;
    if (auto* n = m_leaderboardNotif.Get()) n->SetActive(false);
    auto bind = [this](Engine::GameObject* go, std::function<void()> fn) {
        if (!go) return;
        // The handlers capture this, so their subscriptions are held in a member of the same view.
        if (auto* b = go->GetComponent<Engine::Button>()) m_subs.Add(b->onClick.Subscribe(std::move(fn)));
    };
    bind(m_backButton.Get(), [this] {
        if (GameManager* gm = Ctx().flow.Get()) gm->NavigationBack();
        PlaySelect();
    });
    bind(m_settingsButton.Get(), [this] {
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Settings);
        PlaySelect();
    });
    bind(m_leaderboardButton ? m_leaderboardButton->gameObject() : nullptr, [this] {
        GameManager* gm = Ctx().flow.Get();
        // This button leads to the Career state. When that is already showing, or there is no
        // flow, the click does nothing and makes no sound.
        if (!gm || gm->CurrentState() == GameState::Career) return;
        gm->FadeToState(GameState::Career);
        PlaySelect();
    });
}

void WalletView::Fade(Engine::GameObject* counter, bool show) {
    if (!counter) return;
    auto* g = counter->GetComponent<Engine::CanvasGroup>();
    if (!g) g = counter->AddComponent<Engine::CanvasGroup>();
    // Ends a fade still running on this group, so a Close soon after an Open does not leave two
    // tweens pulling alpha both ways.
    Engine::Tweens::Kill(g);
    Engine::UITweens::Fade(g, show ? 1.0f : 0.0f, 0.25f)->SetUpdate(true);
}

void WalletView::Open(std::any parameters) {
    UIView::Open(std::move(parameters));
    // The counters listen to the wallet only while the header is up.
    if (CoinCounter* c = m_coinCounter.Get()) {
        c->Show();
        Fade(c->gameObject(), true);
    }
    if (EnergyCounter* e = m_energyCounter.Get()) {
        e->Show();
        Fade(e->gameObject(), true);
    }
}

void WalletView::Close() {
    // The counters do not wait for the base view's fade-out: they are hidden and start their own
    // fade right after this call.
    UIView::Close();
    if (CoinCounter* c = m_coinCounter.Get()) {
        c->Hide();
        Fade(c->gameObject(), false);
    }
    if (EnergyCounter* e = m_energyCounter.Get()) {
        e->Hide();
        Fade(e->gameObject(), false);
    }
}

void WalletView::SetTargets(const std::string& leaderboardOrigin, const std::string& careerOrigin) {
    UIManager* ui = Ctx().screens.Get();
    if (!ui) return;
    if (auto* lb = ui->GetView<LeaderboardView>(ViewId::Leaderboard)) {
        lb->SetTarget("");
        lb->SetOrigin(leaderboardOrigin);
    }
    if (UIView* c = ui->GetView(ViewId::Career)) c->m_origin = careerOrigin;
}

void WalletView::ShowState(GameState s) {
    if (!m_ready) return;
    const std::string state = StateName(s);
    ProgressionManager* pm = Ctx().progression.Get();
    auto set = [](Engine::GameObject* go, bool on) {
        if (go) go->SetActive(on);
    };
    set(m_backNotif.Get(), false);
    // A new personal best waits on the leaderboard; an unlocked reward waits on the road.
    set(m_leaderboardNotif.Get(), m_facts ? m_facts->NewPersonalBest() : pm && !pm->GetLastPB().empty());
    // The shop's origin is emptied on every state shown, so code that wants one must set it after
    // this call.
    if (UIManager* ui = Ctx().screens.Get())
        if (UIView* shop = ui->GetView(ViewId::Shop)) shop->m_origin.clear();
    // Facts handed in win over the progression manager; with neither present the result is false.
    const bool reward = m_facts ? m_facts->RewardToClaim() : pm && pm->GetCurrentUnlockedContentToClaim().has_value();
    // A state that matches no branch keeps the back and settings buttons and the origins as they
    // were, with the back dot off.
    if (s == GameState::Menu || s == GameState::Success) {
        set(m_backButton.Get(), false);
        set(m_settingsButton.Get(), true);
        // From Menu, the leaderboard's origin becomes Career and the career's becomes Menu, so
        // back leads from one to the next.
        SetTargets(StateId::Career, state);
    } else if (s == GameState::StageSelect || s == GameState::Garage) {
        set(m_backButton.Get(), true);
        set(m_settingsButton.Get(), false);
        set(m_backNotif.Get(), reward);
        // The Career and Leaderboard branch below leaves the origins alone, so after Garage then
        // Career, the career view still has Garage as its origin.
        SetTargets(StateId::Career, state);
    } else if (s == GameState::Career || s == GameState::Leaderboard) {
        set(m_backButton.Get(), true);
        set(m_settingsButton.Get(), false);
        set(m_backNotif.Get(), reward);
    } else if (s == GameState::Trophy || s == GameState::Shop) {
        set(m_backButton.Get(), true);
        set(m_settingsButton.Get(), false);
    }
}
