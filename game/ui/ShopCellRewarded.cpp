#include "game/ui/ShopCellRewarded.h"

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdManager.h"
#include "game/ui/UISound.h"

REGISTER_COMPONENT(ShopCellRewarded)

void ShopCellRewarded::BindNodes() {
    m_valueText.Reset(RequireChild<Engine::Text>("PackValue/ValueText"));
    m_button.Reset(RequireChild<Engine::Button>("WatchButton"));
}

void ShopCellRewarded::Awake() {
    if (Engine::Button* b = m_button.Get()) m_clickSub = b->onClick.Subscribe([this] { OnWatchClicked(); });
}

void ShopCellRewarded::OnDestroy() { m_clickSub.Reset(); }

void ShopCellRewarded::SetValue(int coins) {
    if (Engine::Text* t = m_valueText.Get()) t->SetText(std::to_string(coins) + " <sprite name=\"circle\">");
}

void ShopCellRewarded::OnWatchClicked() {
    // With no video ready the ad manager shows the apology and loads one for next time.
    if (AdManager* ads = Ctx().ads.Get()) ads->ShowRewarded();
    UISound::Play("select");
}
