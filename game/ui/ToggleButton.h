#pragma once
// The settings' on/off switch: a coloured track ("Background") and a cursor that slides
// ("Background/Cursor"). A click flips it with a short animation on real time.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"

namespace Engine {
class UIImage;
class RectTransform;
}

namespace Veko::UI {

class ToggleButton : public Engine::ComponentT<ToggleButton>, public Engine::IPointerClickHandler {
public:
    static constexpr const char* c_TypeName = "ToggleButton";
    Engine::Event<bool> OnToggleChanged;
    glm::vec4 m_colorEnabled{0.30f, 0.85f, 0.45f, 1.0f};
    glm::vec4 m_colorDisabled{0.55f, 0.57f, 0.66f, 1.0f};
    bool Selected = true;
    glm::vec2 m_selectedPosition{0.0f, 0.0f};
    glm::vec2 m_unselectedPosition{-122.0f, 0.0f};

    void BindNodes() override;
    void Awake() override;
    static const Engine::FieldTable& FieldList();
    void SetSelected(bool selected, bool notify);
    void Toggle();
    void OnPointerClick(Engine::PointerEventData&) override { Toggle(); }

private:
    Engine::Handle<Engine::RectTransform> m_toggleButton;
    Engine::Handle<Engine::UIImage> m_toggleBackground;
};

} // namespace Veko::UI

using Veko::UI::ToggleButton;
