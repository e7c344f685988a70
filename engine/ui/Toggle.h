#pragma once
// An on/off switch: a click flips isOn, shows or hides the check graphic (child "Checkmark"
// unless set) and raises onValueChanged.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Toggle : public ComponentT<Toggle, Selectable>, public IPointerClickHandler {
public:
    static constexpr const char* c_TypeName = "Toggle";
    Event<bool> onValueChanged;
    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on, bool notify = true);
    void Awake() override;
    void OnPointerClick(PointerEventData& e) override;
    static const Engine::FieldTable& FieldList();

private:
    void Refresh();
    bool m_isOn = true;
    Handle<Graphic> m_checkmark;
};

} // namespace Engine
