#pragma once
// Resizes its element to its content's preferred size along the chosen axes (a scroll
// view's content growing with its list, a label's background hugging the text).
#include "engine/core/Component.h"

namespace Engine {

class RectTransform;

class ContentSizeFitter : public ComponentT<ContentSizeFitter> {
public:
    static constexpr const char* c_TypeName = "ContentSizeFitter";
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode m_horizontalFit = FitMode::Unconstrained;
    FitMode m_verticalFit = FitMode::Unconstrained;
    void Fit(RectTransform* self);
    void Deserialize(const Fields& f) override;
    // Turning on or off, joining or leaving changes what the layout pass does.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

} // namespace Engine
