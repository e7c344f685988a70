/*
 * Polls the first touch once per Update and routes its phase through press, hold and release steps
 * that raise events for subscribers. The press records the start position and time, and the later
 * steps measure against them. Hold values go out during the drag in the form the hold type
 * selects, while swipes and taps are decided only at release, from the total displacement and the
 * elapsed time. The hold steps also advance shared state (the previous position and the stick
 * centre), so their order matters.
 */
#include "game/drivers/InputManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace Veko::Inputs {

REGISTER_COMPONENT(InputManager)

const Engine::FieldTable& InputManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("tapEnabled", &InputManager::m_tapEnabled),
        Engine::Field("maxTapTime", &InputManager::m_maxTapTime),
        Engine::Field("maxTapDistance", &InputManager::m_maxTapDistance),
        Engine::Field("swipeEnabled", &InputManager::m_swipeEnabled),
        Engine::Field("swipeXEnabled", &InputManager::m_swipeXEnabled),
        Engine::Field("swipeYEnabled", &InputManager::m_swipeYEnabled),
        Engine::Field("minSwipeAmplitude", &InputManager::m_minSwipeAmplitude),
        Engine::Field("maxSwipeTime", &InputManager::m_maxSwipeTime),
        Engine::Field("holdEnabled", &InputManager::m_holdEnabled),
        Engine::EnumField("holdType", &InputManager::m_holdType,
                          {{"ScreenPosition", HoldType::ScreenPosition},
                           {"DeltaFromStart", HoldType::DeltaFromStart},
                           {"DeltaFromPrevious", HoldType::DeltaFromPrevious},
                           {"VirtualStick", HoldType::VirtualStick}}),
        Engine::Field("maxDistanceFromVirtualStick", &InputManager::m_maxDistanceFromVirtualStick),
    };
    return table;
}

void InputManager::Update() {
    // Only the first touch counts; the mouse is that touch on desktop.
    if (Engine::Input::touchCount() == 0) return;
    Engine::Touch t = Engine::Input::GetTouch(0);
    glm::vec3 p{t.position, 0.0f};
    switch (t.phase) {
    case Engine::TouchPhase::Began: Down(p); break;
    case Engine::TouchPhase::Moved:
    case Engine::TouchPhase::Stationary: Hold(p); break;
    case Engine::TouchPhase::Ended:
    case Engine::TouchPhase::Canceled: Up(p); break;
    }
}

void InputManager::Down(glm::vec3 p) {
    // All three anchors start at the press point, so a finger that has not moved yet yields zero
    // in the delta and stick modes.
    m_touchStartPosition = m_touchPreviousPosition = m_virtualStickPosition = p;
    m_tapDown = true;
    m_tapTime = static_cast<float>(Engine::Time::time);
    if (m_tapEnabled) OnInputTapDownEvent.Invoke(m_touchStartPosition);
    if (m_holdEnabled) OnInputHoldStartEvent.Invoke(m_touchStartPosition);
}

void InputManager::Hold(glm::vec3 p) {
    if (m_holdEnabled) OnInputHoldMoveEvent.Invoke(HoldValue(p));
    // Stored after the event: HoldValue subtracts the previous position, and updating it first
    // would make DeltaFromPrevious zero on every step.
    m_touchPreviousPosition = p;
}

void InputManager::Up(glm::vec3 p) {
    if (!m_tapDown) return; // a release without a press
    if (m_holdEnabled) OnInputHoldStopEvent.Invoke(HoldValue(p));
    glm::vec3 delta = p - m_touchStartPosition;
    // Both tests see the same displacement. With the default limits (a tap up to 10 pixels, a
    // swipe from 100) no release can pass both.
    SwipeTest(delta);
    TapTest(delta);
    m_tapDown = false;
}

glm::vec3 InputManager::HoldValue(glm::vec3 p) {
    switch (m_holdType) {
    case HoldType::ScreenPosition: return p;
    case HoldType::DeltaFromStart: return {p.x - m_touchStartPosition.x, p.y - m_touchStartPosition.y, 0.0f};
    case HoldType::DeltaFromPrevious: return {p.x - m_touchPreviousPosition.x, p.y - m_touchPreviousPosition.y, 0.0f};
    case HoldType::VirtualStick: {
        const float r = m_maxDistanceFromVirtualStick;
        glm::vec3 c = m_virtualStickPosition;
        // Each axis is clamped on its own. With r = 50 and the finger 100 right and 25 up of the
        // centre, the value is (1, 0.5).
        glm::vec3 v{std::clamp((p.x - c.x) / r, -1.0f, 1.0f), std::clamp((p.y - c.y) / r, -1.0f, 1.0f), 0.0f};
        // The centre trails the finger at distance r, so reversing answers at once.
        glm::vec3 d = p - c;
        float len = glm::length(d);
        // Moves the centre only after v was taken from the old one, so calling HoldValue changes
        // state. With r = 50, a finger 80 to the right gives 1 and pulls the centre to 30; coming
        // back to 70 then gives 0.8 instead of staying at 1.
        if (len > r) m_virtualStickPosition = p - d / len * r;
        return v;
    }
    }
    return p;
}

void InputManager::SwipeTest(glm::vec3 delta) {
    if (!m_swipeEnabled) return;
    float pressTime = static_cast<float>(Engine::Time::time) - m_tapTime;
    if (glm::length(delta) < m_minSwipeAmplitude || pressTime > m_maxSwipeTime) return;
    OnInputSwipeEvent.Invoke({delta.x, delta.y});
    // With both axes enabled the larger component picks the direction, and a tie goes to the
    // horizontal.
    if (m_swipeXEnabled && (!m_swipeYEnabled || std::fabs(delta.x) >= std::fabs(delta.y))) {
        // The component must reach the amplitude by itself. A delta of (80, 80) is about 113 long,
        // so it raises OnInputSwipeEvent at the default 100 but no left or right event.
        if (std::fabs(delta.x) >= m_minSwipeAmplitude) {
            if (delta.x >= 0)
                OnInputSwipeRight.Invoke();
            else
                OnInputSwipeLeft.Invoke();
        }
    } else if (m_swipeYEnabled) {
        if (std::fabs(delta.y) >= m_minSwipeAmplitude) {
            if (delta.y >= 0)
                OnInputSwipeUp.Invoke();
            else
                OnInputSwipeDown.Invoke();
        }
    }
}

void InputManager::TapTest(glm::vec3 delta) {
    if (!m_tapEnabled) return;
    float pressTime = static_cast<float>(Engine::Time::time) - m_tapTime;
    // Both limits are inclusive, and the event reports where the press began, not where it was
    // released.
    if (glm::length(delta) <= m_maxTapDistance && pressTime <= m_maxTapTime)
        OnInputTapEvent.Invoke(m_touchStartPosition);
}

} // namespace Veko::Inputs
