/*
 * Builds the road of reward tiles from RankRoad and lets the player claim them. Open calls Build,
 * which recreates the tiles, then has RefreshStates set their look and ScrollToClaimed place the
 * view. RefreshStates also picks the tile to claim, and the claim button and the tile clicks both
 * act on that index. A claim keeps the tiles and just refreshes their states. The list of cells
 * holds the tiles and the empty fillers after them, in grid order.
 */
#include "game/ui/TrophyRoadView.h"

#include <cctype>

#include "engine/core/FieldTable.h"
#include "game/ui/ContentText.h"
#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "engine/core/Log.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/flow/LevelManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/RankRoad.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/RewardView.h"
#include "game/ui/SideViews.h"
#include "game/ui/UISound.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(TrophyRoadView)

namespace {

const char* TileColour(UnlockType t) {
    switch (t) {
    case UnlockType::Bonus: return "ui/trophy/bg_bonus";
    case UnlockType::Car: return "ui/trophy/bg_car";
    case UnlockType::Race: return "ui/trophy/bg_race";
    case UnlockType::Coins: return "ui/trophy/bg_coins";
    case UnlockType::Energy: return "ui/trophy/bg_energy";
    default: return "ui/trophy/bg_bonus";
    }
}
} // namespace

// An arena's picture comes from its level data, any other reward's from the road. The result is
// empty when the manager or the level can't be found.
std::string TrophyRoadView::Picture(const ScreenContext& ctx, const UnlockContent& c) {
    if (c.Type == UnlockType::Race) {
        LevelManager* lm = ctx.levels.Get();
        LevelData* l = lm ? lm->GetLevelFromId(c.Value) : nullptr;
        return l ? l->Preview : "";
    }
    RankRoad* ranks = ctx.Road();
    return ranks ? ranks->GetPreviewForUnlock(c, MenuRules::BonusFamilyOf) : "";
}

std::string TrophyRoadView::CarRefundText(const std::string& carId, int coins) {
    return Engine::LocalizeFormat("reward.car_refund", {ContentText::Name(carId), Engine::Formats::Number(coins)}) +
           " <color=#ffd23f><sprite name=\"circle\"></color>";
}

void TrophyRoadView::TellCarRefunds(const ScreenContext& ctx) {
    RankRoad* road = ctx.Road();
    if (!road) return;
    for (const RankRoad::CarRefund& r : road->TakeCarRefunds()) MessageView::Show(ctx, CarRefundText(r.carId, r.coins));
}

// Gives a small caption, a line break, then the name or amount. Build and OnLocaleChanged cut at
// the first line break to get a tile's title, so the caption must stay on a line of its own.
std::string TrophyRoadView::Describe(const UnlockContent& c) {
    switch (c.Type) {
    case UnlockType::Bonus:
        return "<size=60%>" + Engine::Localize("reward.weapon_unlocked") + "</size>\n" + ContentText::Name(c.Value);
    case UnlockType::Car:
        return "<size=60%>" + Engine::Localize("reward.car_unlocked") + "</size>\n" + ContentText::Name(c.Value);
    case UnlockType::Race:
        return "<size=60%>" + Engine::Localize("reward.arena_unlocked") + "</size>\n" + ContentText::Name(c.Value);
    case UnlockType::Coins:
        return "<size=60%>" + Engine::Localize("reward.you_received") + "</size>\n" + c.Value +
               " <color=#ffd23f><sprite name=\"circle\"></color>";
    case UnlockType::Energy:
        return "<size=60%>" + Engine::Localize("reward.you_received") + "</size>\n" + c.Value +
               " <color=#7ee0ff><sprite name=\"bolt\"></color>";
    default: return "";
    }
}

const Engine::FieldTable& TrophyRoadView::FieldList() {
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("tileTemplate", &TrophyRoadView::m_tileTemplate),
        Engine::Field("emptyTemplate", &TrophyRoadView::m_emptyTemplate),
        Engine::Field("disabledColor", &TrophyRoadView::m_disabledColor),
    });
    return table;
}

void TrophyRoadView::Deserialize(const Engine::Fields& f) {
    ScreenView::Deserialize(f);
    // Template names are checked while the fields load, so a wrong one is reported there and not
    // first met in Build. The tile template is also checked against the TrophyTile type, whose
    // parts Build fills in.
    RequireWidgetTemplate(f, "tileTemplate", m_tileTemplate, TrophyTile::c_TypeName);
    if (!Engine::Templates::Exists(m_emptyTemplate))
        f.Fail("emptyTemplate", "unknown template '" + m_emptyTemplate + "'");
}

void TrophyRoadView::BindNodes() {
    ScreenView::BindNodes();
    m_scroll.Reset(RequireChild<Engine::ScrollRect>("SafeArea/ScrollView"));
    m_content.Reset(RequireChild<Engine::GameObject>("SafeArea/ScrollView/Viewport/Content"));
    m_claimButton.Reset(RequireChild<Engine::Button>("SafeArea/BtnClaimBg"));
    m_claimPrize.Reset(RequireChild<Engine::UIImage>("SafeArea/BtnClaimBg/BtnClaim/Prize/Img"));
    m_gaugeRank.Reset(RequireChild<Engine::Text>("SafeArea/Gauge/ActualRank"));
    m_gaugeNext.Reset(RequireChild<Engine::Text>("SafeArea/Gauge/RewardNextRank/NextRank"));
    m_gaugeFill.Reset(RequireChild<Engine::UIImage>("SafeArea/Gauge/RankGauge/FillGauge"));
}

void TrophyRoadView::Initialize() {
    m_subs.Add(m_claimButton->onClick.Subscribe([this] { Claim(); }));
}

void TrophyRoadView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    Build();
}

// Changes texts in place and leaves the tiles, their states and the scroll position as they are.
void TrophyRoadView::OnLocaleChanged() {
    if (RankRoad* ranks = Ctx().Road()) {
        m_gaugeRank->SetText(ContentText::RankGauge(ranks->GetRank()));
        m_gaugeNext->SetText(ContentText::RankGauge(ranks->GetRank() + 1));
    }
    for (const Tile& t : m_tiles)
        if (auto* go = t.go.Get()) {
            std::string d = Describe(t.content);
            size_t nl = d.find('\n');
            // "<size=60%>Car unlocked</size>\nBuggy" gives the title "Buggy"; a text without a
            // line break is taken whole.
            Widget<TrophyTile>(go)->title->SetText(nl == std::string::npos ? d : d.substr(nl + 1));
        }
}

void TrophyRoadView::Build() {
    RankRoad* road = Ctx().Road();
    // The click subscriptions go before the buttons they belong to are destroyed.
    m_tileSubs.Clear();
    // The cells include the reward tiles, so this loop removes those and the fillers together.
    for (auto& c : m_cells)
        if (auto* go = c.Get()) Engine::Component::Destroy(go);
    m_cells.clear();
    m_tiles.clear();
    if (!road) return;
    int rank = road->GetRank();
    m_gaugeRank->SetText(ContentText::RankGauge(rank));
    m_gaugeNext->SetText(ContentText::RankGauge(rank + 1));
    m_gaugeFill->SetFillAmount(road->GetExperienceProgress());
    for (const UnlockContent& u : road->Unlocks()) {
        // Rewards of rank 1 or below and empty entries get no tile. A tile's index therefore
        // doesn't follow from its rank, and the rank has to be read from its content.
        if (u.Rank <= 1 || u.Type == UnlockType::None) continue;
        Engine::GameObject* go = Engine::Templates::Instantiate(m_tileTemplate, m_content->transform());
        go->SetName("Tile" + std::to_string(u.Rank));
        TrophyTile* tile = Widget<TrophyTile>(go);
        tile->rank->SetText(std::to_string(u.Rank));
        tile->picture->SetSprite(Picture(Ctx(), u));
        tile->background->SetSprite(TileColour(u.Type));
        std::string d = Describe(u);
        size_t nl = d.find('\n');
        tile->title->SetText(nl == std::string::npos ? d : d.substr(nl + 1));
        // Taken before the tile is added, so it is the position the tile is about to get.
        int index = static_cast<int>(m_tiles.size());
        m_tileSubs.Add(tile->button->onClick.Subscribe([this, index] {
            // Compared at the time of the click, so the same subscription stays right as the claim
            // moves from tile to tile.
            if (index == m_toClaim) Claim();
        }));
        m_tiles.push_back({u, Engine::Handle<Engine::GameObject>(go), MenuRules::TileState::Locked});
        m_cells.emplace_back(go);
    }
    int cells = MenuRules::RoadGridCells(static_cast<int>(m_tiles.size()));
    // Fills the grid up to the computed number of cells: with 7 tiles and 9 cells it adds "Empty7"
    // and "Empty8".
    for (int i = static_cast<int>(m_tiles.size()); i < cells; ++i) {
        Engine::GameObject* go = Engine::Templates::Instantiate(m_emptyTemplate, m_content->transform());
        go->SetName("Empty" + std::to_string(i));
        m_cells.emplace_back(go);
    }
    // A line joins a tile to the next one of its row.
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (auto* go = m_tiles[i].go.Get())
            Widget<TrophyTile>(go)->line->SetActive((i + 1) % 3 != 0 && i + 1 < m_tiles.size());
    // The order matters: scrolling reads the states set here, and the canvases are updated in
    // between so that the new cells are laid out before the scroll position is applied.
    RefreshStates();
    Engine::Canvas::ForceUpdateCanvases();
    ScrollToClaimed();
}

void TrophyRoadView::RefreshStates() {
    RankRoad* road = Ctx().Road();
    if (!road) return;
    const int claimed = road->GetUnlockRank();
    const int player = road->GetRank();
    m_toClaim = -1;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        Tile& t = m_tiles[i];
        t.state = MenuRules::RoadTileState(claimed, player, t.content.Rank);
        // The first available tile in road order wins. If the tiles at index 2 and 3 are both
        // available, m_toClaim is 2 and the other gets neither glow nor click.
        if (t.state == MenuRules::TileState::Available && m_toClaim < 0) m_toClaim = static_cast<int>(i);
        Engine::GameObject* go = t.go.Get();
        if (!go) continue;
        TrophyTile* tile = Widget<TrophyTile>(go);
        const bool locked = t.state == MenuRules::TileState::Locked;
        tile->locked->SetActive(locked);
        tile->valid->SetActive(t.state == MenuRules::TileState::Claimed);
        // One pass is enough: tiles before the one to claim compare with -1, which is no index,
        // and m_toClaim is set before its own tile gets here.
        tile->glow->SetActive(static_cast<int>(i) == m_toClaim);
        tile->background->SetColor(locked ? m_disabledColor : glm::vec4(1.0f));
        tile->picture->SetAlpha(locked ? 0.45f : 1.0f);
        tile->lineOverlay->SetFillAmount(t.state == MenuRules::TileState::Claimed ? 1.0f : 0.0f);
        tile->button->SetInteractable(static_cast<int>(i) == m_toClaim);
        Engine::Transform* tr = go->transform();
        // Stops an earlier pulse and restores the size, or a tile just claimed would keep pulsing.
        Engine::Tweens::Kill(tr);
        tr->SetLocalScale(glm::vec3(1.0f));
        // The tile to claim swings between scale 1 and 1.06, half a second each way, until the
        // tween is killed.
        if (static_cast<int>(i) == m_toClaim)
            Engine::Tweens::Scale(tr, 1.06f, 0.5f)->SetLoops(-1, Engine::LoopType::Yoyo)->SetUpdate(true);
    }
    // Without a reward waiting the button is hidden and its prize picture is left alone.
    m_claimButton->gameObject()->SetActive(m_toClaim >= 0);
    if (m_toClaim >= 0) m_claimPrize->SetSprite(Picture(Ctx(), m_tiles[static_cast<size_t>(m_toClaim)].content));
}

void TrophyRoadView::ScrollToClaimed() {
    int last = -1;
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i].state == MenuRules::TileState::Claimed) last = static_cast<int>(i);
    // Uses the count of all cells, fillers included, since they take up room in the grid too. With
    // nothing claimed the position is 1.
    float y = last < 0 ? 1.0f : MenuRules::RoadScrollFor(last, static_cast<int>(m_cells.size()));
    m_scroll->SetNormalizedPosition({0.0f, y});
}

bool TrophyRoadView::Claim() {
    RankRoad* ranks = Ctx().Road();
    // Also keeps -1 from being cast to an index below.
    if (!ranks || m_toClaim < 0) return false;
    Tile& tile = m_tiles[static_cast<size_t>(m_toClaim)];
    // Strictly in rank order: the road claims the first reward waiting, which is this tile.
    std::optional<UnlockContent> got = ranks->ClaimNextReward();
    // When the road gives nothing, the view stays as it was, with no sound or message.
    if (!got) return false;
    // A mismatch is logged and the claim goes on; the player is shown what the road gave, not what
    // the tile said.
    if (!(*got == tile.content)) Engine::Log::Warning("[TrophyRoad] Claimed another reward than the tile shows");
    UISound::Haptic("medium");
    UISound::Play("bang");
    if (auto* go = tile.go.Get())
        Engine::UITweens::FillAmount(Widget<TrophyTile>(go)->lineOverlay.Get(), 1.0f, 0.5f)
            ->SetEase(Engine::Ease::OutQuad)
            ->SetUpdate(true);
    // The reward screen shows what was claimed, as after a match; a plain message stands in
    // where there is none.
    UIManager* ui = Ctx().screens.Get();
    RewardView* view = ui ? ui->GetView<RewardView>(ViewId::Reward) : nullptr;
    if (view && got->Type != UnlockType::None)
        view->ShowUnlocks({*got});
    else
        MessageView::Show(Ctx(), Describe(*got));
    TellCarRefunds(Ctx());
    // Moves the claim on: with two rewards waiting, the second now gets the glow and the button.
    RefreshStates();
    return true;
}
