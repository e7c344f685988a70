#pragma once
// Overrides what automatic layout thinks of an element: preferred and flexible sizes
// (-1 = no opinion), or leave it out of its parent's layout altogether.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {

class LayoutElement : public ComponentT<LayoutElement> {
public:
    static constexpr const char* c_TypeName = "LayoutElement";
    bool ignoreLayout = false;
    glm::vec2 preferredSize{-1.0f, -1.0f};
    glm::vec2 flexibleSize{-1.0f, -1.0f};
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    // Turning on or off, joining or leaving changes what the layout pass does.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

} // namespace Engine
