/*
 * Chooses which virtual camera is shown and shakes the view. Awake finds the output camera, its
 * brain and the virtual cameras under one root, and Start fills in what was not there yet.
 * ShowState maps a game state to a camera name through the links read by Deserialize, and
 * SwitchToVirtualCamera makes the change by priority. Shake works through the virtual cameras'
 * noise when a brain is running and moves the camera itself otherwise.
 */
#include "game/camera/CameraManager.h"

#include "engine/core/FieldTable.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "game/camera/CameraOcclusion.h"
#include "game/camera/MatchCameraWatch.h"
#include "game/core/StateManager.h"

REGISTER_COMPONENT(CameraManager)

using namespace Engine;

const Engine::FieldTable& CameraManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("targetCamera", &CameraManager::m_targetCameraPath),
        Engine::Field("virtualCameras", &CameraManager::m_virtualCamerasPath),
    };
    return table;
}

void CameraManager::Deserialize(const Fields& f) {
    SingletonMB<CameraManager>::Deserialize(f);
    for (const Fields& l : f.Array("autolinkedCameras")) {
        StateToVCamLink link;
        l.Get("StateId", link.StateId);
        l.Get("VirtualCamera", link.VirtualCamera);
        l.CheckAllRead();
        // ShowState finds links by comparing this id with the state's name, so a link without one
        // is refused at load.
        if (link.StateId.empty()) l.Fail("StateId", "a link needs a state id");
        m_autolinkedCameras.push_back(link);
    }
}

void CameraManager::Awake() {
    // A manager that fails to register stops here and collects no cameras.
    if (!RegisterSingleton()) return;
    World* w = gameObject()->world();
    if (!m_targetCameraPath.empty())
        if (GameObject* o = w->Find(m_targetCameraPath)) m_targetCamera.Reset(o->GetComponent<Camera>());
    // An empty path, a missing object and an object without a Camera all end up with the main
    // camera.
    if (!m_targetCamera) m_targetCamera.Reset(Camera::Main());
    if (Camera* c = m_targetCamera.Get()) m_cameraBrain.Reset(c->gameObject()->GetComponent<CameraBrain>());
    if (!m_virtualCamerasPath.empty()) m_virtualCameras.Reset(w->Find(m_virtualCamerasPath));
    Collect();
}

void CameraManager::Start() {
    // The main camera or the state manager may have been built after us.
    if (!m_targetCamera) m_targetCamera.Reset(Camera::Main());
    if (!m_cameraBrain && m_targetCamera)
        m_cameraBrain.Reset(m_targetCamera->gameObject()->GetComponent<CameraBrain>());
    // Walls never hide the car; once the player's car is out, the wreck and then the leader.
    if (Camera* c = m_targetCamera.Get())
        if (!c->gameObject()->GetComponent<CameraOcclusion>()) c->gameObject()->AddComponent<CameraOcclusion>();
    if (!gameObject()->GetComponent<MatchCameraWatch>()) gameObject()->AddComponent<MatchCameraWatch>();
}

void CameraManager::Collect() {
    m_vCams.clear();
    // Inactive cameras are collected too, since SwitchToVirtualCamera activates the one it picks.
    if (GameObject* root = m_virtualCameras.Get())
        for (VirtualCamera* v : root->GetComponentsInChildren<VirtualCamera>(true)) m_vCams.emplace_back(v);
}

VirtualCamera* CameraManager::GetVirtualCamera(const std::string& name) const {
    // Handles of destroyed cameras are skipped; if two cameras share a name, the first one is
    // returned.
    for (auto& h : m_vCams)
        if (VirtualCamera* v = h.Get())
            if (v->gameObject()->name() == name) return v;
    return nullptr;
}

void CameraManager::SwitchToVirtualCamera(const std::string& name) {
    if (m_vCams.empty()) {
        Log::Warning("No Virtual Cameras root defined");
        return;
    }
    for (auto& h : m_vCams) {
        VirtualCamera* v = h.Get();
        if (!v) continue;
        if (v->gameObject()->name() == name) {
            v->SetPriority(10);
            v->gameObject()->SetActive(true);
            m_currentVCam.Reset(v);
        } else {
            // The others lose their priority but are not deactivated.
            v->SetPriority(0);
        }
    }
}

void CameraManager::ShowState(GameState state) {
    const std::string stateId = StateName(state);
    // The loop does not stop at a match: with several links for one state, the last one decides.
    for (const StateToVCamLink& l : m_autolinkedCameras)
        if (l.StateId == stateId) SwitchToVirtualCamera(l.VirtualCamera);
}

bool CameraManager::UsesCameraBrain() const {
    CameraBrain* b = m_cameraBrain.Get();
    return b && b->enabled();
}

void CameraManager::Shake(float duration, float amplitude) {
    // An enabled brain drives the camera's pose itself, so a direct offset is used only without
    // one.
    if (UsesCameraBrain())
        StartRoutine(VirtualShake(duration, amplitude));
    else
        StartRoutine(PositionShake(duration, amplitude));
}

void CameraManager::Noise(float amplitudeGain, float frequencyGain) {
    // The gains go to every collected camera that has noise, so a shake carries on if the view
    // switches meanwhile.
    for (auto& h : m_vCams)
        if (VirtualCamera* v = h.Get())
            if (v->HasNoise()) v->SetNoiseGains(amplitudeGain, frequencyGain);
}

Routine CameraManager::VirtualShake(float duration, float amplitude) {
    Noise(1.0f, amplitude);
    co_await WaitForSeconds(duration);
    Noise(0.0f, 0.0f);
}

Routine CameraManager::PositionShake(float duration, float amplitude) {
    Handle<Camera> cam = m_targetCamera;
    if (!cam) co_return;
    glm::vec3 start = cam->transform()->localPosition();
    float elapsed = 0.0f;
    while (elapsed < duration) {
        // The camera can be destroyed between two frames, so the handle is tested again after each
        // wait.
        if (!cam) co_return;
        glm::vec3 r(EffectRng::Range(-1.0f, 1.0f), EffectRng::Range(-1.0f, 1.0f), EffectRng::Range(-1.0f, 1.0f));
        // Normalising gives the offset the length of amplitude in a random direction: r = (0, 0.5,
        // 0) with amplitude 0.2 becomes (0, 0.2, 0). A vector near zero has no direction and gives
        // no offset.
        glm::vec3 offset = glm::length(r) > 1e-6f ? glm::normalize(r) * amplitude : glm::vec3(0.0f);
        // Offsets are added to start and not to the current position, so they do not pile up from
        // frame to frame.
        cam->transform()->SetLocalPosition(start + offset);
        elapsed += Time::deltaTime;
        co_await EndOfFrame();
    }
    if (cam) cam->transform()->SetLocalPosition(start);
}
