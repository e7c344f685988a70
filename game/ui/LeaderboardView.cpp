/*
 * Shows the ranking of one race or of kills. SetTarget picks the board, Open loads the filters and
 * draws the header, and Reload asks the backend for the rows, which Fill turns into cells. Answers
 * arrive later through a callback, so each request carries a number, and an answer is dropped when
 * that number is no longer the current one. The filters stay locked while an answer is awaited.
 */
#include "game/ui/LeaderboardView.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/flow/LevelManager.h"
#include "game/progression/PlayerProfile.h"
#include "game/services/BackendManager.h"
#include "game/ui/CareerBloc.h"
#include "game/ui/LeaderboardCell.h"
#include "game/ui/MenuRules.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/ToggleButtonLeaderboard.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(LeaderboardView)

using Game::Backend::RankedPlayerData;

const Engine::FieldTable& LeaderboardView::FieldList() {
    // Extends the base view's table, so the fields of ScreenView stay available beside
    // cellTemplate.
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("cellTemplate", &LeaderboardView::m_cellTemplate),
    });
    return table;
}

void LeaderboardView::Deserialize(const Engine::Fields& f) {
    ScreenView::Deserialize(f);
    // Fill makes its rows from this template and looks for a LeaderboardCell on them, hence the
    // type name passed here.
    RequireWidgetTemplate(f, "cellTemplate", m_cellTemplate, LeaderboardCell::c_TypeName);
}

void LeaderboardView::BindNodes() {
    ScreenView::BindNodes();
    m_content.Reset(RequireChild<Engine::GameObject>("SafeArea/ScrollView/Viewport/Content"));
    m_scrollRect.Reset(RequireChild<Engine::ScrollRect>("SafeArea/ScrollView"));
    m_loader.Reset(RequireChild<Engine::GameObject>("SafeArea/Loader"));
    m_empty.Reset(RequireChild<Engine::GameObject>("SafeArea/Empty"));
    m_loaderLabel.Reset(RequireChild<Engine::Text>("SafeArea/Loader/Label"));
    m_title.Reset(RequireChild<Engine::Text>("SafeArea/LabelTitle"));
    m_title2.Reset(RequireChild<Engine::Text>("SafeArea/LabelTitle/LabelTitleFront"));
    m_titleRect.Reset(RequireChild<Engine::RectTransform>("SafeArea/LabelTitle"));
    m_headerTime.Reset(RequireChild<Engine::Text>("SafeArea/Separator/Kill"));
    m_medalsBloc.Reset(RequireChild<Engine::GameObject>("SafeArea/LabelTitle/Medals"));
    // Same order as CareerBloc::c_Medals, which RefreshMedals relies on when it pairs index and
    // name.
    for (int i = 0; i < 4; ++i)
        m_medals[i].Reset(
            RequireChild<Engine::GameObject>(std::string("SafeArea/LabelTitle/Medals/") + CareerBloc::c_Medals[i]));
    m_playerCell.Reset(RequireChild<LeaderboardCell>("SafeArea/PlayerCell"));
    m_toggleRegion.Reset(RequireChild<ToggleButtonLeaderboard>("SafeArea/SubHeader/Filters/ToggleButtonCountry"));
    m_togglePeriod.Reset(RequireChild<ToggleButtonLeaderboard>("SafeArea/SubHeader/Filters/ToggleButtonTime"));
    m_backgroundPicture.Reset(RequireChild<Engine::UIImage>("SafeArea/bg/background"));
    m_backgroundColor.Reset(RequireChild<Engine::UIImage>("SafeArea/bg/color"));
}

void LeaderboardView::Initialize() {
    m_filters.Bind(
        m_toggleRegion.Get(), m_togglePeriod.Get(), [this] { Reload(); }, this);
}

// An empty target counts as the kills board, like c_KillsTarget. Nothing is redrawn here: Open
// reads both values, so the target has to be set before it.
void LeaderboardView::SetTarget(const std::string& target) {
    m_arena = target;
    m_isRace = !target.empty() && target != c_KillsTarget;
}

void LeaderboardView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    // The stored filters must be in place before Reload, which sends them with the request. The
    // lock is released here and taken again by Reload.
    m_filters.Load();
    m_filters.m_locked = false;
    RefreshMedals();
    RefreshHeader();
    Reload();
}

void LeaderboardView::Close() {
    ++m_request; // the answer still on its way is for a closed view
    m_filters.m_locked = false;
    ScreenView::Close();
}

void LeaderboardView::RefreshMedals() {
    // Hidden first, so a kills board, an unknown level, a missing store or a time without medals
    // all end with no medals shown.
    m_medalsBloc->SetActive(false);
    LevelManager* lm = Ctx().levels.Get();
    LevelData* level = m_isRace && lm ? lm->GetLevelFromId(m_arena) : nullptr;
    SaveManager* save = Ctx().save.Get();
    if (level && save) {
        const float best = save->GetFloat(ConstantKeys::PP_RacePersonalBest + m_arena, 0.0f);
        auto got = MenuRules::MedalsFor(
            best, {level->BronzeRaceTime, level->SilverRaceTime, level->GoldRaceTime, level->DevRaceTime});
        if (!got.empty()) {
            m_medalsBloc->SetActive(true);
            for (int i = 0; i < 4; ++i)
                m_medals[i]->SetActive(std::find(got.begin(), got.end(), CareerBloc::c_Medals[i]) != got.end());
        }
    }
    // The title makes room for the medals, so its height is set after their visibility is settled;
    // only y changes.
    glm::vec2 p = m_titleRect->anchoredPosition();
    p.y = m_medalsBloc->activeSelf() ? c_TitleYWithMedals : c_TitleY;
    m_titleRect->SetAnchoredPosition(p);
}

void LeaderboardView::RefreshHeader() {
    // Only a race can find a level. Without one the picture and colour are hidden; a race with an
    // unknown id still gets the time column and shows the id as its title.
    LevelManager* lm = Ctx().levels.Get();
    LevelData* level = m_isRace && lm ? lm->GetLevelFromId(m_arena) : nullptr;
    m_backgroundPicture->gameObject()->SetActive(level != nullptr);
    m_backgroundColor->gameObject()->SetActive(level != nullptr);
    std::string name = Engine::Localize("lb.title.kills");
    if (level) {
        name = level->Name;
        if (!level->LeaderboardBackground.empty()) m_backgroundPicture->SetSprite(level->LeaderboardBackground);
        m_backgroundColor->SetColor(level->LeaderboardColor);
    } else if (m_isRace) {
        Engine::Log::Warning("[LeaderboardView] Unknown race : " + m_arena);
        name = m_arena;
    }
    m_title->SetText(name);
    m_title2->SetText(name);
    m_headerTime->SetText(Engine::Localize(m_isRace ? "lb.header.time" : "lb.header.kills"));
}

void LeaderboardView::OnLocaleChanged() {
    RefreshHeader();
    // m_offline remembers which of the two texts the loader shows, so a language change doesn't
    // turn the offline notice back into the loading one.
    m_loaderLabel->SetText(Engine::Localize(m_offline ? "lb.offline" : "lb.loading"));
}

void LeaderboardView::ClearCells() {
    // A handle may already be empty if its row was destroyed elsewhere; the list is emptied in
    // either case.
    for (auto& c : m_cells)
        if (auto* go = c.Get()) Engine::Component::Destroy(go);
    m_cells.clear();
}

void LeaderboardView::Reload() {
    PlayerProfile* profile = Ctx().Profile();
    BackendManager* backend = Ctx().backend.Get();
    // Locked before the request goes out, so a switch flipped meanwhile snaps back and can't start
    // a second one.
    m_filters.m_locked = true;
    ClearCells();
    m_loader->SetActive(true);
    m_empty->SetActive(false);
    m_offline = false;
    m_loaderLabel->SetText(Engine::Localize("lb.loading"));
    m_playerCell->gameObject()->SetActive(false);
    if (!profile || !backend) return; // no online services in this scene: the loader stays
    // Numbered before the call, so the comparison holds even if the answer comes at once. Example:
    // request 4 is running, Close raises the counter to 5, and the answer carrying 4 is ignored.
    const unsigned request = ++m_request;
    // The callback holds a handle instead of this, because the view may be destroyed before the
    // answer comes.
    Engine::Handle<LeaderboardView> self(this);
    backend->GetLeaderboard(profile->GetPlayerId(), m_filters.Country(), m_filters.IsMonthly(), m_isRace, m_arena,
                            [self, request](const std::string& error, int playerRank, int playerScore,
                                            const std::string& playerCar, const std::vector<RankedPlayerData>& list) {
        LeaderboardView* v = self.Get();
        if (!v || request != v->m_request || !v->IsOpened()) return;
        // Unlocked before the error test, so after a failure flipping a filter starts a new
        // request.
        v->m_filters.m_locked = false;
        if (!error.empty()) {
            // The list stays empty and the loader stays, saying why.
            v->m_offline = true;
            v->m_loaderLabel->SetText(Engine::Localize("lb.offline"));
            if (UIManager* ui = v->Ctx().screens.Get())
                ui->OpenViewAdditive(ViewId::Message, Engine::Localize("lb.error"));
            return;
        }
        SaveManager* save = v->Ctx().save.Get();
        if (v->m_isRace && playerScore > 0 && save) {
            // The server keeps the player's best time from any device: take it when it beats
            // the one this device knows.
            const std::string key = ConstantKeys::PP_RacePersonalBest + v->m_arena;
            const float local = save->GetFloat(key, 0.0f);
            const float server = static_cast<float>(playerScore) / 100.0f;
            // A local time up to 0.1 counts as none. With a server score of 4250, that is 42.5
            // seconds, a local 0 or 45 is replaced and a local 41.9 is kept.
            if (local <= 0.1f || local > server) {
                save->SetFloat(key, server);
                save->ForceSave();
                // Must follow the save, since the medals are worked out from the stored time.
                v->RefreshMedals();
            }
        }
        v->m_loader->SetActive(false);
        v->Fill(playerRank, playerScore, playerCar, list);
    });
}

void LeaderboardView::Fill(int playerRank, int playerScore, const std::string& playerCar,
                           const std::vector<RankedPlayerData>& list) {
    PlayerProfile* profile = Ctx().Profile();
    m_playerCell->gameObject()->SetActive(true);
    m_empty->SetActive(list.empty());
    // The player's own row is filled even when the list is empty or holds no entry for the player;
    // an unranked player gets "-".
    m_playerCell->Init(profile ? profile->GetPlayerName() : "", playerRank, playerScore, playerCar, true, m_isRace,
                       false);
    for (size_t i = 0; i < list.size(); ++i) {
        const RankedPlayerData& e = list[i];
        Engine::GameObject* go = Engine::Templates::Instantiate(m_cellTemplate, m_content->transform());
        go->SetName("LeaderboardCell" + std::to_string(i + 1));
        // The player's entry is recognised by its rank; the test above 0 keeps an unranked player
        // from matching an entry of rank 0. Parity follows the index from zero: the first row (i =
        // 0) takes the even colour, the second the odd one.
        if (LeaderboardCell* cell = Widget<LeaderboardCell>(go))
            cell->Init(e.Nickname, e.Rank, e.Score, e.CarId, playerRank > 0 && e.Rank == playerRank, m_isRace,
                       (i + 1) % 2 == 0);
        m_cells.emplace_back(go);
    }
    // The layout has to take in the new rows before the list is scrolled to its top, as the
    // position is relative to the content's size.
    Engine::Canvas::ForceUpdateCanvases();
    m_scrollRect->SetNormalizedPosition({0.0f, 1.0f});
}
