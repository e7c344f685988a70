#pragma once
// Automatic placement of an element's children: in a row, in a column (LayoutGroup with an
// axis: HorizontalLayoutGroup / VerticalLayoutGroup) or in a grid (GridLayoutGroup).
// Children are placed from the top-left of the padded rectangle; alignment places the block
// when it is smaller than the room.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {

class RectTransform;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// (0..1, 0..1) fraction of free room to put on the left / top.
glm::vec2 AnchorFraction(TextAnchor a);
void ReadTextAnchor(const Fields& f, const char* name, TextAnchor& out);

class LayoutGroup : public Component {
public:
    glm::vec4 m_padding{0.0f}; // left, right, top, bottom
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
    // Lays out the children inside self's rectangle.
    virtual void Arrange(RectTransform* self) = 0;
    virtual glm::vec2 PreferredSize(RectTransform* self) = 0;
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    // Turning on or off, joining or leaving changes what the layout pass does.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Places a child's rectangle with its top-left corner at (x, y) below the parent's top-left.
    static void Place(RectTransform* child, float x, float y, float w, float h);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float m_spacing = 0.0f;
    bool m_childControlWidth = false, m_childControlHeight = false;
    bool m_childForceExpandWidth = false, m_childForceExpandHeight = false;
    bool m_reverseArrangement = false;
    void Arrange(RectTransform* self) override;
    glm::vec2 PreferredSize(RectTransform* self) override;
    static const Engine::FieldTable& FieldList();

protected:
    virtual int Axis() const = 0; // 0 horizontal, 1 vertical
};

class HorizontalLayoutGroup : public ComponentT<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    static constexpr const char* c_TypeName = "HorizontalLayoutGroup";

protected:
    int Axis() const override { return 0; }
};

class VerticalLayoutGroup : public ComponentT<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    static constexpr const char* c_TypeName = "VerticalLayoutGroup";

protected:
    int Axis() const override { return 1; }
};

} // namespace Engine
