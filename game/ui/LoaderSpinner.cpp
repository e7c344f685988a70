/*
 * Each Update adds degreesPerSecond times the unscaled frame time to the object's z angle, so at
 * the default -240 a full turn takes 1.5 seconds whatever the time scale.
 */
#include "game/ui/LoaderSpinner.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

REGISTER_COMPONENT(LoaderSpinner)

const Engine::FieldTable& LoaderSpinner::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("degreesPerSecond", &LoaderSpinner::m_degreesPerSecond),
    };
    return table;
}

void LoaderSpinner::Update() {
    Engine::Transform* t = gameObject()->transform();
    t->SetLocalEulerAngles(t->localEulerAngles() +
                           glm::vec3(0.0f, 0.0f, m_degreesPerSecond * Engine::Time::unscaledDeltaTime));
}
