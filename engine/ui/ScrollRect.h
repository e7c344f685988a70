#pragma once
// A scrolling view: drag its content inside the viewport, with inertia after release and
// elastic edges (the content can be pulled past an end and springs back). With snapping, the
// content settles so that the nearest child (in the direction of the fling) is centred.
// Runs on real time.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"

namespace Engine {

class RectTransform;

class ScrollRect : public ComponentT<ScrollRect>,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    static constexpr const char* c_TypeName = "ScrollRect";
    enum class MovementType { Unrestricted, Elastic, Clamped };

    bool m_horizontal = false;
    bool m_vertical = true;
    MovementType m_movementType = MovementType::Elastic;
    float m_elasticity = 0.1f; // seconds to spring back
    bool m_inertia = true;
    float m_decelerationRate = 0.135f; // velocity kept after one second
    bool m_snapToChildren = false;
    float m_snapTime = 0.2f;                // seconds to settle on a child
    float m_snapVelocityThreshold = 400.0f; // canvas units/s: a fling moves one child further
    float m_scrollSensitivity = 60.0f;      // canvas units per mouse wheel step

    Event<glm::vec2> onValueChanged; // normalised position
    Event<int> onSnapped;            // child index once settled

    RectTransform* content() const { return m_content.Get(); }
    RectTransform* viewport() const;
    void SetContent(RectTransform* rt) { m_content.Reset(rt); }
    glm::vec2 velocity() const { return m_velocity; }
    bool isDragging() const { return m_dragging; }
    // 0..1 per axis: 0 = left / bottom end, 1 = right / top end.
    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(glm::vec2 p);
    // Centres child index (of the content's active children).
    void SnapTo(int index, bool instant = false);
    int snappedIndex() const { return m_snapIndex; }
    void StopMovement() { m_velocity = {0, 0}; }
    // Moves the content (at once, within its range) so that target, an element inside it, is
    // fully in view; a snapping list snaps to the child holding it.
    void ScrollToShow(RectTransform* target);

    void Awake() override;
    void LateUpdate() override;
    static const Engine::FieldTable& FieldList();
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(glm::vec2 delta) override;

    // How far the content is outside its allowed range (canvas units, content local offset).
    glm::vec2 Overshoot(glm::vec2 contentPos) const;

private:
    glm::vec2 ScreenToViewLocal(glm::vec2 screen) const;
    void SetContentPosition(glm::vec2 p);
    int NearestChild(glm::vec2 contentPos, float bias) const;
    glm::vec2 PositionCentering(int index) const;

    Handle<RectTransform> m_content;
    glm::vec2 m_velocity{0.0f};
    glm::vec2 m_dragStartPointer{0.0f};
    glm::vec2 m_dragStartContent{0.0f};
    glm::vec2 m_prevPosition{0.0f};
    bool m_dragging = false;
    bool m_snapping = false;
    glm::vec2 m_snapTarget{0.0f};
    glm::vec2 m_snapVel{0.0f};
    glm::vec2 m_elasticVel{0.0f};
    int m_snapIndex = -1;
};

} // namespace Engine
