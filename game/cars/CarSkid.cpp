/*
 * Turns a car's sliding into one drift amount between 0 and 1, which LateUpdate raises or lowers
 * each frame and uses to switch tyre marks and haptics. Mark lays one piece per front wheel and
 * keeps the index AddSkidMark returns, to hand it back with the next piece. Leaving the ground, or
 * no longer being able to drive, clears the amount and ends both strips.
 */
#include "game/cars/CarSkid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/SkidMarks.h"
#include "game/cars/Car.h"
#include "game/cars/CarContext.h"

REGISTER_COMPONENT(CarSkid)

void CarSkid::Start() {
    m_car.Reset(gameObject()->GetComponent<Car>());
    if (Car* car = m_car.Get()) {
        m_vibratesInDrifts = car->CanVibrateFast();
        // Wheels already given through Init are kept.
        if (!m_wheelL && !m_wheelR) Init(car->FrontWheel(true), car->FrontWheel(false));
    }
}

void CarSkid::Init(Engine::Transform* wheelL, Engine::Transform* wheelR) {
    m_wheelL = wheelL;
    m_wheelR = wheelR;
    m_colL.Reset(wheelL ? wheelL->gameObject()->GetComponent<Engine::Collider>() : nullptr);
    m_colR.Reset(wheelR ? wheelR->gameObject()->GetComponent<Engine::Collider>() : nullptr);
}

void CarSkid::OnDisable() {
    EndStrips();
    SetDriftHaptics(false);
}

void CarSkid::EndStrips() { lastSkidLeft = lastSkidRight = -1; }

// Calls the context only when the state flips, not every frame. Cars other than the player's
// return early, so their m_isDrifting stays false.
void CarSkid::SetDriftHaptics(bool on) {
    Car* car = m_car.Get();
    if (!car || !car->IsPlayer()) return;
    if (on && !m_isDrifting) {
        if (m_vibratesInDrifts) car->Context().DriftHaptics(true);
        m_isDrifting = true;
    } else if (!on && m_isDrifting) {
        car->Context().DriftHaptics(false);
        m_isDrifting = false;
    }
}

void CarSkid::Mark(Engine::Transform* wheel, Engine::Collider* col, int& last) {
    // A wheel that broke off carries an enabled collider and leaves no mark.
    if (!wheel || (col && col->enabled())) return;
    Car& car = *m_car.Get();
    glm::vec3 p = wheel->position();
    float h = car.WheelGroundHeight(p);
    p.y = std::isfinite(h) ? h : 0.0f;
    if (m_controller) last = m_controller->AddSkidMark(p, car.GetGroundUp(), 0.8f * m_quantity, last);
}

void CarSkid::LateUpdate() {
    Car* car = m_car.Get();
    if (!car) return;
    if (!m_controller) m_controller = car->Context().SkidMarks();
    if (car->OnGround() && car->IsPlaying() && car->CanDrive()) {
        bool sliding = car->GetDriftDot() <= c_DriftDot && std::fabs(car->GetSpeed()) > c_MinSpeed;
        float dt = Engine::Time::deltaTime;
        // From 0, marks start after 0.25 s of sliding and haptics just past 0.45 s; from 1,
        // gripping needs a full second to reach 0.
        m_quantity = std::clamp(m_quantity + (sliding ? c_Rise * dt : -c_Fall * dt), 0.0f, 1.0f);
        if (m_quantity >= c_MarkFrom) {
            if (m_marksEnabled && Engine::SkidMarks::Laid()) {
                Mark(m_wheelL, m_colL.Get(), lastSkidLeft);
                Mark(m_wheelR, m_colR.Get(), lastSkidRight);
            }
            SetDriftHaptics(m_quantity > c_HapticsFrom);
        } else if (m_quantity <= 0.0f) {
            // Between 0 and 0.5 no marks are laid but the strip indices are kept; a grounded car's
            // go back to -1 only at 0.
            EndStrips();
            SetDriftHaptics(false);
        }
    } else {
        EndStrips();
        m_quantity = 0.0f;
        SetDriftHaptics(false);
    }
}
