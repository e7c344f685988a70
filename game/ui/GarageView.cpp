/*
 * Runs the garage screen: browsing the car catalogue, buying and upgrading cars, and choosing
 * paint and stickers. Open builds the sorted list of car ids, takes over the stand and its camera,
 * then hands over to Refresh, which redraws the screen from the garage, the rank road and the
 * inventory. Browsing goes through Show, which equips an owned car at once, because paint, sticker
 * and the stand's default car all refer to the equipped one. m_currentCarId and m_shownOwned
 * remember what the stand holds, so a redraw reloads the model only when one of them changes.
 * Close undoes what Open did to the stand, the camera and the swipe subscriptions.
 */
#include "game/flow/GameManager.h"
#include "engine/core/FieldTable.h"
#include "game/ui/GarageView.h"

#include <algorithm>

#include "game/ui/ContentText.h"
#include "engine/localize/Formats.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/camera/PhotoBooth.h"
#include "game/ui/GarageContent.h"
#include "game/core/ConstantKeys.h"
#include "game/core/StateManager.h"
#include "game/drivers/InputManager.h"
#include "game/flow/LevelManager.h"
#include "game/match/Arena.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/CarGarage.h"
#include "game/progression/PlayerProfile.h"
#include "game/progression/RankRoad.h"
#include "game/ui/MenuRules.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/SideViews.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(GarageView)

namespace {
// Same order as c_Stats and m_bars: index i ties a bar's nodes, its upgrade button and the stat
// that Upgrade(i) buys, so a reordering must touch both tables.
constexpr const char* c_StatPaths[3] = {"All/StatsAndCustom/Stats/StatSpeed", "All/StatsAndCustom/Stats/StatSteer",
                                        "All/StatsAndCustom/Stats/StatStrength"};
constexpr CarGarage::Stat c_Stats[3] = {CarGarage::Stat::Speed, CarGarage::Stat::Steer, CarGarage::Stat::Strength};

} // namespace

// Extends the base screen's table, so the fields of ScreenView stay readable from the template
// beside the four added here.
const Engine::FieldTable& GarageView::FieldList() {
    static const Engine::FieldTable table = ScreenView::FieldList().With({
        Engine::Field("colorButtonTemplate", &GarageView::m_colorButtonTemplate),
        Engine::Field("decalButtonTemplate", &GarageView::m_decalButtonTemplate),
        Engine::Field("warningColor", &GarageView::m_warningColor),
        Engine::Field("lookAtOffset", &GarageView::m_lookAtOffset),
    });
    return table;
}

// The templates are checked against their widget types once the fields are read, because
// BuildPanels uses the swatch and sticker widgets without testing for null.
void GarageView::Deserialize(const Engine::Fields& f) {
    ScreenView::Deserialize(f);
    RequireWidgetTemplate(f, "colorButtonTemplate", m_colorButtonTemplate, ColorSwatch::c_TypeName);
    RequireWidgetTemplate(f, "decalButtonTemplate", m_decalButtonTemplate, DecalButton::c_TypeName);
}

// Ties the handles to the template's nodes by path, so a node renamed or moved there needs its
// path changed here too. Most of these handles are used later without a null check.
void GarageView::BindNodes() {
    ScreenView::BindNodes();
    m_carName.Reset(RequireChild<Engine::Text>("SafeArea/CarName"));
    m_left.Reset(RequireChild<Engine::Button>("SafeArea/Left"));
    m_right.Reset(RequireChild<Engine::Button>("SafeArea/Right"));
    m_stickerBadge.Reset(RequireChild<Engine::UIImage>("SafeArea/Sticker/Icon"));
    m_stickerName.Reset(RequireChild<Engine::Text>("SafeArea/Sticker/Label"));
    m_stats.Reset(RequireChild<Engine::GameObject>("All/StatsAndCustom/Stats"));
    for (int i = 0; i < 3; ++i) {
        std::string p = c_StatPaths[i];
        m_bars[i].level.Reset(RequireChild<Engine::Text>(p + "/Gauge/bg/Label"));
        m_bars[i].fill.Reset(RequireChild<Engine::UIImage>(p + "/Gauge/Fill"));
        m_bars[i].button.Reset(RequireChild<Engine::Button>(p + "/ButtonUpgrade"));
        m_bars[i].cost.Reset(RequireChild<Engine::Text>(p + "/ButtonUpgrade/Label"));
    }
    m_paintButton.Reset(RequireChild<Engine::Button>("All/StatsAndCustom/Custom/ColorPalette"));
    m_stickerButton.Reset(RequireChild<Engine::Button>("All/StatsAndCustom/Custom/Stickers"));
    m_playButton.Reset(RequireChild<Engine::Button>("All/PlayButton"));
    m_buyButton.Reset(RequireChild<Engine::Button>("All/BuyButton"));
    m_buyLabel.Reset(RequireChild<Engine::Text>("All/BuyButton/Label"));
    m_lockedBloc.Reset(RequireChild<Engine::GameObject>("All/UnlockInfo"));
    m_unlockLabel.Reset(RequireChild<Engine::Text>("All/UnlockInfo/Label"));
    m_paintPanel.Reset(RequireChild<Engine::GameObject>("Panels/ColorPanel"));
    m_paintContent.Reset(RequireChild<Engine::GameObject>("Panels/ColorPanel/ScrollRect/Viewport/Content"));
    m_paintClose.Reset(RequireChild<Engine::Button>("Panels/ColorPanel/Close"));
    m_stickerPanel.Reset(RequireChild<Engine::GameObject>("Panels/DecalPanel"));
    m_stickerContent.Reset(RequireChild<Engine::GameObject>("Panels/DecalPanel/ScrollRect/Viewport/Content"));
    m_stickerClose.Reset(RequireChild<Engine::Button>("Panels/DecalPanel/Close"));
}

// Hooks up the fixed buttons. These subscriptions go in m_subs, apart from m_swipeSubs, which
// lasts from Open to Close, and m_buttonSubs, which is renewed with each build of the panels.
void GarageView::Initialize() {
    m_subs.Add(m_left->onClick.Subscribe([this] {
        UISound::Play("select");
        Previous();
    }));
    m_subs.Add(m_right->onClick.Subscribe([this] {
        UISound::Play("select");
        Next();
    }));
    for (int i = 0; i < 3; ++i) m_subs.Add(m_bars[i].button->onClick.Subscribe([this, i] { Upgrade(i); }));
    m_subs.Add(m_buyButton->onClick.Subscribe([this] { BuyShown(); }));
    m_subs.Add(m_playButton->onClick.Subscribe([this] {
        CarGarage* garage = Ctx().Garage();
        RankRoad* road = Ctx().Road();
        PlayerProfile* profile = Ctx().Profile();
        // Play needs an owned car. The button is hidden for the others, but the check also guards
        // a click that arrives before the screen is redrawn.
        if (!garage || !road || !profile || !Owns(m_currentCarId)) return;
        garage->EquipCar(m_currentCarId);
        // Open prefers the last unlocked car as its starting point. Clearing it here lets the next
        // opening start from the equipped car instead.
        road->ClearLastCarUnlocked();
        UISound::Play("bang");
        UISound::Haptic("light");
        if (GameManager* gm = Ctx().flow.Get()) gm->ChangeState(GameState::StageSelect);
        profile->ValidateCarOnBackEnd();
    }));
    m_subs.Add(m_paintButton->onClick.Subscribe([this] { ShowPanel(1); }));
    m_subs.Add(m_stickerButton->onClick.Subscribe([this] { ShowPanel(2); }));
    // The close buttons play their own sound because ShowPanel is silent when it is given 0.
    m_subs.Add(m_paintClose->onClick.Subscribe([this] {
        UISound::Play("select");
        ShowPanel(0);
    }));
    m_subs.Add(m_stickerClose->onClick.Subscribe([this] {
        UISound::Play("select");
        ShowPanel(0);
    }));
}

// Returns true when the press was used up by closing a panel, and false when the view is closed or
// no panel is open, which leaves the press to the caller.
bool GarageView::OnBack() {
    const bool panelOpen = (m_paintPanel && m_paintPanel->activeSelf()) ||
                           (m_stickerPanel && m_stickerPanel->activeSelf());
    if (!IsOpen() || !panelOpen) return false;
    UISound::Play("select");
    ShowPanel(0);
    return true;
}

PhotoBooth* GarageView::Booth() const { return BoothOf(Ctx()); }

// Picks the stand in use: the garage's own stage wins while it is shown, otherwise the arena's
// booth counts only if it is active in the scene. The answer therefore changes with the stage's
// Show and Hide, and callers have to ask at the right moment and expect nullptr.
PhotoBooth* GarageView::BoothOf(const ScreenContext& ctx) {
    if (GarageContent* stage = ctx.garage.Get())
        if (stage->Shown()) return stage->Booth();
    PhotoBooth* booth = ArenaBooth(ctx.levels.Get());
    return booth && booth->gameObject()->activeInHierarchy() ? booth : nullptr;
}

// The true makes the search include inactive booths, which is why BoothOf tests for activity
// itself.
PhotoBooth* GarageView::ArenaBooth(const LevelManager* lm) {
    Arena* arena = lm ? lm->GetArena() : nullptr;
    return arena ? arena->gameObject()->GetComponentInChildren<PhotoBooth>(true) : nullptr;
}

// Not a plain query: a car whose rank has been reached but which is not owned yet is acquired here
// through BuyItem, and the result of that call is the answer. Ownership is tested first, so a car
// already owned is not acquired again.
bool GarageView::Owns(const std::string& carId) {
    CarGarage* cars = Ctx().Garage();
    RankRoad* ranks = Ctx().Road();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!cars || !ranks || !inv) return false;
    if (cars->OwnsCar(carId)) return true;
    // A car the rank has reached is the player's the first time the garage looks at it.
    if (ranks->IsContentUnlocked(carId)) return inv->BuyItem(carId, true);
    return false;
}

void GarageView::Open(std::any parameters) {
    ScreenView::Open(std::move(parameters));
    RankRoad* road = Ctx().Road();
    CarGarage* garage = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    // The list stays empty when a service is missing. Show and Refresh both return early on an
    // empty list, so m_index is never used to read from it.
    m_cars.clear();
    if (road && garage && inv) {
        for (InventoryItem* item : inv->GetItems("car")) m_cars.push_back(item->Id);
        // Cars are ordered by unlock rank. The stable sort keeps cars of equal rank in the
        // inventory's order, so the arrows step through them the same way at each opening.
        std::stable_sort(m_cars.begin(), m_cars.end(), [road](const std::string& a, const std::string& b) {
            return road->GetContentUnlockRank(a) < road->GetContentUnlockRank(b);
        });
    }
    std::string start = road ? road->GetLastCarUnlocked() : "";
    if (start.empty() && garage) start = garage->GetEquipedCar();
    auto it = std::find(m_cars.begin(), m_cars.end(), start);
    // A starting car that is not in the list, or an empty id, falls back to the first car.
    m_index = it == m_cars.end() ? 0 : static_cast<int>(it - m_cars.begin());
    // An empty id differs from the listed car's id, so the Refresh at the end reloads the stand
    // even if the same car was shown at the last closing.
    m_currentCarId.clear();
    // The garage's own stage takes the camera from the menu arena's booth while it is open.
    if (GarageContent* stage = Ctx().garage.Get()) {
        // The arena's booth lets go before the stage is shown, since both drive the same menu
        // camera. Close hands it back in the reverse order.
        if (PhotoBooth* arenaBooth = ArenaBooth(Ctx().levels.Get())) arenaBooth->SetShowroomActive(false);
        stage->Clear();
        stage->Show(true);
    }
    // Asked for only after the stage is shown, so that Booth returns the stage's booth and not the
    // arena's. The flag keeps a second Open without a Close from saving the garage's own offset as
    // the one to restore.
    if (PhotoBooth* booth = Booth(); booth && !m_lookAtSaved) {
        m_savedLookAt = booth->m_lookAtOffset;
        m_lookAtSaved = true;
        booth->m_lookAtOffset = m_lookAtOffset;
    }
    BuildPanels();
    ShowPanel(0);
    // Dropping the old subscriptions first keeps a repeated Open from moving two cars for one
    // swipe. The handlers ignore swipes while a panel is open, so a drag inside a panel does not
    // change the car behind it.
    m_swipeSubs.Clear();
    if (InputManager* input = Ctx().input.Get()) {
        m_swipeSubs.Add(input->OnInputSwipeLeft.Subscribe([this] {
            if (!m_paintPanel->activeSelf() && !m_stickerPanel->activeSelf()) Next();
        }));
        m_swipeSubs.Add(input->OnInputSwipeRight.Subscribe([this] {
            if (!m_paintPanel->activeSelf() && !m_stickerPanel->activeSelf()) Previous();
        }));
    }
    Refresh();
}

// Renames the sticker buttons in place instead of rebuilding them, with the empty id standing for
// the no-sticker button. Refresh then redoes the other texts; the shown car has not changed, so it
// does not drop onto the stand again.
void GarageView::OnLocaleChanged() {
    for (auto& [id, h] : m_decalButtons)
        if (Engine::GameObject* b = h.Get())
            Widget<DecalButton>(b)->name->SetText(id.empty() ? Engine::Localize("garage.sticker_none")
                                                             : ContentText::Name(id));
    Refresh();
}

void GarageView::Close() {
    // Swipes reach the view through the input manager and not through its own widgets, so they are
    // cut off here or they would go on changing cars after the garage has closed.
    m_swipeSubs.Clear();
    // The stand goes back to the equipped car for the menu.
    if (PhotoBooth* booth = Booth()) {
        booth->ShowCar("", false);
        // This has to come before the stage is hidden below: after that, Booth would no longer
        // return the booth whose offset was changed.
        if (m_lookAtSaved) booth->m_lookAtOffset = m_savedLookAt;
    }
    m_lookAtSaved = false;
    // The menu arena's booth takes the camera back.
    if (GarageContent* stage = Ctx().garage.Get(); stage && stage->Shown()) {
        stage->Hide();
        if (PhotoBooth* arenaBooth = ArenaBooth(Ctx().levels.Get())) arenaBooth->SetShowroomActive(true);
    }
    ScreenView::Close();
}

// Only the model is put back. The remembered id and ownership stay as they are, so there is no
// drop, no engine sound and no change to the texts.
void GarageView::RestoreStand() {
    if (!IsOpen() || m_cars.empty() || m_currentCarId.empty()) return;
    if (PhotoBooth* booth = Booth()) booth->ShowCar(m_shownOwned ? "" : m_currentCarId, !m_shownOwned);
}

// Accepts an index outside the list and wraps it round, closes any open panel, and equips the car
// if the player owns it.
void GarageView::Show(int index) {
    int n = static_cast<int>(m_cars.size());
    if (n == 0) return;
    // The second modulo handles negative values, since % keeps the sign in C++. With 5 cars, -1
    // gives -1, then 4, then 4, the last car; 5 gives 0, the first.
    m_index = ((index % n) + n) % n;
    ShowPanel(0);
    const std::string& id = m_cars[static_cast<size_t>(m_index)];
    // Equipping comes before Refresh because Refresh asks the booth for the equipped car by
    // passing an empty id, and reads the sticker without naming a car.
    if (Owns(id))
        if (CarGarage* cars = Ctx().Garage()) cars->EquipCar(id);
    Refresh();
}

// Redraws everything that depends on the shown car. It can be called at any time: the model is
// reloaded only if the car or its ownership differs from what was last shown, while texts, buttons
// and stats are set on every call.
void GarageView::Refresh() {
    CarGarage* cars = Ctx().Garage();
    RankRoad* ranks = Ctx().Road();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!cars || !ranks || !inv || m_cars.empty()) return;
    const std::string& id = m_cars[static_cast<size_t>(m_index)];
    const bool owned = Owns(id);
    // A change of ownership alone, as after a purchase, reloads the model without the drop or the
    // engine sound; both of those need a different car.
    if (id != m_currentCarId || owned != m_shownOwned) {
        if (PhotoBooth* booth = Booth()) {
            booth->ShowCar(owned ? "" : id, !owned);
            // A new car drops onto the stand.
            if (Engine::GameObject* car = booth->Car(); car && id != m_currentCarId) {
                Engine::Transform* t = car->transform();
                // The model starts 20 units above its place and bounces down to the local origin
                // in one second.
                t->SetLocalPosition({0.0f, 20.0f, 0.0f});
                Engine::Tweens::LocalMove(t, glm::vec3(0.0f), 1.0f)->SetEase(Engine::Ease::OutBounce)->SetUpdate(true);
            }
        }
        if (id != m_currentCarId) UISound::Play("vroom");
    }
    m_currentCarId = id;
    m_shownOwned = owned;
    CarStats* stats = cars->GetCarStats(id);
    InventoryItem* item = inv->GetItem(id);
    if (owned && stats)
        m_carName->SetText(ContentText::NameWithTagLine(id));
    else
        m_carName->SetText("???");
    m_playButton->gameObject()->SetActive(owned);
    m_lockedBloc->SetActive(!owned);
    // The label gets the number of ranks still to go: a car unlocked at rank 8 seen by a player at
    // rank 5 passes 3.
    m_unlockLabel->SetText(MenuRules::UnlockText(ranks->GetContentUnlockRank(id) - ranks->GetUnlockRank()));
    // Only cars priced in a currency get the buy button. Other unowned cars show just the unlock
    // information.
    bool buyable = !owned && item && item->CurrencyType == "currency";
    m_buyButton->gameObject()->SetActive(buyable);
    if (buyable) {
        // Being short of money only colours the price. The button keeps working, and BuyShown
        // answers the click with a message.
        bool afford = inv->GetCurrency(item->Currency) >= item->CurrencyAmount;
        m_buyLabel->SetText(Engine::LocalizeFormat("garage.buy", {Engine::Formats::Number(item->CurrencyAmount)}) +
                            " <color=#ffd23f><sprite name=\"circle\"></color>");
        m_buyLabel->SetColor(afford ? glm::vec4(1.0f) : m_warningColor);
    }
    m_paintButton->SetInteractable(owned);
    m_stickerButton->SetInteractable(owned);
    CarSticker* sticker = cars->GetCarSticker();
    // GetCarSticker speaks for the equipped car, which is a different one while an unowned car is
    // on the stand, so the badge and the name also need ownership.
    m_stickerBadge->gameObject()->SetActive(owned && sticker);
    if (sticker) m_stickerBadge->SetSprite(sticker->Icon);
    m_stickerName->SetText(owned ? (sticker ? ContentText::Name(sticker->Id) : Engine::Localize("garage.no_sticker"))
                                 : "");
    RefreshStats();
}

// Redraws the three bars for the shown car. The fill rises quickly at low levels and slowly later:
// level 0 gives 0.1, and level 4 gives 0.1 + 0.9 * (1 - 1 / 2.4), which is 0.625.
void GarageView::RefreshStats() {
    CarGarage* cars = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!cars || !inv || m_currentCarId.empty()) return;
    // Asks the garage directly instead of using Owns, so redrawing the stats never acquires a car.
    const bool owned = cars->OwnsCar(m_currentCarId);
    const int coins = inv->GetCurrency("coin");
    for (int i = 0; i < 3; ++i) {
        StatBar& bar = m_bars[i];
        int level = cars->GetStat(m_currentCarId, c_Stats[i]);
        bar.level->SetText(std::to_string(level));
        // The bar shows the driving value the level gives (the curve flattens at the top).
        float shown = std::clamp(0.1f + 0.9f * (1.0f - 1.0f / (1.0f + 0.35f * static_cast<float>(level))), 0.0f, 1.0f);
        // Stops the fill animation still running from the previous car or level; otherwise two
        // animations would write to the same bar.
        Engine::Tweens::Kill(bar.fill.Get());
        Engine::UITweens::FillAmount(bar.fill.Get(), shown, 0.3f)->SetEase(Engine::Ease::OutQuad)->SetUpdate(true);
        bool max = level >= CarGarage::c_MaxUpgradeLevel;
        // The price is that of the next level: a stat at level 3 shows the cost of level 4. At the
        // top level the text below replaces it.
        int cost = cars->GetUpgradeCost(level + 1);
        bar.cost->SetText(max ? Engine::Localize("garage.max")
                              : Engine::Formats::Number(cost) + " <color=#ffd23f><sprite name=\"circle\"></color>");
        bar.cost->SetColor((!max && coins < cost) ? m_warningColor : glm::vec4(1.0f));
        // Lack of coins does not disable the button, so a click can still reach Upgrade and its
        // message.
        bar.button->SetInteractable(!max && owned);
    }
}

// Buys the car on the stand and equips it. Returns false without a sound or message when there is
// nothing to buy here: no car shown, one already owned, or one not priced in a currency.
bool GarageView::BuyShown() {
    InventoryManager* inv = Ctx().wallet.Get();
    CarGarage* garage = Ctx().Garage();
    if (!inv || !garage || m_currentCarId.empty() || garage->OwnsCar(m_currentCarId)) return false;
    InventoryItem* item = inv->GetItem(m_currentCarId);
    if (!item || item->CurrencyType != "currency") return false;
    if (inv->GetCurrency(item->Currency) < item->CurrencyAmount || !inv->BuyItem(m_currentCarId)) {
        UISound::Play("error");
        MessageView::Show(Ctx(), Engine::Localize("msg.not_enough_coins"));
        return false;
    }
    // Equipped before Refresh, which shows an owned car by asking the booth for the equipped one.
    garage->EquipCar(m_currentCarId);
    UISound::Play("bang");
    UISound::Haptic("heavy");
    m_shownOwned = false; // rebuild the model in its paint
    Refresh();
    return true;
}

// Buys one level of the stat at index 0 to 2. The cost check comes first only to explain a
// refusal; at the top level it is skipped, and BuyUpgrade alone decides the result.
bool GarageView::Upgrade(int stat) {
    CarGarage* garage = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!garage || !inv || stat < 0 || stat > 2 || m_currentCarId.empty()) return false;
    int level = garage->GetStat(m_currentCarId, c_Stats[stat]);
    if (level < CarGarage::c_MaxUpgradeLevel && inv->GetCurrency("coin") < garage->GetUpgradeCost(level + 1)) {
        UISound::Play("error");
        MessageView::Show(Ctx(), Engine::Localize("msg.not_enough_coins"));
        return false;
    }
    if (!garage->BuyUpgrade(m_currentCarId, c_Stats[stat])) return false;
    UISound::Play("repair");
    UISound::Haptic("heavy");
    RefreshStats();
    return true;
}

// Throws away the old buttons and builds a swatch for each paint and a button for each sticker.
// The lists and subscriptions are cleared before the services are checked, so an early return
// leaves the panels empty and not half old.
void GarageView::BuildPanels() {
    for (auto& b : m_colorButtons)
        if (auto* go = b.Get()) Engine::Component::Destroy(go);
    for (auto& b : m_decalButtons)
        if (auto* go = b.second.Get()) Engine::Component::Destroy(go);
    m_colorButtons.clear();
    m_decalButtons.clear();
    m_buttonSubs.Clear();
    CarGarage* cars = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!cars || !inv) return;
    const auto& colors = cars->CarColors();
    for (size_t i = 0; i < colors.size(); ++i) {
        Engine::GameObject* b = Engine::Templates::Instantiate(m_colorButtonTemplate, m_paintContent->transform());
        b->SetName("Color" + std::to_string(i));
        ColorSwatch* swatch = Widget<ColorSwatch>(b);
        swatch->color->SetColor(colors[i]);
        // The index is captured by value because the loop variable is gone by the time of a click.
        // It is the paint's position in CarColors, the same number RefreshPanels compares with
        // GetColorIndex.
        m_buttonSubs.Add(swatch->button->onClick.Subscribe([this, i] { SelectColor(static_cast<int>(i)); }));
        m_colorButtons.emplace_back(b);
    }
    // The no-sticker button first, then each sticker once.
    std::vector<std::string> ids{""};
    for (InventoryItem* s : inv->GetItems("sticker")) ids.push_back(s->Id);
    for (const std::string& id : ids) {
        Engine::GameObject* b = Engine::Templates::Instantiate(m_decalButtonTemplate, m_stickerContent->transform());
        b->SetName(id.empty() ? "NoSticker" : id);
        auto* item = id.empty() ? nullptr : dynamic_cast<CarSticker*>(inv->GetItem(id));
        DecalButton* button = Widget<DecalButton>(b);
        button->picture->SetSprite(item ? item->Icon : "fa:ban");
        button->name->SetText(item ? ContentText::Name(item->Id) : Engine::Localize("garage.sticker_none"));
        m_buttonSubs.Add(button->button->onClick.Subscribe([this, id] { SelectSticker(id); }));
        // The id is kept beside the handle so that RefreshPanels and OnLocaleChanged can find a
        // button's sticker again without reading its name.
        m_decalButtons.emplace_back(id, Engine::Handle<Engine::GameObject>(b));
    }
    RefreshPanels();
}

// Updates the marks and prices on the existing buttons, without creating or removing any.
void GarageView::RefreshPanels() {
    CarGarage* garage = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!garage || !inv) return;
    int colorIndex = garage->GetColorIndex();
    for (size_t i = 0; i < m_colorButtons.size(); ++i)
        if (auto* b = m_colorButtons[i].Get())
            Widget<ColorSwatch>(b)->equipped->SetActive(static_cast<int>(i) == colorIndex);
    CarSticker* equipped = garage->GetCarSticker();
    for (auto& [id, h] : m_decalButtons) {
        Engine::GameObject* b = h.Get();
        if (!b) continue;
        // The no-sticker button has no inventory item, so its state is worked out: equipped when
        // the car wears no sticker, otherwise merely owned.
        InventoryItemState state = id.empty() ? (equipped ? InventoryItemState::OWNED : InventoryItemState::EQUIPPED)
                                              : inv->GetItemState(id);
        InventoryItem* item = id.empty() ? nullptr : inv->GetItem(id);
        DecalButton* button = Widget<DecalButton>(b);
        button->equipped->SetActive(state == InventoryItemState::EQUIPPED);
        // A price appears only on stickers the player does not have yet. The label is filled in
        // either way, but stays hidden with its parent for the rest.
        bool priced = item && state == InventoryItemState::NONE;
        button->price->SetActive(priced);
        if (item) {
            if (item->CurrencyType == "rewarded")
                button->priceLabel->SetText("<sprite name=\"video-camera\">");
            else
                button->priceLabel->SetText(std::to_string(item->CurrencyAmount) +
                                            " <color=#ffd23f><sprite name=\"circle\"></color>");
        }
    }
}

// Opens at most one panel, and shows the stats only when none is open. An opened panel has its
// marks refreshed, then slides up from 1100 units below its place in a quarter of a second.
void GarageView::ShowPanel(int which) {
    m_paintPanel->SetActive(which == 1);
    m_stickerPanel->SetActive(which == 2);
    m_stats->SetActive(which == 0);
    if (which != 0) {
        UISound::Play("select");
        RefreshPanels();
        Engine::GameObject* panel = which == 1 ? m_paintPanel.Get() : m_stickerPanel.Get();
        if (auto* rt = panel->GetComponent<Engine::RectTransform>()) {
            rt->SetAnchoredPosition({0.0f, -1100.0f});
            Engine::UITweens::AnchorPos(rt, {0.0f, 0.0f}, 0.25f)->SetEase(Engine::Ease::OutQuad)->SetUpdate(true);
        }
    }
}

// SetColorIndex names no car, so it applies to the equipped one. The ownership check keeps a
// choice made while a locked car is on the stand from repainting another car.
void GarageView::SelectColor(int index) {
    CarGarage* garage = Ctx().Garage();
    if (!garage || !garage->OwnsCar(m_currentCarId)) return;
    garage->SetColorIndex(index);
    UISound::Play("spray", 0.4f);
    // The model is reloaded directly, since Refresh would see the same car with the same ownership
    // and leave it alone.
    if (PhotoBooth* booth = Booth()) booth->ShowCar("", false);
    RefreshPanels();
}

// An empty id takes the current sticker off. Any other sticker is bought first if the player lacks
// it, then equipped; one already equipped returns early, with no sound and no reload.
void GarageView::SelectSticker(const std::string& id) {
    CarGarage* garage = Ctx().Garage();
    InventoryManager* inv = Ctx().wallet.Get();
    if (!garage || !inv || !garage->OwnsCar(m_currentCarId)) return;
    if (id.empty()) {
        if (CarSticker* s = garage->GetCarSticker()) inv->UnequipItem(s->Id, true);
    } else {
        InventoryItem* item = inv->GetItem(id);
        if (!item) return;
        InventoryItemState state = inv->GetItemState(id);
        if (state == InventoryItemState::EQUIPPED) return;
        if (state == InventoryItemState::NONE) {
            // Only coins buy here; the video sticker comes with a rewarded video.
            if (item->CurrencyType == "rewarded") {
                MessageView::Show(Ctx(), Engine::Localize("msg.sticker_needs_video"));
                return;
            }
            // Nothing is equipped unless the purchase went through, so a refused one leaves the
            // car's current sticker in place.
            if (!inv->CanBuyItem(id) || !inv->BuyItem(id, false)) {
                UISound::Play("error");
                MessageView::Show(Ctx(), Engine::Localize("msg.not_enough_coins"));
                return;
            }
        }
        inv->EquipItem(id);
    }
    UISound::Play("spray", 0.4f);
    if (PhotoBooth* booth = Booth()) booth->ShowCar("", false);
    RefreshPanels();
    // A bought sticker changes the coin balance, so the upgrade costs may need their warning
    // colour, and the badge and sticker name must follow the new choice.
    Refresh();
}
