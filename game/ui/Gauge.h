#pragma once
// A progress bar with the current and next level at its ends; it eases towards the value it
// is given.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace Engine {
class UIImage;
class Text;
}

namespace Veko::UI {

class Gauge : public Engine::ComponentT<Gauge> {
public:
    static constexpr const char* c_TypeName = "Gauge";
    float m_easing = 0.15f;

    void BindNodes() override;
    void Awake() override;
    void Update() override;
    static const Engine::FieldTable& FieldList();
    void SetValue(float ratio, bool instant = false);
    void Reset();
    void SetLevel(int level);
    void SetColors(glm::vec4 background, glm::vec4 progress, glm::vec4 labels);
    float CurrentValue() const { return m_currentValue; }
    float DestinationValue() const { return m_destinationValue; }

private:
    void Repaint();
    Engine::Handle<Engine::UIImage> m_background, m_progress;
    Engine::Handle<Engine::Text> m_labelStart, m_labelGoal;
    float m_destinationValue = 0.0f;
    float m_currentValue = 0.0f;
};

} // namespace Veko::UI

using Veko::UI::Gauge;
