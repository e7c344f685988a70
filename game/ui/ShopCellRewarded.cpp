/*
 * Shows one offer of the shop and passes a tap on its button up to the shop. The shop writes the
 * value text and the picture into the cell; a tap goes the other way, as the cell finds the
 * ShopView among its parents and hands it only the offer's name, so it neither plays the video nor
 * pays anything.
 */
#include "game/ui/ShopCellRewarded.h"

#include <string>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/ui/ShopView.h"

REGISTER_COMPONENT(ShopCellRewarded)

const Engine::FieldTable& ShopCellRewarded::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("offer", &ShopCellRewarded::m_offer),
    };
    return table;
}

void ShopCellRewarded::Deserialize(const Engine::Fields& f) {
    // Tests the member rather than f, so a cell that names no offer passes with the default
    // "coins".
    if (m_offer != "coins" && m_offer != "energy" && m_offer != "sticker")
        f.Fail("offer", "expected \"coins\", \"energy\" or \"sticker\"");
}

void ShopCellRewarded::BindNodes() {
    m_valueText.Reset(RequireChild<Engine::Text>("PackValue/ValueText"));
    m_button.Reset(RequireChild<Engine::Button>("WatchButton"));
    m_icon.Reset(RequireChild<Engine::UIImage>("Icon"));
}

void ShopCellRewarded::Awake() {
    if (Engine::Button* b = m_button.Get()) m_clickSub = b->onClick.Subscribe([this] { OnWatchClicked(); });
}

// The click callback holds a bare this, so the subscription must end with the cell.
void ShopCellRewarded::OnDestroy() { m_clickSub.Reset(); }

void ShopCellRewarded::SetValue(int coins) { SetValueText(std::to_string(coins) + " <sprite name=\"circle\">"); }

void ShopCellRewarded::SetValueText(const std::string& text) {
    if (Engine::Text* t = m_valueText.Get()) t->SetText(text);
}

// An empty name leaves the picture that is already there.
void ShopCellRewarded::SetIcon(const std::string& sprite) {
    if (Engine::UIImage* i = m_icon.Get(); i && !sprite.empty()) i->SetSprite(sprite);
}

void ShopCellRewarded::OnWatchClicked() {
    if (ShopView* shop = gameObject()->GetComponentInParent<ShopView>())
        shop->Watch(m_offer);
    else
        Engine::Log::Warning("[Shop] An offer outside the shop : " + m_offer);
}
