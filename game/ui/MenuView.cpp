/*
 * Drives the hub screen and its reward teaser. Button clicks go to the GameManager as state
 * changes, or to the UIManager for the name editor, and both are looked up at the moment of the
 * click. What is displayed is read afresh from the profile and the reward road: Open fills it once
 * and subscribes to name and rank changes, which run the same refresh methods again, and Close
 * drops those two subscriptions. The button subscriptions are made in Initialize and are not
 * touched by Close.
 */
#include "game/ui/MenuView.h"

#include "engine/core/FieldTable.h"
#include "game/ui/ContentText.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/flow/GameManager.h"
#include "game/progression/PlayerProfile.h"
#include "game/progression/RankRoad.h"
#include "game/ui/TrophyRoadView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(MeaTrophyRoad)
REGISTER_COMPONENT(MenuView)

const Engine::FieldTable& MeaTrophyRoad::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("backgroundColorNoClaim", &MeaTrophyRoad::m_backgroundColorNoClaim),
        Engine::Field("backgroundColorClaim", &MeaTrophyRoad::m_backgroundColorClaim),
    };
    return table;
}

void MeaTrophyRoad::BindNodes() {
    m_title.Reset(RequireChild<Engine::Text>("Title"));
    m_currentRank.Reset(RequireChild<Engine::Text>("Gauge/ActualRank"));
    m_nextRank.Reset(RequireChild<Engine::Text>("Gauge/NextRank"));
    m_progress.Reset(RequireChild<Engine::UIImage>("Gauge/FillGauge"));
    m_gaugeBloc.Reset(RequireChild<Engine::GameObject>("Gauge"));
    m_claimBloc.Reset(RequireChild<Engine::GameObject>("labelGO"));
    m_preview.Reset(RequireChild<Engine::UIImage>("Img"));
    m_background.Reset(RequireChild<Engine::UIImage>("Bg"));
    m_button.Reset(RequireChild<Engine::Button>("Bg"));
}

// Subscribes through m_button, so BindNodes must have run first. The gauge starts empty until
// SetContent fills it.
void MeaTrophyRoad::Awake() {
    m_click = m_button->onClick.Subscribe([this] {
        UISound::Haptic("light");
        UISound::Play("bang");
        if (GameManager* gm = Ctx().flow.Get()) gm->ChangeState(GameState::Trophy);
    });
    Init();
}

void MeaTrophyRoad::Init() { m_progress->SetFillAmount(0.0f); }

// Picks the reward to show in two steps: one waiting to be claimed wins, otherwise the next one on
// the road. m_hasClaim records which case applied and selects the colour, the title and which of
// the gauge and claim blocks is visible.
void MeaTrophyRoad::SetContent() {
    RankRoad* road = Ctx().Road();
    if (!road) return;
    // Switched on before the reward is known, because an earlier call may have hidden the teaser;
    // the early returns below hide it again.
    gameObject()->SetActive(true);
    int p = road->GetRank();
    std::optional<UnlockContent> content = road->GetCurrentUnlockedContentToClaim();
    m_hasClaim = content.has_value();
    if (!content) {
        int next = road->GetNextUnlockRank(false);
        if (next < 0) {
            gameObject()->SetActive(false);
            return;
        }
        // next is a distance from the unlock rank, not a rank: with an unlock rank of 4 and next
        // at 2, the content of rank 6 is shown. A negative value was handled above as nothing
        // left.
        content = road->GetContentUnlockedAtRank(road->GetUnlockRank() + next);
        if (content->Type == UnlockType::None) {
            gameObject()->SetActive(false);
            return;
        }
    }
    m_background->SetColor(m_hasClaim ? m_backgroundColorClaim : m_backgroundColorNoClaim);
    m_title->SetText(Engine::Localize(m_hasClaim ? "menu.reward_to_claim" : "menu.next_reward"));
    m_gaugeBloc->SetActive(!m_hasClaim);
    m_claimBloc->SetActive(m_hasClaim);
    m_currentRank->SetText(ContentText::RankGauge(p));
    // The gauge spans the current rank to the one after it, even when the reward pictured sits
    // several ranks ahead.
    m_nextRank->SetText(ContentText::RankGauge(p + 1));
    m_preview->SetSprite(TrophyRoadView::Picture(Ctx(), *content));
    m_progress->SetFillAmount(0.0f);
    // A rank-up or language change can call this again within the half second the fill takes. The
    // old tween is killed before the new one starts, so that two do not write the same fill
    // amount.
    Engine::Tweens::Kill(m_progress.Get());
    Engine::UITweens::FillAmount(m_progress.Get(), road->GetExperienceProgress(), 0.5f)
        ->SetEase(Engine::Ease::OutQuad)
        ->SetUpdate(true);
}

void MenuView::BindNodes() {
    ScreenView::BindNodes();
    m_teaser.Reset(RequireChild<MeaTrophyRoad>("SafeArea/Teaser"));
    m_play.Reset(RequireChild<Engine::Button>("SafeArea/Bottom/Play"));
    m_garage.Reset(RequireChild<Engine::Button>("SafeArea/Bottom/Garage"));
    m_trophy.Reset(RequireChild<Engine::Button>("SafeArea/Bottom/Trophy"));
    m_profile.Reset(RequireChild<Engine::Button>("SafeArea/Profile"));
    m_name.Reset(RequireChild<Engine::Text>("SafeArea/Profile/Name"));
    m_rank.Reset(RequireChild<Engine::Text>("SafeArea/Profile/Rank/Label"));
}

void MenuView::Initialize() {
    // Builds a click handler per target state. The inner lambda copies state, since it runs long
    // after this call has returned.
    auto fade = [this](GameState state) {
        return [this, state] {
            UISound::Haptic("light");
            UISound::Play("bang");
            if (GameManager* gm = Ctx().flow.Get()) gm->FadeToState(state);
        };
    };
    m_subs.Add(m_play->onClick.Subscribe(fade(GameState::StageSelect)));
    m_subs.Add(m_garage->onClick.Subscribe(fade(GameState::Garage)));
    m_subs.Add(m_trophy->onClick.Subscribe([this] {
        UISound::Play("select");
        if (GameManager* gm = Ctx().flow.Get()) gm->ChangeState(GameState::Trophy);
    }));
    m_subs.Add(m_profile->onClick.Subscribe([this] {
        UISound::Play("select");
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::EditName);
    }));
}

void MenuView::RefreshProfile() {
    PlayerProfile* profile = Ctx().Profile();
    RankRoad* road = Ctx().Road();
    // Both sources are needed; if either is absent, the name and rank labels keep their previous
    // text.
    if (!profile || !road) return;
    m_name->SetText(profile->GetPlayerName());
    m_rank->SetText(std::to_string(road->GetRank()));
}

void MenuView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    // The crash that opens the menu, then once per run the announcer's title line.
    Invoke("impact", 0.4f, [] { UISound::Play("impact2", 0.8f); });
    if (m_first) {
        m_first = false;
        Invoke("title", 1.0f, [] { UISound::Announce("title"); });
    }
    if (PlayerProfile* profile = Ctx().Profile())
        m_nameSub = profile->OnPlayerNicknameChanged.Subscribe([this] { RefreshProfile(); });
    // The rank passed by the event is ignored, since both refreshes read the road again. A rank-up
    // can change the teaser's reward as well as the rank label, whereas a new nickname affects the
    // profile chip alone.
    if (RankRoad* ranks = Ctx().Road())
        m_rankSub = ranks->OnRankUp.Subscribe([this](int) {
            RefreshProfile();
            m_teaser->SetContent();
        });
    RefreshProfile();
    m_teaser->SetContent();
}

// The teaser's texts are localized when they are set, so they must be set again in the new
// language. This also replays the gauge from zero.
void MenuView::OnLocaleChanged() { m_teaser->SetContent(); }

// Name and rank changes no longer reach the labels once the view is closed; the next Open
// subscribes again and refreshes, which picks up whatever changed meanwhile.
void MenuView::Close() {
    m_nameSub.Reset();
    m_rankSub.Reset();
    ScreenView::Close();
}
