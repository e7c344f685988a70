#pragma once
// Keeps the rig's virtual cameras, switches the live one by name or by global state, and
// shakes the view. In a template:
//   { "type": "CameraManager", "targetCamera": "CameraRig/MainCamera",
//     "virtualCameras": "CameraRig/VirtualCameras",
//     "autolinkedCameras": [ { "StateId": "menu", "VirtualCamera": "MenuCamera" } ] }
// Paths are scene paths from the root; VirtualCamera names a camera object under the root.
#include <string>
#include <vector>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Event.h"
#include "game/core/GameState.h"
#include "game/core/SingletonMB.h"

namespace Engine {
class Camera;
}

struct StateToVCamLink {
    std::string StateId;
    std::string VirtualCamera; // object name of the linked virtual camera
};

class CameraManager : public Engine::ComponentT<CameraManager, SingletonMB<CameraManager>> {
public:
    static constexpr const char* c_TypeName = "CameraManager";
    void Deserialize(const Engine::Fields& f) override;
    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void Start() override;

    Engine::VirtualCamera* GetVirtualCamera(const std::string& name) const;
    void SwitchToVirtualCamera(const std::string& name);
    // The flow entered a state: its linked virtual camera takes over.
    void ShowState(GameState state);
    Engine::CameraBrain* GetBrain() const { return m_cameraBrain.Get(); }
    Engine::VirtualCamera* GetCurrentCamera() const { return m_currentVCam.Get(); }
    Engine::Camera* GetTargetCamera() const { return m_targetCamera.Get(); }
    // The scene's camera brain is on: shakes go through the virtual cameras, not the camera.
    bool UsesCameraBrain() const;
    void Shake(float duration, float amplitude);
    void Noise(float amplitudeGain, float frequencyGain);
    const std::vector<Engine::Handle<Engine::VirtualCamera>>& VirtualCameras() const { return m_vCams; }

    std::vector<StateToVCamLink> m_autolinkedCameras;

private:
    void Collect();
    Engine::Routine VirtualShake(float duration, float amplitude);
    Engine::Routine PositionShake(float duration, float amplitude);

    std::string m_targetCameraPath, m_virtualCamerasPath;
    Engine::Handle<Engine::Camera> m_targetCamera;
    Engine::Handle<Engine::GameObject> m_virtualCameras;
    std::vector<Engine::Handle<Engine::VirtualCamera>> m_vCams;
    Engine::Handle<Engine::CameraBrain> m_cameraBrain;
    Engine::Handle<Engine::VirtualCamera> m_currentVCam;
};
