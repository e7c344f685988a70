#pragma once
// One of the shop's video offers (m_offer: "coins", "energy" or "sticker"): what the video
// pays ("PackValue/ValueText"), its picture ("Icon") and the button that asks the shop to
// play the video for this offer ("WatchButton").
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Text;
class Button;
class UIImage;
} // namespace Engine

class ShopCellRewarded : public Engine::ComponentT<ShopCellRewarded> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "ShopCellRewarded";
    std::string m_offer = "coins";

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void OnDestroy() override;
    // The coins a video pays (the coins offer).
    void SetValue(int coins);
    void SetValueText(const std::string& text);
    void SetIcon(const std::string& sprite);
    void OnWatchClicked();
    const std::string& Offer() const { return m_offer; }

private:
    Engine::Handle<Engine::Text> m_valueText;
    Engine::Handle<Engine::Button> m_button;
    Engine::Handle<Engine::UIImage> m_icon;
    Engine::Subscription m_clickSub;
};
