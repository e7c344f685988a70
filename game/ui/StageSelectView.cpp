/*
 * Runs the arena carousel: Open rebuilds the cards and chooses the arena to start on, and Repaint
 * redraws the screen from m_index. The arrows go through Show, which moves the scroll and
 * repaints, while a swipe moves the scroll first and Update then copies the settled index back.
 * m_cards and m_levels are filled in step, so one index serves the card, its level and the
 * double-experience pick. Play spends the energy, selects the level with its bonus flag and fades
 * to the game.
 */
#include "game/ui/StageSelectView.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "game/ui/ContentText.h"
#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIGreyOut.h"
#include "engine/ui/UIImage.h"
#include "game/core/ConstantKeys.h"
#include "game/audio/MusicManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/progression/CarGarage.h"
#include "game/progression/EnergyMeter.h"
#include "game/progression/RankRoad.h"
#include "game/ui/MenuRules.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/LeaderboardView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(StageSelectView)

namespace {
// Used both as node names under Medals and as the strings looked up in the result of MedalsFor, so
// a change here must be made in both places.
constexpr const char* c_MedalNames[4] = {"Bronze", "Silver", "Gold", "Dev"};
}

const Engine::FieldTable& StageSelectView::FieldList() {
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("cardTemplate", &StageSelectView::m_cardTemplate),
    });
    return table;
}

// StageCard is named as the widget the template is to carry: Repaint fills in a card only where
// Widget finds one.
void StageSelectView::Deserialize(const Engine::Fields& f) {
    ScreenView::Deserialize(f);
    RequireWidgetTemplate(f, "cardTemplate", m_cardTemplate, StageCard::c_TypeName);
}

// The paths must match the layout's node names. Most of these handles are used later without a
// null check, so the nodes have to exist by the time Initialize runs.
void StageSelectView::BindNodes() {
    ScreenView::BindNodes();
    m_scroll.Reset(RequireChild<Engine::ScrollRect>("SafeArea/Carousel"));
    m_content.Reset(RequireChild<Engine::GameObject>("SafeArea/Carousel/Viewport/Content"));
    m_levelName.Reset(RequireChild<Engine::Text>("SafeArea/ArenaName"));
    m_raceTag.Reset(RequireChild<Engine::GameObject>("SafeArea/ArenaName/RaceTag"));
    m_left.Reset(RequireChild<Engine::Button>("SafeArea/Left"));
    m_right.Reset(RequireChild<Engine::Button>("SafeArea/Right"));
    m_unlockZone.Reset(RequireChild<Engine::GameObject>("All/UnlockInfo"));
    m_unlock.Reset(RequireChild<Engine::Text>("All/UnlockInfo/Label"));
    m_playButton.Reset(RequireChild<Engine::Button>("All/PlayButton"));
    m_playCost.Reset(RequireChild<Engine::Text>("All/PlayButton/Icon/Label"));
    m_bestTimeZone.Reset(RequireChild<Engine::GameObject>("SafeArea/BestTime"));
    m_bestTime.Reset(RequireChild<Engine::Text>("SafeArea/BestTime/Label"));
    // Index 2 binds "SafeArea/BestTime/Medals/Gold"; Repaint switches the medals by the same
    // index.
    for (int i = 0; i < 4; ++i)
        m_medals[i].Reset(RequireChild<Engine::GameObject>(std::string("SafeArea/BestTime/Medals/") + c_MedalNames[i]));
    m_leaderboardButton.Reset(RequireChild<Engine::Button>("SafeArea/BestTime/Leaderboard"));
}

void StageSelectView::Initialize() {
    // The sound belongs to the press, not to Previous or Next, so moving the carousel from code
    // stays silent.
    m_subs.Add(m_left->onClick.Subscribe([this] {
        UISound::Play("select");
        Previous();
    }));
    m_subs.Add(m_right->onClick.Subscribe([this] {
        UISound::Play("select");
        Next();
    }));
    m_subs.Add(m_playButton->onClick.Subscribe([this] { Play(); }));
    m_subs.Add(m_leaderboardButton->onClick.Subscribe([this] { OpenLeaderboard(); }));
}

void StageSelectView::OpenLeaderboard() {
    LevelData* level = Shown();
    // An arena without race mode, or an empty list, ends here with no sound and no change of
    // state.
    if (!level || !level->RaceMode) return;
    UIManager* ui = Ctx().screens.Get();
    if (auto* lb = ui ? ui->GetView<LeaderboardView>(ViewId::Leaderboard) : nullptr) {
        // Target and origin are handed over before the fade starts, so the leaderboard knows its
        // level and its way back when it opens.
        lb->SetTarget(level->LevelId);
        lb->SetOrigin(StateId::StageSelect);
    }
    if (GameManager* gm = Ctx().flow.Get()) gm->FadeToState(GameState::Leaderboard);
    UISound::Play("select");
}

void StageSelectView::Update() {
    // A swipe of the carousel picks the card it settles on: show that arena at once.
    if (!m_bOpened || !m_scroll || m_scroll->isDragging()) return;
    int target = m_scroll->snappedIndex();
    if (target < 0 || target == m_index || target >= static_cast<int>(m_levels.size())) return;
    // The carousel already rests on this card, so only the index and the painting follow; Show, by
    // contrast, has to move the scroll as well.
    m_index = target;
    UISound::Play("select");
    Repaint();
}

// Returns nullptr on an empty list: m_index is then 0, and 0 >= 0 fails the range test. Callers
// must check.
LevelData* StageSelectView::Shown() const {
    if (m_index < 0 || m_index >= static_cast<int>(m_levels.size())) return nullptr;
    return m_levels[static_cast<size_t>(m_index)];
}

void StageSelectView::BuildCards() {
    for (auto& c : m_cards)
        if (Engine::GameObject* go = c.Get()) Engine::Component::Destroy(go);
    m_cards.clear();
    // Emptied before the manager is looked up, so without one both lists stay empty and Shown
    // gives nullptr.
    m_levels.clear();
    LevelManager* lm = Ctx().levels.Get();
    if (!lm) return;
    for (auto& l : lm->Levels()) {
        // A null entry gets neither a card nor a pointer, which keeps m_cards and m_levels equally
        // long.
        if (!l) continue;
        Engine::GameObject* card = Engine::Templates::Instantiate(m_cardTemplate, m_content->transform());
        card->SetName("Card_" + l->LevelId);
        // A borrowed pointer: the level manager keeps the ownership.
        m_levels.push_back(l.get());
        m_cards.emplace_back(card);
    }
    // The strip is exactly as wide as its cards, so that a swipe can reach the last one.
    auto* strip = m_content->GetComponent<Engine::RectTransform>();
    // The first card's width stands for all of them: five cards 300 wide give a strip of 1500. The
    // height is kept.
    if (strip && !m_cards.empty())
        if (auto* first = m_cards.front()->GetComponent<Engine::RectTransform>())
            strip->SetSizeDelta({first->sizeDelta().x * static_cast<float>(m_cards.size()), strip->sizeDelta().y});
}

void StageSelectView::ChooseDoubleXP() {
    // The pick is among the unlocked arenas, wherever they sit in the list.
    RankRoad* road = Ctx().Road();
    // Reset first, so that no card wears the badge when there is no rank road.
    m_doubleXPIndex = -1;
    if (!road) return;
    std::vector<bool> unlocked;
    int count = 0;
    for (LevelData* l : m_levels) {
        // One flag per entry of m_levels, locked ones included, so the position NthUnlocked
        // returns can be used directly as a card index.
        unlocked.push_back(road->IsContentUnlocked(l->LevelId));
        count += unlocked.back() ? 1 : 0;
    }
    m_doubleXPIndex = MenuRules::NthUnlocked(unlocked, road->GetDoubleXPArenaIndex(count));
    if (m_doubleXPIndex < 0) return;
    // The bonus arena also becomes the shown one, replacing the start that Open had worked out.
    m_index = m_doubleXPIndex;
}

void StageSelectView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    BuildCards();
    LevelManager* lm = Ctx().levels.Get();
    RankRoad* road = Ctx().Road();
    EnergyMeter* meter = Ctx().Energy();
    // The level already selected comes first, then the last unlocked one; a fresh unlock found
    // below overrides both.
    int start = lm ? lm->GetSelectedIndex() : -1;
    if (start < 0 && lm) start = lm->GetLastUnlockedIndex();
    // A freshly unlocked arena is shown first (with its "new" badge).
    const std::string fresh = road ? road->GetLastArenaUnlocked() : "";
    for (size_t i = 0; i < m_levels.size(); ++i)
        if (!fresh.empty() && m_levels[i]->LevelId == fresh) start = static_cast<int>(i);
    // A start of -1 becomes 0. With no levels the inner max turns -1 into 0, because std::clamp
    // needs an upper bound not below the lower one.
    m_index = std::clamp(start, 0, std::max(0, static_cast<int>(m_levels.size()) - 1));
    // A fresh arena skips ChooseDoubleXP, so the pick of an earlier visit has to be dropped here.
    m_doubleXPIndex = -1;
    std::string lastUnlocked = road ? road->GetLastArenaUnlocked() : "";
    LevelData* shown = Shown();
    // A fresh arena unlock is shown as it is; otherwise one arena may give double experience.
    if (!shown || shown->LevelId != lastUnlocked) ChooseDoubleXP();
    // A paid start leaves this set, and the next visit could not play without the reset.
    m_playing = false;
    if (meter) m_playCost->SetText(std::to_string(meter->EnergyArenaCost()) + " <sprite name=\"bolt\">");
    // The cards were created a moment ago, so the layout is brought up to date before the carousel
    // snaps to one of them.
    Engine::Canvas::ForceUpdateCanvases();
    m_scroll->SnapTo(m_index, true);
    Repaint();
}

void StageSelectView::Close() {
    // Leaving for a match, the match's own music takes over; anywhere else the menu's comes back.
    if (MusicManager* music = Ctx().music.Get();
        music && Ctx().flow.Get() && Ctx().flow.Get()->CurrentState() != GameState::Game)
        music->PlayTrack(2.0f, 0.8f);
    ScreenView::Close();
}

void StageSelectView::OnLocaleChanged() { Repaint(); }

void StageSelectView::Show(int index, bool instant) {
    int n = static_cast<int>(m_levels.size());
    // Also keeps the remainder below from dividing by zero.
    if (n == 0) return;
    // The C++ remainder keeps the sign of its left side, hence the added n. With five arenas, -1
    // gives -1 + 5 = 4, the last one, and 5 gives 0.
    m_index = ((index % n) + n) % n;
    m_scroll->SnapTo(m_index, instant);
    Repaint();
}

void StageSelectView::Repaint() {
    RankRoad* road = Ctx().Road();
    CarGarage* garage = Ctx().Garage();
    LevelData* level = Shown();
    // Without any of these the screen keeps what it last showed.
    if (!road || !garage || !level) return;
    const bool unlocked = road->IsContentUnlocked(level->LevelId);
    const int unlockRank = road->GetContentUnlockRank(level->LevelId);
    const std::string lastUnlocked = road->GetLastArenaUnlocked();
    m_levelName->SetText(ContentText::NameWithTagLine(level->LevelId));
    m_raceTag->SetActive(level->RaceMode);
    for (size_t i = 0; i < m_cards.size(); ++i) {
        Engine::GameObject* card = m_cards[i].Get();
        if (!card) continue;
        LevelData* l = m_levels[i];
        bool open = road->IsContentUnlocked(l->LevelId);
        Engine::Transform* t = card->transform();
        if (StageCard* c = Widget<StageCard>(card)) {
            c->preview->SetSprite(l->Preview);
            c->grey->SetGrey(!open);
            c->lock->SetActive(!open);
            c->lockLabel->SetText(
                Engine::LocalizeFormat("stage.card_rank", {std::to_string(road->GetContentUnlockRank(l->LevelId))}));
            c->doubleXP->SetActive(static_cast<int>(i) == m_doubleXPIndex);
            // The badge lasts until Play is pressed on this arena, which clears the record it is
            // compared with.
            c->newBadge->SetActive(open && l->LevelId == lastUnlocked);
            c->modeLabel->SetText(l->RaceMode
                                      ? "<sprite name=\"flag-checkered\"> " + Engine::Localize("stage.mode_race")
                                      : "<sprite name=\"bomb\"> " + Engine::Localize("stage.mode_arena"));
        }
        // The shown card stands out; the others step back.
        float s = static_cast<int>(i) == m_index ? 1.0f : 0.86f;
        // Arrows can be pressed faster than the 0.25 s tween, so the old one is ended before a new
        // one drives the same scale.
        Engine::Tweens::Kill(t);
        Engine::Tweens::Scale(t, s, 0.25f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
    }
    m_playButton->gameObject()->SetActive(unlocked);
    m_unlockZone->SetActive(!unlocked);
    // The ranks still to go: an unlock at rank 7 seen from rank 5 passes 2. For an unlocked arena
    // the text is hidden with its zone.
    m_unlock->SetText(MenuRules::UnlockText(unlockRank - road->GetUnlockRank()));
    // Browsing selects unlocked arenas only, and without the bonus; Play selects again with the
    // flag it has worked out.
    if (unlocked && Ctx().levels.Get()) Ctx().levels.Get()->SelectLevelIndex(m_index, false);
    if (unlocked && level->RaceMode) {
        m_bestTimeZone->SetActive(true);
        float best = garage->GetPB(level->LevelId);
        // A best under 0.1 s counts as no time at all.
        m_bestTime->SetText(best >= 0.1f ? Engine::Formats::RaceTime(best) : Engine::Formats::NoRaceTime());
        auto got = MenuRules::MedalsFor(
            best, {level->BronzeRaceTime, level->SilverRaceTime, level->GoldRaceTime, level->DevRaceTime});
        // The same four nodes serve every race, so medals not won must be switched off as well.
        for (int i = 0; i < 4; ++i)
            m_medals[i]->SetActive(std::find(got.begin(), got.end(), c_MedalNames[i]) != got.end());
    } else {
        m_bestTimeZone->SetActive(false);
    }
    // The shown arena's music, a little lower than the menu's.
    if (MusicManager* music = Ctx().music.Get())
        music->PreviewTrack(level->AudioLoop.empty() ? level->AudioTrack : level->AudioLoop, 2.0f, 0.6f);
}

bool StageSelectView::Play() {
    RankRoad* road = Ctx().Road();
    EnergyMeter* meter = Ctx().Energy();
    LevelManager* lm = Ctx().levels.Get();
    LevelData* level = Shown();
    // These checks come before the energy is touched, so a refused start costs nothing.
    if (m_playing || !road || !meter || !lm || !level || !road->IsContentUnlocked(level->LevelId)) return false;
    if (!meter->ConsumeEnergyToPlay()) {
        // A rewarded video can pay the missing energy.
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::EnergyRefill);
        return false;
    }
    m_playing = true; // a second press during the fade pays nothing
    // With no bonus pick m_doubleXPIndex is -1, which never equals the index of a shown arena.
    lm->SelectLevelIndex(m_index, m_index == m_doubleXPIndex);
    UISound::Play("startup");
    UISound::Haptic("light");
    if (road->GetLastArenaUnlocked() == level->LevelId) road->ClearLastArenaUnlocked();
    Engine::Log::Info("[StageSelect] Play " + level->LevelId);
    if (GameManager* gm = Ctx().flow.Get()) gm->FadeToState(GameState::Game);
    return true;
}
