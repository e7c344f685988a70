/*
 * Plays a camera path and copies its pose onto a target every frame until the clip stops. Play
 * starts a run, Update carries it and m_playing keeps Update idle otherwise.
 */
#include "game/camera/CameraIntro.h"

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

REGISTER_COMPONENT(CameraIntro)

using namespace Engine;

void CameraIntro::Awake() { m_anim.Reset(gameObject()->GetComponent<Animation>()); }

void CameraIntro::Start() {
    if (Camera* c = gameObject()->GetComponent<Camera>()) c->SetEnabled(false);
}

float CameraIntro::Play(Transform* target) {
    m_target.Reset(target ? target->gameObject() : nullptr);
    if (!m_anim) m_anim.Reset(gameObject()->GetComponent<Animation>());
    Animation* a = m_anim.Get();
    if (!a) return 0.0f;
    a->speed = 1.0f;
    // No OnIntroFinished follows a failed start; the returned 0 is the caller's only sign.
    if (!a->Play()) return 0.0f;
    m_playing = true;
    Update(); // the target is on the path from the first frame
    const AnimationClip* c = a->CurrentClip();
    return c ? c->length : 0.0f;
}

void CameraIntro::Update() {
    if (!m_playing) return;
    Animation* a = m_anim.Get();
    GameObject* t = m_target.Get();
    if (!a || !t) {
        m_playing = false;
        OnIntroFinished.Invoke();
        return;
    }
    t->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    if (!a->isPlaying()) {
        // Cleared before the event, so a listener may call Play again.
        m_playing = false;
        OnIntroFinished.Invoke();
    }
}
