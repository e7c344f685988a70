#pragma once
// The root of a UI tree, drawn over the 3D scene. Its rectangle is the screen divided by the
// scale factor, which fits the 1125 x 2436 reference (matchWidthOrHeight: 0 fits the width,
// 1 the height, in between a log blend). World space under a canvas is screen pixels with the
// origin at the bottom-left. The canvas runs the layout pass every frame (after LateUpdate).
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
    void Deserialize(const Fields& f) override;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // Lays out every rectangle under this canvas now.
    void UpdateLayout();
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

private:
    void Register();
    void Unregister();
};

} // namespace Engine
