#pragma once
// The two-way switch of the leaderboard filters: a track ("Background") with a cursor that
// slides ("Background/Cursor") and two captions, "Background/Left" (shown when selected) and
// "Background/Right" (shown otherwise), each a picture ("Picto") and a label ("Label"). The
// Button on the switch's own object takes the clicks.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace Engine {
class Button;
class Graphic;
class RectTransform;
} // namespace Engine

class ToggleButtonLeaderboard : public Engine::ComponentT<ToggleButtonLeaderboard> {
public:
    static constexpr const char* c_TypeName = "ToggleButtonLeaderboard";
    static constexpr float c_AnimationTime = 0.15f; // seconds, real time

    Engine::Event<bool> OnToggleChanged;
    bool Selected = true;
    glm::vec2 m_selectedPosition{148.0f, 0.0f};
    glm::vec2 m_unselectedPosition{0.0f, 0.0f};

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void OnDestroy() override;
    // Puts cursor and captions at once; raises OnToggleChanged when notify.
    void SetSelected(bool selected, bool notify);
    // Flips the value with the slide and the fades, then raises OnToggleChanged.
    void Toggle();

private:
    void KillTweens();
    Engine::Handle<Engine::RectTransform> m_toggleButton;
    Engine::Handle<Engine::Graphic> m_pictoLeft, m_labelLeft, m_pictoRight, m_labelRight;
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_clickSub;
};
