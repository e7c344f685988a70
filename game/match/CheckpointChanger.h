#pragma once
// A trigger volume under the track where computer cars fall off: a fallen car that last
// passed the "from" checkpoint is put on the "override" checkpoint (and its lap count
// corrected), so it aims at the right point once it is back on the track.
#include <string>

#include "engine/core/Component.h"

class CheckpointChanger : public Engine::ComponentT<CheckpointChanger> {
public:
    static constexpr const char* c_TypeName = "CheckpointChanger";

    // Paths from the arena's root to two track points.
    std::string m_fromCheckpoint;
    std::string m_overrideCheckpoint;
    int m_lapImpact = -1;

    static const Engine::FieldTable& FieldList();
    void OnTriggerEnter(Engine::Collider* other) override;
    int FromId() const { return m_fromId; }
    int OverrideId() const { return m_overrideId; }

private:
    void Resolve();
    int m_fromId = -1;
    int m_overrideId = -1;
};
