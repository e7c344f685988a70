#pragma once
// The pieces the menu screens build from widget templates (a card per arena, a tile per
// reward, a button per colour and sticker). Each finds its parts in BindNodes, so a renamed
// node in a widget template is a content error at start-up.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Template.h"

namespace Engine {
class Button;
class GameObject;
class Text;
class UIGreyOut;
class UIImage;
} // namespace Engine

// Fails the field when tmpl is not a template whose root carries a component of that type.
void RequireWidgetTemplate(const Engine::Fields& f, const char* field, const std::string& tmpl, const char* type);

// The widget component on a built widget, with its parts found (a widget built under an
// inactive panel has not been woken yet).
template <class W>
W* Widget(Engine::GameObject* go);

class StageCard : public Engine::ComponentT<StageCard> {
public:
    static constexpr const char* c_TypeName = "StageCard";
    void BindNodes() override;
    bool bound = false;
    Engine::Handle<Engine::UIImage> preview;
    Engine::Handle<Engine::UIGreyOut> grey;
    Engine::Handle<Engine::GameObject> lock, doubleXP, newBadge;
    Engine::Handle<Engine::Text> lockLabel, modeLabel;
};

class TrophyTile : public Engine::ComponentT<TrophyTile> {
public:
    static constexpr const char* c_TypeName = "TrophyTile";
    void BindNodes() override;
    bool bound = false;
    Engine::Handle<Engine::UIImage> background, picture, lineOverlay;
    Engine::Handle<Engine::Button> button;
    Engine::Handle<Engine::Text> rank, title;
    Engine::Handle<Engine::GameObject> valid, locked, glow, line;
};

class ColorSwatch : public Engine::ComponentT<ColorSwatch> {
public:
    static constexpr const char* c_TypeName = "ColorSwatch";
    void BindNodes() override;
    bool bound = false;
    Engine::Handle<Engine::Button> button;
    Engine::Handle<Engine::UIImage> color;
    Engine::Handle<Engine::GameObject> equipped;
};

class DecalButton : public Engine::ComponentT<DecalButton> {
public:
    static constexpr const char* c_TypeName = "DecalButton";
    void BindNodes() override;
    bool bound = false;
    Engine::Handle<Engine::Button> button;
    Engine::Handle<Engine::UIImage> picture;
    Engine::Handle<Engine::Text> name, priceLabel;
    Engine::Handle<Engine::GameObject> price, equipped;
};

template <class W>
W* Widget(Engine::GameObject* go) {
    W* w = go ? go->GetComponent<W>() : nullptr;
    if (w && !w->bound) w->BindNodes();
    return w;
}
