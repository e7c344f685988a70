/*
 * Lists one kills block and one block per race level, and fills them all from a single backend
 * request. Open collects the races, BuildBlocs creates the widgets, and Reload clears them and
 * sends the request; a filter change goes through Reload as well. OnAnswer then matches each board
 * to its block by level id. The filters are locked while an answer is awaited, and a request
 * number tells the current answer from outdated ones.
 */
#include "game/ui/CareerView.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/flow/LevelManager.h"
#include "game/progression/PlayerProfile.h"
#include "game/progression/RankRoad.h"
#include "game/services/BackendManager.h"
#include "game/ui/CareerBloc.h"
#include "game/ui/MenuRules.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/ToggleButtonLeaderboard.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(CareerView)

using Game::Backend::RaceTopData;

const Engine::FieldTable& CareerView::FieldList() {
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("killsBlocTemplate", &CareerView::m_killsBlocTemplate),
        Engine::Field("raceBlocTemplate", &CareerView::m_raceBlocTemplate),
        Engine::Field("lockedRaceBlocTemplate", &CareerView::m_lockedRaceBlocTemplate),
    });
    return table;
}

void CareerView::Deserialize(const Engine::Fields& f) {
    ScreenView::Deserialize(f);
    RequireWidgetTemplate(f, "killsBlocTemplate", m_killsBlocTemplate, CareerBloc::c_TypeName);
    RequireWidgetTemplate(f, "raceBlocTemplate", m_raceBlocTemplate, CareerBloc::c_TypeName);
    RequireWidgetTemplate(f, "lockedRaceBlocTemplate", m_lockedRaceBlocTemplate, CareerBloc::c_TypeName);
}

void CareerView::BindNodes() {
    ScreenView::BindNodes();
    m_content.Reset(RequireChild<Engine::GameObject>("SafeArea/ScrollView/Viewport/Content"));
    m_scrollRect.Reset(RequireChild<Engine::ScrollRect>("SafeArea/ScrollView"));
    m_loader.Reset(RequireChild<Engine::GameObject>("SafeArea/Loader"));
    m_loaderLabel.Reset(RequireChild<Engine::Text>("SafeArea/Loader/Label"));
    m_toggleRegion.Reset(RequireChild<ToggleButtonLeaderboard>("SafeArea/SubHeader/Filters/ToggleButtonCountry"));
    m_togglePeriod.Reset(RequireChild<ToggleButtonLeaderboard>("SafeArea/SubHeader/Filters/ToggleButtonTime"));
}

void CareerView::Initialize() {
    // The toggles must be bound before this runs, as their pointers are taken here.
    m_filters.Bind(
        m_toggleRegion.Get(), m_togglePeriod.Get(), [this] { Reload(); }, this);
}

int CareerView::MedalCount(float best, float bronze, float silver, float gold, float dev) {
    // The thresholds go from bronze to dev, the same order in which CareerBloc lights its medals,
    // so the count alone is enough to pass on.
    return static_cast<int>(MenuRules::MedalsFor(best, {bronze, silver, gold, dev}).size());
}

void CareerView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    // The filters are loaded before Reload, which reads the country and the period from them.
    m_filters.Load();
    m_filters.m_locked = false;
    // Rebuilt on each opening. The list sets the order of the race blocks and is also what every
    // later Reload sends to the backend.
    m_racesList.clear();
    if (LevelManager* lm = Ctx().levels.Get())
        for (const auto& l : lm->Levels())
            if (l && l->RaceMode) m_racesList.push_back(l->LevelId);
    // The blocks must exist before Reload, because the answer finds its targets in m_blocs.
    BuildBlocs();
    Reload();
}

// The kills title is a word of the current language; race names are names.
void CareerView::OnLocaleChanged() {
    if (CareerBloc* kills = Bloc(c_KillsBloc)) kills->SetTitle(Engine::Localize("career.kills.title"));
    // m_offline remembers which message the loader carries, so a language change after a failed
    // request does not turn it back into the loading text.
    m_loaderLabel->SetText(Engine::Localize(m_offline ? "career.offline" : "career.loading"));
}

void CareerView::Close() {
    ++m_request; // the answer still on its way is for a closed view
    m_filters.m_locked = false;
    ScreenView::Close();
}

CareerBloc* CareerView::Bloc(const std::string& id) const {
    auto it = m_blocs.find(id);
    // The result can be null for a known id too, when the handle no longer yields a block, so
    // callers test it.
    return it == m_blocs.end() ? nullptr : it->second.Get();
}

void CareerView::BuildBlocs() {
    // The old objects are destroyed through the map before it is cleared; the other way round they
    // would stay in the content beside the new blocks.
    for (auto& [id, b] : m_blocs)
        if (CareerBloc* bloc = b.Get()) Engine::Component::Destroy(bloc->gameObject());
    m_blocs.clear();
    auto make = [this](const std::string& tmpl, const std::string& name) -> CareerBloc* {
        Engine::GameObject* go = Engine::Templates::Instantiate(tmpl, m_content->transform());
        go->SetName(name);
        return Widget<CareerBloc>(go);
    };
    if (CareerBloc* kills = make(m_killsBlocTemplate, "CareerKillsBloc")) {
        // The kills board has no level id, lock or medals. Its block is stored under c_KillsBloc,
        // so the answer's kills board is found only if it carries that same id.
        kills->Init(Engine::Localize("career.kills.title"), "", "", true, false, 0);
        m_blocs[c_KillsBloc] = kills;
    }
    RankRoad* road = Ctx().Road();
    LevelManager* lm = Ctx().levels.Get();
    SaveManager* save = Ctx().save.Get();
    for (const std::string& id : m_racesList) {
        LevelData* level = lm ? lm->GetLevelFromId(id) : nullptr;
        if (!level) continue;
        // Without a rank road every race counts as locked. This one value picks both the template
        // and the flag given to Init, so look and behaviour agree.
        const bool unlocked = road && road->IsContentUnlocked(id);
        CareerBloc* bloc = make(unlocked ? m_raceBlocTemplate : m_lockedRaceBlocTemplate, "CareerRaceBloc" + id);
        if (!bloc) continue;
        int medals = 0;
        // A race without a saved best passes 0 as its time. Locked races skip the lookup and keep
        // a count of 0.
        if (unlocked && save)
            medals = MedalCount(save->GetFloat(ConstantKeys::PP_RacePersonalBest + id, 0.0f), level->BronzeRaceTime,
                                level->SilverRaceTime, level->GoldRaceTime, level->DevRaceTime);
        bloc->Init(level->Name, id, level->Preview, unlocked, true, medals);
        m_blocs[id] = bloc;
    }
    // The layout is brought up to date first: a normalised scroll position depends on the
    // content's size, which the new blocks have just changed.
    Engine::Canvas::ForceUpdateCanvases();
    m_scrollRect->SetNormalizedPosition({0.0f, 1.0f});
}

void CareerView::Reload() {
    PlayerProfile* profile = Ctx().Profile();
    BackendManager* backend = Ctx().backend.Get();
    m_filters.m_locked = true;
    for (auto& [id, b] : m_blocs)
        if (CareerBloc* bloc = b.Get()) bloc->Clear();
    m_loader->SetActive(true);
    m_offline = false;
    m_loaderLabel->SetText(Engine::Localize("career.loading"));
    if (!profile || !backend) return; // no online services in this scene: the loader stays
    // Each request takes a new number. If request 4 is under way and the view closes, the counter
    // moves to 5 and the answer to 4 is dropped, even if the view has been opened again by then.
    const unsigned request = ++m_request;
    // The callback holds a handle instead of the raw pointer because the answer can arrive after
    // the view has been destroyed.
    Engine::Handle<CareerView> self(this);
    backend->GetCareer(profile->GetPlayerId(), m_filters.Country(), m_filters.IsMonthly(), m_racesList,
                       [self, request](const std::string& error, const std::vector<RaceTopData>& boards) {
        CareerView* v = self.Get();
        if (!v || request != v->m_request || !v->IsOpened()) return;
        v->OnAnswer(error, boards);
    });
}

void CareerView::OnAnswer(const std::string& error, const std::vector<RaceTopData>& boards) {
    // Unlocked before the error check, so that after a failure the player can still change a
    // filter, which sends a new request.
    m_filters.m_locked = false;
    if (!error.empty()) {
        // The blocks stay cleared and the loader stays, saying why.
        m_offline = true;
        m_loaderLabel->SetText(Engine::Localize("career.offline"));
        if (UIManager* ui = Ctx().screens.Get())
            ui->OpenViewAdditive(ViewId::Message, Engine::Localize("career.error"));
        return;
    }
    m_loader->SetActive(false);
    // A board without a block is skipped, and a block without a board keeps the placeholders that
    // Reload gave it.
    for (const RaceTopData& board : boards)
        if (CareerBloc* bloc = Bloc(board.LevelId)) bloc->SetData(board);
}
