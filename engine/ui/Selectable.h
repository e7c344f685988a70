#pragma once
// Base of the pressable widgets: an interactable flag (also switched off by canvas groups
// above), and press feedback on the target graphic: a colour tint and a small squash of the
// element while it is held, on real time.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Graphic;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool i) { m_interactable = i; }
    // Interactable itself and under every canvas group above.
    bool IsInteractable() const;
    bool IsPressed() const { return m_pressed; }
    Graphic* targetGraphic() const { return m_targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* g) { m_targetGraphic.Reset(g); }

    glm::vec4 m_normalColor{1.0f};
    glm::vec4 m_pressedColor{0.82f, 0.82f, 0.82f, 1.0f};
    glm::vec4 m_highlightedColor{1.08f, 1.08f, 1.08f, 1.0f}; // under the mouse
    glm::vec4 m_disabledColor{0.62f, 0.62f, 0.62f, 0.75f};
    float m_pressScale = 0.94f; // 1: no squash
    // The key and pad focus may land on it (off for a match's own buttons, which the arrows
    // would reach while they steer).
    bool m_navigable = true;
    // Where the focus goes first on its screen (its main button) rather than the first
    // element in reading order.
    bool m_defaultFocus = false;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData&) override { m_hovered = true; }
    void OnPointerExit(PointerEventData&) override { m_hovered = false; }
    bool IsHovered() const { return m_hovered; }
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

protected:
    bool m_interactable = true;
    bool m_pressed = false;
    bool m_hovered = false;
    Handle<Graphic> m_targetGraphic;
    glm::vec4 m_baseColor{1.0f};
    bool m_baseColorRead = false;
    glm::vec3 m_restScale{1.0f};
    float m_squash = 0.0f; // 0 rest, 1 fully pressed
    glm::vec4 m_lastApplied{-1.0f};
    glm::vec4 m_lastTint{1.0f};
};

} // namespace Engine
