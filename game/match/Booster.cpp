/*
 * Scrolls a texture offset each frame and turns trigger contacts into speed boosts. The two jobs
 * are independent: a pad without a renderer still pushes cars.
 */
#include "game/match/Booster.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/cars/Car.h"

REGISTER_COMPONENT(Booster)

const Engine::FieldTable& Booster::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("strength", &Booster::m_strength),
        Engine::Field("offsetSpeed", &Booster::m_offsetSpeed),
    };
    return table;
}

void Booster::Start() { m_material = gameObject()->GetComponentInChildren<Engine::MeshRenderer>(); }

void Booster::Update() {
    if (m_material) {
        Engine::PropertyBlock block;
        // Starts from a copy of the current block, so that setting the offset keeps the other
        // properties already in it.
        if (const Engine::PropertyBlock* b = m_material->GetPropertyBlock(0)) block = *b;
        block.offsets["_BaseMap"] = m_offset;
        m_material->SetPropertyBlock(block, 0);
    }
    // Advanced after use, so the first update shows offset zero.
    m_offset.y += m_offsetSpeed * Engine::Time::deltaTime;
}

void Booster::Push(Engine::Collider* other, bool enter) {
    if (!other) return;
    Car* car = other->gameObject()->GetComponentInParent<Car>();
    // One push per car and step: only its rolling sphere counts, not its box and triggers.
    if (!car || !car->Alive() || !car->SphereBody() || other->gameObject() != car->SphereBody()->gameObject()) return;
    // The flag tells the car whether this is the first contact or a repeated push while it stays
    // on the pad.
    car->AddSpeedBoost(transform()->forward() * m_strength, enter);
}
