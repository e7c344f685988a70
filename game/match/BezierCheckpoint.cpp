#include "game/match/BezierCheckpoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

REGISTER_COMPONENT(BezierCheckpoint)

void BezierCheckpoint::Init(int id, float width, float offset) {
    m_id = id;
    m_width = width;
    m_offset = offset;
    int layer = Engine::Layers::NameToLayer(c_Layer);
    if (layer >= 0) gameObject()->SetLayer(layer);
}

void BezierCheckpoint::OnTriggerEnter(Engine::Collider*) {}
