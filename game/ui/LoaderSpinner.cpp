/*
 * Adds speed times frame time to the local z angle on each update, so the pace does not depend on
 * the frame rate: at -240, a frame of 0.05 s turns it by -12 degrees.
 */
#include "game/ui/LoaderSpinner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

REGISTER_COMPONENT(LoaderSpinner)

void LoaderSpinner::Deserialize(const Engine::Fields& f) { f.Get("m_degreesPerSecond", m_degreesPerSecond); }

void LoaderSpinner::Update() {
    Engine::Transform* t = gameObject()->transform();
    t->SetLocalEulerAngles(t->localEulerAngles() +
                           glm::vec3(0.0f, 0.0f, m_degreesPerSecond * Engine::Time::unscaledDeltaTime));
}
