/*
 * Shows a match result, animates it and pays it out. SuccessView::Open counts the pending result
 * through MatchResultLedger, keeps it in m_shown, paints the fixed parts and starts RunBar, which
 * drives UnlockGauge through the experience steps and then hands out the rewards of the ranks
 * reached. Meanwhile Update runs the coin and experience counters on real time. A press of the
 * button credits the coins and starts Leave, which closes the reward screen and completes the
 * level. FailedView only has a button that completes the level as lost.
 */
#include "game/ui/SuccessView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "game/ui/ContentText.h"
#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/core/ConstantKeys.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/ui/MenuRules.h"
#include "game/ui/RewardView.h"
#include "game/ui/TrophyRoadView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(UnlockGauge)
REGISTER_COMPONENT(SuccessView)
REGISTER_COMPONENT(FailedView)

namespace {
// Like Set below, does nothing on an empty handle, so the painting code needs no checks of its
// own.
void Show(const Engine::Handle<Engine::GameObject>& h, bool on) {
    if (Engine::GameObject* go = h.Get()) go->SetActive(on);
}

void Set(const Engine::Handle<Engine::Text>& h, const std::string& text) {
    if (Engine::Text* t = h.Get()) t->SetText(text);
}

const std::string c_Coin = "<color=#ffd23f><sprite name=\"circle\"></color>";
} // namespace

// ------------------------------------------------------------------ UnlockGauge

void UnlockGauge::BindNodes() {
    // The paths start at the gauge itself, not at the screen, so the gauge can be placed under
    // another parent.
    m_left.Reset(RequireChild<Engine::Text>("ActualRank"));
    m_right.Reset(RequireChild<Engine::Text>("RewardNextRank/NextRank"));
    m_rightIcon.Reset(RequireChild<Engine::UIImage>("RewardNextRank/Icon"));
    m_fill.Reset(RequireChild<Engine::UIImage>("RankGauge/FillGauge"));
}

void UnlockGauge::RepaintRank(int rank) {
    // Kept so that a change of language can repaint the same rank through Rank().
    m_rank = rank;
    if (Engine::Text* t = m_left.Get()) t->SetText(ContentText::RankGauge(rank));
    if (Engine::Text* t = m_right.Get()) t->SetText(ContentText::RankGauge(rank + 1));
    if (Engine::UIImage* icon = m_rightIcon.Get()) {
        // The picture of what the next rank unlocks (none past the reward road).
        RankRoad* road = Ctx().Road();
        const UnlockContent next = road ? road->GetContentUnlockedAtRank(rank + 1) : UnlockContent{};
        // An empty picture stands for "nothing to unlock" and hides the icon below.
        const std::string picture = next.Type == UnlockType::None ? "" : RewardView::PictureFor(Ctx(), next);
        icon->SetSprite(picture);
        icon->gameObject()->SetActive(!picture.empty());
    }
}

void UnlockGauge::SetFill(float value, float time) {
    Engine::UIImage* f = m_fill.Get();
    if (!f) return;
    if (time <= 0.0f) {
        // Also stops a running fill; otherwise the next Update would overwrite the value just set.
        m_duration = 0.0f;
        f->SetFillAmount(value);
        return;
    }
    // Starts from the fill on screen, so a new target given in mid-animation goes on from there
    // without a jump.
    m_from = f->fillAmount();
    m_to = value;
    m_elapsed = 0.0f;
    m_duration = time;
}

float UnlockGauge::Fill() const { return m_fill.Get() ? m_fill.Get()->fillAmount() : 0.0f; }

void UnlockGauge::Update() {
    if (m_duration <= 0.0f) return;
    m_elapsed += Engine::Time::unscaledDeltaTime;
    // Progress from 0 to 1, capped so that a long frame cannot overshoot. For a fill from 0.2 to
    // 0.8 over 0.6 s, 0.3 s gives k = 0.5 and a fill of 0.5.
    const float k = std::min(1.0f, m_elapsed / m_duration);
    if (Engine::UIImage* f = m_fill.Get()) f->SetFillAmount(m_from + (m_to - m_from) * k);
    // A zero duration is the idle state, which Filling() reads too.
    if (k >= 1.0f) m_duration = 0.0f;
}

// ------------------------------------------------------------------ SuccessView

const Engine::FieldTable& SuccessView::FieldList() {
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("firstColor", &SuccessView::m_firstColor),
        Engine::Field("lastColor", &SuccessView::m_lastColor),
        Engine::Field("firstColorBg", &SuccessView::m_firstColorBg),
        Engine::Field("lastColorBg", &SuccessView::m_lastColorBg),
        Engine::Field("firstFillDelay", &SuccessView::m_firstFillDelay),
    });
    return table;
}

void SuccessView::BindNodes() {
    ScreenView::BindNodes();
    using Engine::GameObject;
    using Engine::Text;
    using Engine::UIImage;
    m_background.Reset(RequireChild<UIImage>("Bg"));
    m_rays.Reset(RequireChild<GameObject>("GodRays"));
    m_confetti.Reset(RequireChild<GameObject>("Confetti"));
    m_cup.Reset(RequireChild<GameObject>("SafeArea/Cup"));
    m_title.Reset(RequireChild<Text>("SafeArea/Title"));
    m_positionBg.Reset(RequireChild<UIImage>("SafeArea/bgInfos"));
    m_position.Reset(RequireChild<Text>("SafeArea/bgInfos/LabelPosition"));
    m_message.Reset(RequireChild<Text>("SafeArea/bgInfos/LabelMessage"));
    m_raceBloc.Reset(RequireChild<GameObject>("SafeArea/bgInfos/TimeMessage"));
    m_raceTime.Reset(RequireChild<Text>("SafeArea/bgInfos/TimeMessage/TimeLabel"));
    m_personalBest.Reset(RequireChild<GameObject>("SafeArea/bgInfos/TimeMessage/NewRecordLabel"));
    m_bestTime.Reset(RequireChild<Text>("SafeArea/bgInfos/TimeMessage/BestLabel"));
    m_medal.Reset(RequireChild<UIImage>("SafeArea/bgInfos/TimeMessage/Medal"));
    m_destroyedBloc.Reset(RequireChild<GameObject>("SafeArea/ListResults/DestroyedVehicles"));
    m_destroyedLabel.Reset(RequireChild<Text>("SafeArea/ListResults/DestroyedVehicles/BgNumber/LabelNumber"));
    m_destroyedCoins.Reset(RequireChild<Text>("SafeArea/ListResults/DestroyedVehicles/Reward"));
    m_bossBloc.Reset(RequireChild<GameObject>("SafeArea/ListResults/BossResult"));
    m_bossCoins.Reset(RequireChild<Text>("SafeArea/ListResults/BossResult/Reward"));
    m_positionCoins.Reset(RequireChild<Text>("SafeArea/ListResults/PositionCoins/Reward"));
    m_gauge.Reset(RequireChild<UnlockGauge>("SafeArea/UnlockGauge"));
    // This label sits under the gauge's node but is written by this screen; the gauge knows
    // nothing of it.
    m_expLabel.Reset(RequireChild<Text>("SafeArea/UnlockGauge/ExpLabel"));
    m_nextButton.Reset(RequireChild<Engine::Button>("SafeArea/NextButton/PlayButton"));
    m_buttonLabel.Reset(RequireChild<Text>("SafeArea/NextButton/PlayButton/Label"));
}

void SuccessView::Initialize() {
    if (Engine::Button* b = m_nextButton.Get()) m_nextSub = b->onClick.Subscribe([this] { OnNextLevelButtonClick(); });
}

// The ordinal suffix is set at 55% of the size of the number.
std::string SuccessView::PositionText(int p) {
    return std::to_string(p) + "<size=55%>" + ContentText::OrdinalSuffix(p) + "</size>";
}

std::string SuccessView::PositionMessage(int p) { return Engine::Localize(MenuRules::ResultMessageKey(p, 0)); }

// The limits are tested from the hardest to the easiest, so they must rise from dev to bronze.
// With 30, 35, 40 and 50, a time of 35 earns gold, since an equal time counts, and 36 earns
// silver.
std::string SuccessView::MedalFor(float t, float dev, float gold, float silver, float bronze) {
    // Such a time means that none was recorded; without this test it would pass as the best medal.
    if (t <= 0.1f) return "";
    if (t <= dev) return "dev";
    if (t <= gold) return "gold";
    if (t <= silver) return "silver";
    if (t <= bronze) return "bronze";
    return "";
}

std::string SuccessView::CollectText(int coins) {
    return Engine::LocalizeFormat("success.collect", {Engine::Formats::Number(coins)}) + " " + c_Coin;
}

std::string SuccessView::ExpText(int experience) {
    return Engine::LocalizeFormat("success.xp", {Engine::Formats::Number(experience)});
}

// Used by Open and again on a change of language, so it only writes texts and starts nothing. It
// reads m_shown, which Open must set first.
void SuccessView::PaintTexts() {
    const MatchResult r = m_shown.value_or(MatchResult{});
    // A position of 0 or less is treated as first place, here as in ShowPlace and RunBar.
    const int p = std::max(1, r.position);
    Set(m_title, Engine::Localize(MenuRules::ResultTitleKey(p, r.race, r.out)));
    Set(m_position, PositionText(p));
    Set(m_message, Engine::Localize(MenuRules::ResultMessageKey(p, r.cars)));
    if (r.race) {
        CarGarage* garage = Ctx().Garage();
        // Without a garage the best is 0, which gives the text for no time.
        const float best = garage ? garage->GetPB(r.level) : 0.0f;
        Set(m_bestTime, Engine::LocalizeFormat("success.best", {best > 0.1f ? Engine::Formats::RaceTime(best)
                                                                            : Engine::Formats::NoRaceTime()}));
    }
}

// The counters are repainted at the value they have reached, so a change of language in mid-count
// does not restart them.
void SuccessView::OnLocaleChanged() {
    PaintTexts();
    Set(m_buttonLabel, CollectText(m_coinsShown));
    Set(m_expLabel, ExpText(m_expCounted));
    if (UnlockGauge* g = m_gauge.Get()) g->RepaintRank(g->Rank());
}

void SuccessView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    m_pressed = false;
    m_barDone = false;
    // Counted once: a second display of the same result applies nothing again.
    MatchResultLedger::Counting counting = MatchResultLedger::Count(ResultReporter::Game(Ctx().progression.Get()));
    // With nothing pending, the result of the previous opening stays and is shown again.
    if (std::optional<MatchResult> r = MatchResultLedger::Pending()) m_shown = r;
    const MatchResult r = m_shown.value_or(MatchResult{});
    ShowPlace(r);
    PaintTexts();
    // The message and the race block exclude each other: a race shows its time instead.
    if (Engine::Text* t = m_message.Get()) t->gameObject()->SetActive(!r.race);
    Show(m_raceBloc, r.race);
    if (r.race) ShowRaceTime(r);
    ShowCoins(r);
    ShowExperience(r, counting);
    StartRoutine(RunBar(counting.steps));
}

void SuccessView::ShowPlace(const MatchResult& r) {
    const bool first = std::max(1, r.position) == 1;
    if (Engine::UIImage* bg = m_background.Get()) bg->SetColor(first ? m_firstColorBg : m_lastColorBg);
    if (Engine::UIImage* bg = m_positionBg.Get()) bg->SetColor(first ? m_firstColor : m_lastColor);
    Show(m_cup, first);
    Show(m_rays, first);
    // Confetti waits for a rank-up or the cheer in RunBar. It is hidden here because an earlier
    // showing may have left it on.
    Show(m_confetti, false);
}

void SuccessView::ShowRaceTime(const MatchResult& r) {
    Set(m_raceTime, r.finished ? Engine::Formats::RaceTime(r.raceTime) : Engine::Formats::NoRaceTime());
    Show(m_personalBest, r.finished && r.personalBest);
    LevelManager* lm = Ctx().levels.Get();
    const LevelData* level = lm ? lm->GetLevelFromId(r.level) : nullptr;
    // An unfinished race or an unknown level earns no medal, whatever the time says.
    const std::string medal = (level && r.finished) ? MedalFor(r.raceTime, level->DevRaceTime, level->GoldRaceTime,
                                                               level->SilverRaceTime, level->BronzeRaceTime)
                                                    : "";
    Engine::UIImage* m = m_medal.Get();
    if (!m) return;
    m->gameObject()->SetActive(!medal.empty());
    const glm::vec4 colors[4] = {
        {0.6f, 0.4f, 1.0f, 1.0f}, {1.0f, 0.82f, 0.2f, 1.0f}, {0.85f, 0.88f, 0.95f, 1.0f}, {0.85f, 0.5f, 0.25f, 1.0f}};
    // Follows the order of the colours: dev, gold, silver, bronze. No medal also lands on 3, but
    // its icon is hidden by then.
    const int index = medal == "dev" ? 0 : medal == "gold" ? 1 : medal == "silver" ? 2 : 3;
    m->SetColor(colors[index]);
}

void SuccessView::ShowCoins(const MatchResult& r) {
    Show(m_destroyedBloc, MenuRules::ShowsDestroyedRow(r.race));
    Set(m_destroyedLabel, std::to_string(r.kills));
    Set(m_destroyedCoins, "+" + std::to_string(r.killCoins) + " " + c_Coin);
    Show(m_bossBloc, r.bossKilled);
    Set(m_bossCoins, "+" + std::to_string(r.bossCoins) + " " + c_Coin);
    Set(m_positionCoins, "+" + std::to_string(r.positionCoins) + " " + c_Coin);
    // Back to zero, from where Update counts up to the coins of the result.
    m_coinsShown = 0;
    m_counterTime = 0.0f;
    Set(m_buttonLabel, CollectText(0));
}

void SuccessView::ShowExperience(const MatchResult& r, const MatchResultLedger::Counting& counting) {
    // A repeated display adds no experience, so its counter stays at 0.
    m_expShown = counting.first ? r.experience : 0;
    m_expCounted = 0;
    m_expTime = 0.0f;
    Set(m_expLabel, ExpText(0));
    UnlockGauge* g = m_gauge.Get();
    if (!g) return;
    RankRoad* road = Ctx().Road();
    // Once the experience has been counted, the road already holds the new rank. The gauge
    // therefore starts from the first step, which has the rank and fill from before; with no steps
    // to play it shows the road as it stands.
    const bool steps = counting.first && !counting.steps.empty();
    g->RepaintRank(steps ? counting.steps.front().rank : (road ? road->GetRank() : 1));
    g->SetFill(steps ? counting.steps.front().fromFill : (road ? road->GetExperienceProgress() : 0.0f), 0.0f);
}

// Takes the steps by value: the routine goes on after Open has returned and its local counting is
// gone.
Engine::Routine SuccessView::RunBar(std::vector<RankRoad::ExperienceStep> steps) {
    bool firstRound = true;
    bool rankedUp = false;
    for (const auto& s : steps) {
        UnlockGauge* g = m_gauge.Get();
        // Leaves the loop, not the routine, so m_barDone is still set and the rewards of a rank-up
        // already passed are still given.
        if (!g) break;
        g->RepaintRank(s.rank);
        g->SetFill(s.fromFill, 0.0f);
        // Waited once, before the first step. Update subtracts the same delay, so the bar and the
        // experience counter set off together.
        if (firstRound) co_await Engine::WaitForSecondsRealtime(m_firstFillDelay);
        firstRound = false;
        // A full bar takes one second, so a step from 0.4 to 0.9 lasts 0.5 s. The floor of 0.05
        // keeps the time above zero for a step that hardly moves.
        const float span = std::max(0.05f, s.toFill - s.fromFill);
        g->SetFill(s.toFill, span);
        // As long as the fill itself, since the SetFill of the next step would cut it short.
        co_await Engine::WaitForSecondsRealtime(span);
        if (s.rankUp) {
            rankedUp = true;
            UISound::Haptic("medium");
            UISound::Play("bang");
            // Moves on to the new rank with an empty bar at once, so the gauge is also right when
            // this was the last step.
            g->RepaintRank(s.rank + 1);
            g->SetFill(0.0f, 0.0f);
            Show(m_confetti, true);
            Engine::Transform* t = g->transform();
            // Ends the pop of an earlier rank-up before the gauge jumps to 1.15 and eases back to
            // 1, so two quick rank-ups do not pull at the same scale.
            Engine::Tweens::Kill(t);
            t->SetLocalScale(glm::vec3(1.15f));
            Engine::Tweens::Scale(t, 1.0f, 0.35f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
        }
    }
    m_barDone = true;
    // A win is cheered once the bar is full.
    if (m_shown && std::max(1, m_shown->position) == 1) {
        UISound::Play("cheer");
        UISound::Play("bang");
        Show(m_confetti, true);
    }
    // Held back until the bar has gone through all its steps, so the reward screen does not open
    // over a moving gauge.
    if (rankedUp) ShowRewards();
}

void SuccessView::ShowRewards() {
    // Every rank reached gets its reward, in order: none is skipped when one result climbs
    // two ranks.
    RankRoad* road = Ctx().Road();
    UIManager* ui = Ctx().screens.Get();
    RewardView* view = ui ? ui->GetView<RewardView>(ViewId::Reward) : nullptr;
    if (!road) return;
    std::vector<UnlockContent> claimed;
    // With rewards claimed up to rank 4 and rank 6 reached, this claims twice, given that each
    // claim raises the unlock rank by one. An empty claim ends the loop, which could otherwise run
    // forever.
    while (road->GetUnlockRank() < road->GetRank()) {
        std::optional<UnlockContent> c = road->ClaimNextReward();
        if (!c) break;
        // A rank without content is claimed like the others but has nothing to show.
        if (c->Type != UnlockType::None) claimed.push_back(*c);
    }
    // The view is needed for showing only: without it the rewards above have still been claimed.
    if (view && !claimed.empty()) view->ShowUnlocks(claimed);
    TrophyRoadView::TellCarRefunds(Ctx());
}

void SuccessView::Update() {
    // The coins on the button count up to the total.
    if (!m_shown) return;
    // The experience counts up with the bar, after its first wait.
    m_expTime += Engine::Time::unscaledDeltaTime;
    if (m_expShown > 0) {
        // The clamp holds the counter at 0 during the delay. With a delay of 1.5 s, 2.0 s gives e
        // = 0.5, so 200 experience reads 100; the full amount is reached one second after the
        // delay.
        const float e = std::clamp((m_expTime - m_firstFillDelay) / 1.0f, 0.0f, 1.0f);
        m_expCounted = static_cast<int>(std::lround(static_cast<float>(m_expShown) * e));
        Set(m_expLabel, ExpText(m_expCounted));
    }
    const int target = m_shown->coins;
    // Stops the work once the total is shown; a result without coins never enters.
    if (m_coinsShown < target) {
        m_counterTime += Engine::Time::unscaledDeltaTime;
        const float k = std::min(1.0f, m_counterTime / 1.2f);
        // Fast at first, then slowing down: after 0.6 s k is 0.5 and the factor 1 - 0.25 = 0.75,
        // so 200 coins read 150. At k = 1 the factor is exactly 1 and the count ends on the total.
        m_coinsShown = static_cast<int>(std::lround(static_cast<float>(target) * (1.0f - (1.0f - k) * (1.0f - k))));
        Set(m_buttonLabel, CollectText(m_coinsShown));
    }
}

void SuccessView::OnNextLevelButtonClick() {
    if (m_pressed) return;
    // Set before the coins are credited and cleared only by Open, so further presses during the
    // wait in Leave do nothing.
    m_pressed = true;
    UISound::Play("bang");
    // Banked now, in one flush with the erased record: a second press or a later launch
    // finds nothing left to pay.
    const int coins = MatchResultLedger::Credit(ResultReporter::Game(Ctx().progression.Get()));
    Engine::Log::Info("[SuccessView] Coins banked : " + std::to_string(coins));
    if (m_shown) Set(m_buttonLabel, CollectText(m_shown->coins));
    if (Engine::Button* b = m_nextButton.Get()) {
        Engine::Transform* t = b->transform();
        Engine::Tweens::Kill(t);
        // Lasts 0.4 s and so ends within the 0.8 s that Leave waits.
        Engine::Tweens::PunchScale(t, glm::vec3(0.15f), 0.4f)->SetUpdate(true);
    }
    StartRoutine(Leave());
}

Engine::Routine SuccessView::Leave() {
    co_await Engine::WaitForSecondsRealtime(0.8f);
    // RunBar may have opened the reward screen on top of this one, so it is closed before the flow
    // moves on.
    if (UIManager* ui = Ctx().screens.Get())
        if (UIView* reward = ui->GetView(ViewId::Reward); reward && reward->IsOpen()) ui->CloseView(ViewId::Reward);
    if (GameManager* gm = Ctx().flow.Get()) gm->CompleteLevel(true);
}

void SuccessView::Close() { ScreenView::Close(); }

// ------------------------------------------------------------------ FailedView

void FailedView::BindNodes() {
    ScreenView::BindNodes();
    m_button.Reset(RequireChild<Engine::Button>("SafeArea/NextButton"));
}

void FailedView::Initialize() {
    if (Engine::Button* b = m_button.Get())
        m_sub = b->onClick.Subscribe([this] {
            // Reports the level as lost, where Leave passes true; no result is counted and no
            // coins are credited here.
            if (GameManager* gm = Ctx().flow.Get()) gm->CompleteLevel(false);
        });
}
