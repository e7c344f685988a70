#include "game/ui/RewardView.h"

#include "game/ui/ContentText.h"
#include "engine/localize/Localizer.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/core/ConstantKeys.h"
#include "game/flow/LevelManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(RewardView)

void RewardView::BindNodes() {
    UIView::BindNodes();
    m_title.Reset(RequireChild<Engine::Text>("SafeArea/RewardedTitle"));
    m_subtitle.Reset(RequireChild<Engine::Text>("SafeArea/RewardedTitle/RewardedTitle"));
    m_image.Reset(RequireChild<Engine::UIImage>("PreviewContainer/PreviewReward/Preview"));
    m_button.Reset(RequireChild<Engine::Button>("All/PlayButton"));
    m_buttonText.Reset(RequireChild<Engine::Text>("All/PlayButton/Label"));
    m_header.Reset(RequireChild<Engine::GameObject>("SafeArea/Header"));
}

void RewardView::Initialize() {
    if (Engine::Button* b = m_button.Get()) m_sub = b->onClick.Subscribe([this] { OnButton(); });
}

std::string RewardView::TitleFor(const ScreenContext& ctx, const UnlockContent& c, std::string& button,
                                 std::string& icon) {
    button = Engine::Localize("common.continue");
    switch (c.Type) {
    case UnlockType::Race: {
        LevelManager* lm = ctx.levels.Get();
        const LevelData* level = lm ? lm->GetLevelFromId(c.Value) : nullptr;
        icon = "fa:flag-checkered";
        return Engine::Localize("reward.arena_unlocked") + "|" + (level ? ContentText::Name(level->LevelId) : c.Value);
    }
    case UnlockType::Bonus: {
        static const std::pair<const char*, const char*> icons[] = {
            {"bonus_hammer", "fa:gavel"},  {"bonus_gun", "fa:crosshairs"}, {"bonus_landmine", "fa:bomb"},
            {"bonus_shield", "fa:shield"}, {"bonus_heal", "fa:wrench"},    {"bonus_fire", "fa:fire"},
            {"bonus_ball", "fa:futbol-o"}, {"bonus_size", "fa:expand"},    {"bonus_icecube", "fa:snowflake-o"}};
        icon = "fa:bolt";
        for (const auto& [id, glyph] : icons)
            if (c.Value == id) icon = glyph;
        return Engine::Localize("reward.weapon_unlocked") + "|" + ContentText::Name(c.Value);
    }
    case UnlockType::Car: {
        ProgressionManager* pm = ctx.progression.Get();
        CarStats* car = pm ? pm->GetCarStats(c.Value) : nullptr;
        icon = "fa:car";
        button = Engine::Localize("reward.equip");
        return Engine::Localize("reward.car_unlocked") + "|" + (car ? ContentText::Name(car->Id) : c.Value);
    }
    case UnlockType::Coins:
        icon = "fa:money";
        button = Engine::Localize("common.claim");
        return Engine::Localize("reward.you_received") + "|" + c.Value + " <sprite name=\"circle\">";
    case UnlockType::Energy:
        icon = "fa:battery-full";
        button = Engine::Localize("common.claim");
        return Engine::Localize("reward.you_received") + "|" + c.Value + " <sprite name=\"bolt\">";
    case UnlockType::None: break;
    }
    icon = "fa:star";
    return "|";
}

void RewardView::Fill(const UnlockContent& c) {
    m_current = c;
    if (Engine::GameObject* h = m_header.Get()) h->SetActive(true);
    std::string button, icon;
    std::string title = TitleFor(Ctx(), c, button, icon);
    const size_t bar = title.find('|');
    if (Engine::Text* t = m_subtitle.Get()) t->SetText(title.substr(0, bar));
    if (Engine::Text* t = m_title.Get()) t->SetText(title.substr(bar + 1));
    if (Engine::Text* t = m_buttonText.Get()) t->SetText(button);
    if (Engine::UIImage* img = m_image.Get()) {
        img->SetSprite(icon);
        Engine::Transform* tr = img->transform();
        Engine::Tweens::Kill(tr);
        tr->SetLocalScale(glm::vec3(0.3f));
        Engine::Tweens::Scale(tr, 1.0f, 0.45f)->SetEase(Engine::Ease::OutBack)->SetUpdate(true);
    }
}

void RewardView::SetupUnlock(const UnlockContent& content) {
    if (content.Type == UnlockType::None) return;
    Fill(content);
    if (!m_bOpened)
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Reward);
}

void RewardView::SetupCoins(int value, bool credit) {
    if (credit)
        if (InventoryManager* inv = Ctx().wallet.Get()) inv->AddCurrency("coin", value);
    ShowGift({0, UnlockType::Coins, std::to_string(value)});
}

void RewardView::SetupEnergy(int value, bool credit) {
    if (credit)
        if (ProgressionManager* pm = Ctx().progression.Get()) pm->AddEnergy(value);
    ShowGift({0, UnlockType::Energy, std::to_string(value)});
}

void RewardView::ShowGift(const UnlockContent& c) {
    Fill(c);
    if (Engine::GameObject* h = m_header.Get()) h->SetActive(false);
    if (!m_bOpened)
        if (UIManager* ui = Ctx().screens.Get()) ui->OpenViewAdditive(ViewId::Reward);
}

void RewardView::ShowUnlocks(const std::vector<UnlockContent>& rewards) {
    for (const UnlockContent& c : rewards)
        if (c.Type != UnlockType::None) m_queue.push_back(c);
    if (m_bOpened || m_queue.empty()) return;
    UnlockContent next = m_queue.front();
    m_queue.pop_front();
    SetupUnlock(next);
}

void RewardView::OnButton() {
    if (!m_queue.empty()) {
        UnlockContent next = m_queue.front();
        m_queue.pop_front();
        Fill(next);
        return;
    }
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(ViewId::Reward);
}
