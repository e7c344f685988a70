#pragma once
// Sizes for automatic layout: what a group, a text or a fixed element would like to be.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"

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

    // Layout is redone only when something it reads has changed since the last pass that
    // changed nothing. Everything that can move a rectangle the pass would place differently
    // (a rectangle's values, an element joining, leaving, moving in the hierarchy, turning
    // active or inactive, a measured text changing, a layout component's settings) calls
    // MarkDirty; canvases compare Version with the one of their last settled pass.
    static void MarkDirty() { ++s_version; }
    static unsigned long long Version() { return s_version; }
    // While a canvas lays out: where the rectangles placed by layout groups are listed (the
    // canvas checks them for tweens, which the next pass would undo).
    static inline std::vector<Handle<RectTransform>>* s_placed = nullptr;

private:
    static inline unsigned long long s_version = 1;
};

} // namespace Engine
