/*
 * Presents rewards one at a time. ShowUnlocks queues them, SetupUnlock fills and opens the screen,
 * and Next, reached from the button or the timer routine, takes the following one or closes. Gifts
 * go through ShowGift, which starts no timer. Fill chooses between a picture and a model; a model
 * borrows the garage stage, noted in m_loan, and ReturnStage gives it back when a picture follows,
 * when closing completes or when the view is disabled.
 */
#include "game/ui/RewardView.h"

#include "engine/core/FieldTable.h"
#include "game/ui/ContentText.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/camera/CameraManager.h"
#include "game/camera/PhotoBooth.h"
#include "game/core/ConstantKeys.h"
#include "game/flow/LevelManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/CarGarage.h"
#include "game/progression/EnergyMeter.h"
#include "game/progression/RankRoad.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/GarageContent.h"
#include "game/ui/GarageView.h"
#include "game/ui/MenuRules.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(RewardView)

const Engine::FieldTable& RewardView::FieldList() {
    static const Engine::FieldTable table = UIView::FieldList().With({
        Engine::Field("autoSkip", &RewardView::m_autoSkip),
        Engine::Field("autoSkipSeconds", &RewardView::m_autoSkipSeconds),
        Engine::Field("standLookAt", &RewardView::m_standLookAt),
        Engine::Field("standFieldOfView", &RewardView::m_standFieldOfView),
    });
    return table;
}

void RewardView::Deserialize(const Engine::Fields& f) {
    UIView::Deserialize(f);
    // Zero is allowed: the unlock then moves on as soon as the fade time has passed.
    if (m_autoSkipSeconds < 0.0f) f.Fail("autoSkipSeconds", "must be 0 or more");
    if (m_standFieldOfView <= 1.0f || m_standFieldOfView >= 179.0f)
        f.Fail("standFieldOfView", "must be between 1 and 179 degrees");
}

void RewardView::BindNodes() {
    UIView::BindNodes();
    m_title.Reset(RequireChild<Engine::Text>("SafeArea/RewardedTitle"));
    m_subtitle.Reset(RequireChild<Engine::Text>("SafeArea/RewardedTitle/RewardedTitle"));
    m_image.Reset(RequireChild<Engine::UIImage>("PreviewContainer/PreviewReward/Preview"));
    m_button.Reset(RequireChild<Engine::Button>("All/PlayButton"));
    m_buttonText.Reset(RequireChild<Engine::Text>("All/PlayButton/Label"));
    m_header.Reset(RequireChild<Engine::GameObject>("SafeArea/Header"));
    m_dim.Reset(RequireChild<Engine::UIImage>("Dim"));
    m_disc.Reset(RequireChild<Engine::GameObject>("PreviewContainer/PreviewReward/Disc"));
    // Noted at binding, before SeeThrough changes the colour, so the backdrop can be set back
    // exactly.
    if (Engine::UIImage* dim = m_dim.Get()) m_dimColor = dim->color();
}

void RewardView::Initialize() {
    if (Engine::Button* b = m_button.Get()) m_sub = b->onClick.Subscribe([this] { OnButton(); });
}

std::string RewardView::PictureFor(const ScreenContext& ctx, const UnlockContent& c) {
    switch (c.Type) {
    case UnlockType::Race: {
        LevelManager* lm = ctx.levels.Get();
        const LevelData* level = lm ? lm->GetLevelFromId(c.Value) : nullptr;
        // An unknown level gives an empty name, which makes Fill hide the image.
        return level ? level->Preview : "";
    }
    case UnlockType::Bonus:
    case UnlockType::Car: {
        if (RankRoad* road = ctx.Road()) return road->GetPreviewForUnlock(c, MenuRules::BonusFamilyOf);
        // Without the progression (a bare test scene) the own picture's name is the rule.
        return std::string(c.Type == UnlockType::Bonus ? "ui/bonus/" : "ui/cars/") + c.Value;
    }
    case UnlockType::Coins: return "ui/icon_coin";
    case UnlockType::Energy: return "ui/icon_energy";
    case UnlockType::None: break;
    }
    return "";
}

std::string RewardView::TitleFor(const ScreenContext& ctx, const UnlockContent& c, std::string& button,
                                 std::string& picture) {
    // The default label; cars, coins and energy replace it in their cases below.
    button = Engine::Localize("common.continue");
    picture = PictureFor(ctx, c);
    switch (c.Type) {
    case UnlockType::Race: {
        LevelManager* lm = ctx.levels.Get();
        const LevelData* level = lm ? lm->GetLevelFromId(c.Value) : nullptr;
        return Engine::Localize("reward.arena_unlocked") + "|" + (level ? ContentText::Name(level->LevelId) : c.Value);
    }
    case UnlockType::Bonus: return Engine::Localize("reward.weapon_unlocked") + "|" + ContentText::Name(c.Value);
    case UnlockType::Car: {
        CarGarage* cars = ctx.Garage();
        CarStats* car = cars ? cars->GetCarStats(c.Value) : nullptr;
        button = Engine::Localize("reward.equip");
        return Engine::Localize("reward.car_unlocked") + "|" + (car ? ContentText::Name(car->Id) : c.Value);
    }
    case UnlockType::Coins:
        button = Engine::Localize("common.claim");
        // Two texts travel in one string, split by Fill at the bar. For a value of 50 the part
        // after the bar is "50" and the coin sprite.
        return Engine::Localize("reward.you_received") + "|" + c.Value + " <sprite name=\"circle\">";
    case UnlockType::Energy:
        button = Engine::Localize("common.claim");
        return Engine::Localize("reward.you_received") + "|" + c.Value + " <sprite name=\"bolt\">";
    case UnlockType::None: break;
    }
    return "|";
}

void RewardView::Fill(const UnlockContent& c) {
    m_current = c;
    if (Engine::GameObject* h = m_header.Get()) h->SetActive(true);
    std::string button, picture;
    std::string title = TitleFor(Ctx(), c, button, picture);
    // TitleFor puts a bar in each string it returns, so the search succeeds. The part before it
    // goes to m_subtitle, the part after it to m_title; a bare "|" leaves both empty.
    const size_t bar = title.find('|');
    if (Engine::Text* t = m_subtitle.Get()) t->SetText(title.substr(0, bar));
    if (Engine::Text* t = m_title.Get()) t->SetText(title.substr(bar + 1));
    if (Engine::Text* t = m_buttonText.Get()) t->SetText(button);
    // The type is tested first because ShowModel borrows the stage as a side effect.
    const bool model = (c.Type == UnlockType::Car || c.Type == UnlockType::Bonus) && ShowModel(c);
    // A picture after a model gives the stage back here; two models in a row keep the same loan.
    // With nothing borrowed the call does nothing.
    if (!model) ReturnStage();
    // The model stands in for the picture, and the empty name switches the image off below.
    if (model) picture.clear();
    if (Engine::UIImage* img = m_image.Get()) {
        img->SetSprite(picture);
        img->gameObject()->SetActive(!picture.empty());
        // An arena's preview is a wide landscape, a car's picture a little wider than high.
        if (auto* rt = img->gameObject()->GetComponent<Engine::RectTransform>())
            rt->SetSizeDelta(c.Type == UnlockType::Race  ? glm::vec2(620.0f, 388.0f)
                             : c.Type == UnlockType::Car ? glm::vec2(520.0f, 390.0f)
                                                         : glm::vec2(420.0f, 420.0f));
        Engine::Transform* tr = img->transform();
        // The pop of the reward before may still be running; it is stopped so that it doesn't work
        // against the new one.
        Engine::Tweens::Kill(tr);
        tr->SetLocalScale(glm::vec3(0.3f));
        Engine::Tweens::Scale(tr, 1.0f, 0.45f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
    }
}

bool RewardView::ShowModel(const UnlockContent& c) {
    GarageContent* stage = Ctx().garage.Get();
    PhotoBooth* booth = stage ? stage->Booth() : nullptr;
    if (!booth) return false;
    // Must come before the changes below: it notes the look-at offset and the camera that
    // ReturnStage puts back.
    BorrowStage();
    stage->Clear();
    stage->Show(false);
    booth->m_lookAtOffset = m_standLookAt;
    if (CameraManager* cm = CameraManager::Instance())
        if (Engine::VirtualCamera* menu = cm->GetVirtualCamera("MenuCamera")) menu->fieldOfView = m_standFieldOfView;
    Engine::GameObject* shown = nullptr;
    if (c.Type == UnlockType::Car) {
        // In the player's paint and sticker, as it will drive.
        booth->ShowCar(c.Value, false);
        shown = booth->Car();
    } else {
        // The value is the last part of the path: "crate" would load "bonuses/crate".
        shown = stage->ShowPreview("bonuses/" + c.Value);
    }
    if (!shown) {
        // Nothing to put on the stand (logged): the picture instead.
        ReturnStage();
        return false;
    }
    // It pops onto the stand.
    Engine::Transform* t = shown->transform();
    t->SetLocalScale(glm::vec3(0.3f));
    Engine::Tweens::Scale(t, 1.0f, 0.45f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
    return true;
}

void RewardView::BorrowStage() {
    // When a second model follows, the loan is already open. Noting the state again would record
    // the borrowed one, with the screens at alpha 0, as what has to be restored.
    if (m_loan.active) return;
    GarageContent* stage = Ctx().garage.Get();
    if (!stage) return;
    m_loan = {};
    m_loan.active = true;
    m_loan.stageWasShown = stage->Shown();
    m_loan.turnAngle = stage->TurnAngle();
    if (PhotoBooth* booth = stage->Booth()) m_loan.lookAt = booth->m_lookAtOffset;
    // The arena's booth matters only when the garage stage wasn't on show. It is noted only if it
    // was active, so the return doesn't switch on a booth that was off.
    if (!m_loan.stageWasShown)
        if (PhotoBooth* arena = GarageView::ArenaBooth(Ctx().levels.Get());
            arena && arena->gameObject()->activeSelf()) {
            m_loan.arenaBoothWasShown = true;
            arena->SetShowroomActive(false);
        }
    // After a match the match camera is live: the menu camera films the stand meanwhile.
    if (CameraManager* cm = CameraManager::Instance()) {
        Engine::VirtualCamera* live = cm->GetCurrentCamera();
        // The name is stored only when the camera really changes; an empty name tells ReturnStage
        // to leave the camera alone.
        if (live && live->gameObject()->name() != "MenuCamera") {
            m_loan.camera = live->gameObject()->name();
            cm->SwitchToVirtualCamera("MenuCamera");
        }
    }
    // The screens under this one step aside so that the stand shows.
    if (UIManager* ui = Ctx().screens.Get())
        for (const std::string& id : ui->OpenedViews()) {
            UIView* v = ui->GetView(id);
            // This view is left out, since its own texts and button must stay visible.
            Engine::CanvasGroup* g = v && v != this ? v->Group() : nullptr;
            if (!g) continue;
            // Each group keeps its own alpha, so a screen that was at 0.5 goes back to 0.5 and not
            // to 1. The handle is checked again on return, in case the group is gone by then.
            m_loan.hidden.emplace_back(Engine::Handle<Engine::CanvasGroup>(g), g->alpha);
            g->alpha = 0.0f;
        }
    SeeThrough(true);
}

void RewardView::ReturnStage() {
    if (!m_loan.active) return;
    // The loan is taken out and m_loan reset before anything is restored, so a repeated call finds
    // nothing to give back. The reset is needed because moving the struct leaves its active flag
    // true.
    StageLoan loan = std::move(m_loan);
    m_loan = {};
    SeeThrough(false);
    for (auto& [group, alpha] : loan.hidden)
        if (Engine::CanvasGroup* g = group.Get()) g->alpha = alpha;
    if (!loan.camera.empty())
        if (CameraManager* cm = CameraManager::Instance()) cm->SwitchToVirtualCamera(loan.camera);
    GarageContent* stage = Ctx().garage.Get();
    // The screens and the camera are restored above this test, as they don't depend on the stage.
    if (!stage) return;
    // The stage is hidden in both cases, which takes the reward's model out of view; the garage
    // case below shows it again.
    stage->Hide();
    // Showing a booth again sets the menu camera's lens back.
    if (PhotoBooth* booth = stage->Booth()) booth->m_lookAtOffset = loan.lookAt;
    if (loan.stageWasShown) {
        // The garage is open under this screen: its car back on its turning stand.
        stage->Show(true);
        stage->SetTurnAngle(loan.turnAngle);
        if (UIManager* ui = Ctx().screens.Get())
            if (GarageView* garage = ui->GetView<GarageView>(ViewId::Garage)) garage->RestoreStand();
    } else if (loan.arenaBoothWasShown) {
        if (PhotoBooth* arena = GarageView::ArenaBooth(Ctx().levels.Get())) arena->SetShowroomActive(true);
    }
}

void RewardView::SeeThrough(bool on) {
    // The backdrop keeps its own red, green and blue; only alpha changes, to 0.2 while a model is
    // shown.
    if (Engine::UIImage* dim = m_dim.Get()) dim->SetColor(on ? glm::vec4(glm::vec3(m_dimColor), 0.2f) : m_dimColor);
    if (Engine::GameObject* disc = m_disc.Get()) disc->SetActive(!on);
}

void RewardView::SetupUnlock(const UnlockContent& content) {
    if (content.Type == UnlockType::None) return;
    Fill(content);
    // False when Next moves to another reward: the screen is open already and only its content has
    // changed.
    if (!m_bOpened)
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Reward);
    // A timer left from the reward before would cut this one short, so it is stopped and a full
    // wait begins.
    if (m_skipRoutine) StopRoutine(m_skipRoutine);
    m_skipRoutine = {};
    if (m_autoSkip) m_skipRoutine = StartRoutine(AutoSkip());
}

Engine::Routine RewardView::AutoSkip() {
    // With a fading time of 0.5 and the default 2.5 the wait is 3 seconds. The fade is counted for
    // later rewards too, though the screen is already open then.
    co_await Engine::WaitForSecondsRealtime(m_fadingTime + m_autoSkipSeconds);
    // Cleared before Next, which would otherwise stop the very routine that is calling it.
    m_skipRoutine = {};
    Next(true);
}

void RewardView::SetupCoins(int value, bool credit) {
    if (credit)
        if (InventoryManager* inv = Ctx().wallet.Get()) inv->AddCurrency("coin", value);
    // The amount travels as text, the form in which TitleFor puts it after the bar.
    ShowGift({0, UnlockType::Coins, std::to_string(value)});
}

void RewardView::SetupEnergy(int value, bool credit) {
    if (credit)
        if (EnergyMeter* meter = Ctx().Energy()) meter->AddEnergy(value);
    ShowGift({0, UnlockType::Energy, std::to_string(value)});
}

void RewardView::ShowGift(const UnlockContent& c) {
    // A gift can replace an unlock whose timer is running; left alone, that timer would move the
    // gift on without a press. Unlocks still in the queue stay there and follow after the button.
    if (m_skipRoutine) StopRoutine(m_skipRoutine);
    m_skipRoutine = {};
    Fill(c);
    // Has to come after Fill, which switches the header on.
    if (Engine::GameObject* h = m_header.Get()) h->SetActive(false);
    if (!m_bOpened)
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Reward);
}

void RewardView::ShowUnlocks(const std::vector<UnlockContent>& rewards) {
    for (const UnlockContent& c : rewards)
        if (c.Type != UnlockType::None) m_queue.push_back(c);
    // With the screen already open the new rewards just wait in the queue until Next reaches them.
    if (m_bOpened || m_queue.empty()) return;
    // Copied, because pop_front destroys the element a reference would point to.
    UnlockContent next = m_queue.front();
    m_queue.pop_front();
    SetupUnlock(next);
}

bool RewardView::OnBack() {
    if (!IsOpen()) return false;
    OnButton();
    return true;
}

void RewardView::OnButton() { Next(false); }

void RewardView::Next(bool skipped) {
    // A press or timer that arrives when the screen isn't open must not use up a queued reward.
    if (!m_bOpened) return;
    if (m_skipRoutine) StopRoutine(m_skipRoutine);
    m_skipRoutine = {};
    // The sound answers a press; a reward that moves on by the timer stays silent.
    if (!skipped) UISound::Play("bang");
    if (!m_queue.empty()) {
        UnlockContent next = m_queue.front();
        m_queue.pop_front();
        SetupUnlock(next);
        return;
    }
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Reward);
}

void RewardView::Close() {
    // Close can be called without going through Next, so the timer is stopped here as well and
    // can't fire after it.
    if (m_skipRoutine) StopRoutine(m_skipRoutine);
    m_skipRoutine = {};
    UIView::Close();
}

void RewardView::CloseComplete() {
    // The stage goes back only when closing is complete, so the model stays on its stand until
    // then.
    ReturnStage();
    UIView::CloseComplete();
}

void RewardView::OnDisable() {
    // Covers a view disabled before its closing was complete. After a normal close the loan is no
    // longer active and this does nothing.
    ReturnStage();
    UIView::OnDisable();
}
