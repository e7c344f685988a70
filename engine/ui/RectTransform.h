#pragma once
// The layout rectangle of a UI element, relative to its parent's rectangle: anchors (fractions
// of the parent's rectangle), a pivot (fraction of its own), the pivot's offset from the
// anchor reference point and the size beyond the anchors' span, in canvas units. The node's
// Transform keeps its rotation and scale free (tweens), and its local position is the
// pivot's place in the parent: moving either one moves the other.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {

struct UIRect {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public ComponentT<RectTransform> {
public:
    static constexpr const char* c_TypeName = "RectTransform";

    glm::vec2 anchorMin() const { return m_anchorMin; }
    glm::vec2 anchorMax() const { return m_anchorMax; }
    glm::vec2 pivot() const { return m_pivot; }
    glm::vec2 anchoredPosition() const;
    glm::vec2 sizeDelta() const { return m_sizeDelta; }
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    // Lower-left and upper-right corner offsets from their anchors.
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Sets the size along one axis (0 = x, 1 = y) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Stretches over the whole parent with no offsets.
    void Stretch();

    // Own rectangle in local space (relative to the pivot), from the last layout.
    const UIRect& rect() const { return m_rect; }
    glm::vec2 size() const { return m_rect.size(); }
    // Four corners in world space (screen pixels for a screen canvas): BL, TL, TR, BR.
    void GetWorldCorners(glm::vec3 out[4]) const;
    // Screen pixel -> local point; false when the transform cannot be inverted.
    bool ScreenToLocal(glm::vec2 screen, glm::vec2& local) const;
    bool ContainsScreenPoint(glm::vec2 screen) const;
    // Screen-space bounding box of the rectangle.
    UIRect ScreenBounds() const;

    // Places this rectangle in the parent's rectangle (used by the canvas's layout pass).
    void Resolve(const UIRect& parentRect);
    // The parent's rectangle this was last resolved against.
    const UIRect& parentRect() const { return m_parentRect; }
    RectTransform* parentRectTransform() const;

    void Deserialize(const Fields& f) override;
    // Joining, leaving, turning active or inactive, or moving in the hierarchy changes what
    // the layout pass sees.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnHierarchyChanged() override;

    // Set by the layout pass: a layout group places this rectangle (so the pass overrides
    // its values and position), or a group or fitter reads its size or content size.
    bool placedByLayout() const { return m_placed; }
    bool measuredByLayout() const { return m_measured; }
    void NotePlacedByLayout() { m_placed = true; }
    void NoteMeasuredByLayout() { m_measured = true; }
    // Someone moved the transform since this rectangle last wrote it (a tween).
    bool MovedSinceWritten() const;

private:
    glm::vec2 AnchorReference(const UIRect& parent) const;
    void WriteLocal();
    // After a setter changed this rectangle: the setter already placed it within its last
    // parent rectangle, which is all the pass would do, unless the pass places or measures it,
    // it was never placed, or its children stand in a rectangle that changed.
    void NoteChanged(const UIRect& before);

    glm::vec2 m_anchorMin{0.5f}, m_anchorMax{0.5f}, m_pivot{0.5f};
    glm::vec2 m_anchoredPosition{0.0f};
    glm::vec2 m_sizeDelta{100.0f, 100.0f};
    UIRect m_rect{{-50.0f, -50.0f}, {50.0f, 50.0f}};
    UIRect m_parentRect{};
    bool m_resolved = false;
    bool m_placed = false, m_measured = false;
    glm::vec2 m_writtenLocal{0.0f};
};

} // namespace Engine
