#pragma once
// The root of a UI tree, drawn over the 3D scene. Its rectangle is the screen divided by the
// scale factor, which fits the 1125 x 2436 reference (matchWidthOrHeight: 0 fits the width,
// 1 the height, in between a log blend). World space under a canvas is screen pixels with the
// origin at the bottom-left. The canvas runs the layout pass in LateUpdate when something the
// pass reads has changed (LayoutUtility::MarkDirty), and again until a pass changes nothing.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

class Canvas : public ComponentT<Canvas> {
public:
    static constexpr const char* c_TypeName = "Canvas";

    glm::vec2 m_referenceResolution{1125.0f, 2436.0f};
    float m_matchWidthOrHeight = 0.5f;
    int m_sortingOrder = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;
    static const Engine::FieldTable& FieldList();

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // Lays out every rectangle under this canvas now.
    void UpdateLayout();
    // Nothing the layout pass reads has changed since its last pass, which changed nothing.
    bool LayoutSettled() const;
    bool isRootCanvas() const;
    // Canvas units (bottom-left origin) <-> screen pixels.
    glm::vec2 CanvasToScreen(glm::vec2 p) const { return p * scaleFactor(); }
    glm::vec2 ScreenToCanvas(glm::vec2 p) const { return p / scaleFactor(); }

    // Root canvases that are active, in drawing order (sorting order, then creation).
    static std::vector<Canvas*> All();
    // Lays out every canvas now (after changes made outside the frame).
    static void ForceUpdateCanvases();
    // Scale factor of the first canvas, 1 when there is none.
    static float MainScaleFactor();

    // Checking mode for tests: every frame a settled canvas would skip its pass, it runs the
    // pass anyway and counts the rectangles that come out elsewhere (each is logged).
    static void SetCheckSettledLayout(bool on);
    static int SettledLayoutMismatches();

    // Off in a run that shows nothing (the simulator): no canvas lays itself out each frame;
    // ForceUpdateCanvases and UpdateLayout still lay out when asked.
    static void SetLaidOutEachFrame(bool on) { s_layoutEachFrame = on; }

private:
    static inline bool s_layoutEachFrame = true;
    void Register();
    void Unregister();
    void CheckSettledLayout();

    // What the last pass saw, to tell when the next one is due.
    unsigned long long m_settledVersion = 0; // 0: a pass is due
    glm::ivec2 m_laidScreen{-1};
    glm::vec2 m_laidReference{0.0f};
    float m_laidMatch = -1.0f;
    float m_laidScale = 0.0f;
    // Rectangles placed by layout groups: a tween moving one is undone by the next pass.
    std::vector<Handle<RectTransform>> m_placed;
};

} // namespace Engine
