#pragma once
// A race checkpoint made by the arena at a track point: a box trigger across the track
// (width x 200 high x 10 deep) that passes its index to the race progress of any car
// driving through it.
#include "engine/core/Component.h"

namespace Engine {
class Collider;
}

class BezierCheckpoint : public Engine::ComponentT<BezierCheckpoint> {
public:
    static constexpr const char* c_TypeName = "BezierCheckpoint";
    static constexpr const char* c_Layer = "RaceCheckpoint";

    void Init(int id, float width, float offset);
    void OnTriggerEnter(Engine::Collider* other) override;
    int Id() const { return m_id; }
    float Width() const { return m_width; }
    float Offset() const { return m_offset; }

private:
    int m_id = -1;
    float m_width = 0.0f;
    float m_offset = 0.0f;
};
