/*
 * Fills one block of the career in two stages. Init stores the board's id and flags and resets the
 * texts to placeholders; SetData later overwrites those the answer has values for. The flags steer
 * everything after that: a locked block hides its title and refuses data and details, and a race
 * block formats its scores as times. OnDetail passes the stored id on to the leaderboard view.
 */
#include "game/ui/CareerBloc.h"

#include "engine/localize/Formats.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/core/ConstantKeys.h"
#include "game/flow/GameManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/LeaderboardView.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(CareerBloc)

void CareerBloc::BindNodes() {
    bound = true;
    m_medalsBloc.Reset(RequireChild<Engine::GameObject>("Header/Medals"));
    for (int i = 0; i < 4; ++i)
        m_medals[i].Reset(RequireChild<Engine::GameObject>(std::string("Header/Medals/") + c_Medals[i]));
    m_notif.Reset(RequireChild<Engine::GameObject>("Header/Notif"));
    m_title.Reset(RequireChild<Engine::Text>("Header/Label"));
    m_titleFront.Reset(RequireChild<Engine::Text>("Header/Label/LabelFront"));
    for (int i = 0; i < 3; ++i) {
        const std::string top = "Content/Infos/Top" + std::to_string(i + 1);
        m_nicknames[i].Reset(RequireChild<Engine::Text>(top + "/Label"));
        m_scores[i].Reset(RequireChild<Engine::Text>(top + "/Time/Label"));
    }
    m_nicknamePlayer.Reset(RequireChild<Engine::Text>("Content/Infos/Player/Label"));
    m_scorePlayer.Reset(RequireChild<Engine::Text>("Content/Infos/Player/Time/Label"));
    m_rankPlayer.Reset(RequireChild<Engine::Text>("Content/Infos/Player/Rank"));
    m_preview.Reset(RequireChild<Engine::UIImage>("Content/PreviewMask/PreviewSprite"));
    m_detail.Reset(RequireChild<Engine::Button>("Content/Btn+"));
}

void CareerBloc::Awake() {
    if (Engine::Button* b = m_detail.Get()) m_detailSub = b->onClick.Subscribe([this] { OnDetail(); });
}

void CareerBloc::Init(const std::string& title, const std::string& levelId, const std::string& raceSprite,
                      bool unlocked, bool race, int medals) {
    // These fields are set before the calls below because SetTitle reads the unlocked flag and
    // Clear reads the race flag to choose its placeholder.
    m_levelId = levelId;
    m_isRace = race;
    m_isUnlocked = unlocked;
    if (!title.empty()) SetTitle(title);
    if (!raceSprite.empty()) m_preview->SetSprite(raceSprite);
    m_detail->gameObject()->SetActive(unlocked);
    // The count lights medals from the lowest up, in the order of c_Medals: 2 shows Bronze and
    // Silver.
    for (int i = 0; i < 4; ++i) m_medals[i]->SetActive(medals > i);
    m_medalsBloc->SetActive(medals > 0);
    ProgressionManager* pm = Ctx().progression.Get();
    // The empty-id test keeps a block without a level from matching an empty last best.
    m_notif->SetActive(unlocked && race && pm && !levelId.empty() && levelId == pm->GetLastPB());
    Clear();
}

void CareerBloc::SetTitle(const std::string& title) {
    const std::string shown = m_isUnlocked ? title : "?????";
    m_title->SetText(shown);
    m_titleFront->SetText(shown);
}

void CareerBloc::Clear() {
    const std::string noScore = m_isRace ? Engine::Formats::NoRaceTime() : "----";
    for (int i = 0; i < 3; ++i) {
        m_nicknames[i]->SetText("-----");
        m_scores[i]->SetText(noScore);
    }
    ProgressionManager* pm = Ctx().progression.Get();
    m_nicknamePlayer->SetText(pm ? pm->GetPlayerName() : "");
    m_scorePlayer->SetText(noScore);
    m_rankPlayer->SetText("--");
}

namespace {
std::string Score(int score, bool race) {
    // Race scores are whole hundredths of a second: 6543 is shown as 65.43 s.
    return race ? Engine::Formats::RaceTime(static_cast<float>(score) / 100.0f)
                : Engine::Formats::Number(static_cast<double>(score));
}
} // namespace

void CareerBloc::SetData(const Game::Backend::RaceTopData& data) {
    if (!m_isUnlocked) return;
    // An answer may hold fewer than three entries. Rows beyond it are not touched, so Clear must
    // run before new data or they would keep the names of the previous answer.
    for (size_t i = 0; i < 3 && i < data.Ranking.size(); ++i) {
        m_nicknames[i]->SetText(data.Ranking[i].Nickname);
        m_scores[i]->SetText(Score(data.Ranking[i].Score, m_isRace));
    }
    if (data.PlayerRank > 0) m_rankPlayer->SetText(std::to_string(data.PlayerRank));
    // A race time of 0 means no time yet, while 0 kills is a real score. A negative score leaves
    // the placeholder in both cases.
    if (m_isRace ? data.PlayerScore > 0 : data.PlayerScore >= 0)
        m_scorePlayer->SetText(Score(data.PlayerScore, m_isRace));
}

void CareerBloc::OnDetail() {
    if (!m_isUnlocked) return;
    UIManager* ui = Ctx().screens.Get();
    if (auto* lb = ui ? ui->GetView<LeaderboardView>(ViewId::Leaderboard) : nullptr) {
        // The board and the way back are set before the state change is requested, so the view
        // already knows them when it is shown.
        lb->SetTarget(m_levelId);
        // Back from the board returns here, whatever screen the career was opened from.
        lb->SetOrigin(StateId::Career);
    }
    if (GameManager* gm = Ctx().flow.Get()) gm->FadeToState(GameState::Leaderboard);
    UISound::Play("select");
    // Runs for whichever block was opened, the kills one included. This block's own dot is not
    // redrawn here; the next Init decides it again.
    if (ProgressionManager* pm = Ctx().progression.Get()) pm->ClearLastPB();
}
