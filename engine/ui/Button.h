#pragma once
// A pressable element: onClick fires on a click (press and release on it, no drag) while it
// is interactable.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Button : public ComponentT<Button, Selectable>, public IPointerClickHandler {
public:
    static constexpr const char* c_TypeName = "Button";
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // A click from code (the automation console); false when not interactable.
    bool Click();
};

} // namespace Engine
