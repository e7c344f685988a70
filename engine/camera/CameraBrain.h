#pragma once
// Sits on the rendering camera and shows the live virtual camera: the active one with the
// highest priority (ties: the one raised or enabled last). A change of live camera blends
// position, rotation and lens over the blend time with an ease in and out.
//   { "type": "CameraBrain", "defaultBlend": 1.0, "ignoreTimeScale": false,
//     "blends": [ { "from": "*", "to": "GameCamera", "time": 0.5 } ] }
#include <string>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {

class CameraBrain : public ComponentT<CameraBrain> {
public:
    static constexpr const char* c_TypeName = "CameraBrain";
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();
    void LateUpdate() override;

    struct Blend {
        std::string from, to; // camera object names, "*" any
        float time = 1.0f;
    };
    float defaultBlend = 1.0f; // seconds
    bool ignoreTimeScale = false;
    std::vector<Blend> blends;

    VirtualCamera* ActiveVirtualCamera() const { return m_live.Get(); }
    bool IsBlending() const { return m_blendTime > 0.0f && m_blendElapsed < m_blendTime; }
    // Picks and applies the live camera now (also called every LateUpdate).
    void ManualUpdate(float dt);
    float BlendTimeBetween(const VirtualCamera* from, const VirtualCamera* to) const;

    // (new live camera, previous one or nullptr)
    Event<VirtualCamera*, VirtualCamera*> OnCameraActivated;

private:
    void Apply(const CameraPose& pose);
    Handle<VirtualCamera> m_live;
    Handle<VirtualCamera> m_from;
    CameraPose m_fromPose;
    float m_blendTime = 0.0f;
    float m_blendElapsed = 0.0f;
};

} // namespace Engine
