#pragma once
// Sizes for automatic layout: what a group, a text or a fixed element would like to be.
#include <glm/glm.hpp>

namespace Engine {

class RectTransform;

class LayoutUtility {
public:
    // Preferred size of an element (LayoutElement, layout group, text, or its current size).
    static glm::vec2 PreferredSize(RectTransform* rt);
    static float Flexible(RectTransform* rt, int axis);
    static bool IgnoresLayout(RectTransform* rt);
    // Lays out a subtree within its parent rectangle (used by Canvas).
    static void LayoutNode(RectTransform* rt, const struct UIRect& parentRect);
};

} // namespace Engine
