#pragma once
// The fly-over of an arena: an animated camera path whose pose is copied onto a target (the
// intro virtual camera) while its clip plays. Its own Camera, if any, never renders.
//   { "type": "CameraIntro" }  next to an "Animation" component holding the path clip.
#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

class CameraIntro : public Engine::ComponentT<CameraIntro> {
public:
    static constexpr const char* c_TypeName = "CameraIntro";
    void Awake() override;
    void Start() override;
    void Update() override;

    // Restarts the path on target; returns the clip's length in seconds (0 without a clip).
    float Play(Engine::Transform* target);
    bool IsPlaying() const { return m_playing; }

    // Raised once when a path started by Play has run to its end (or lost its target): the
    // countdown of the match starts from here.
    Engine::Event<> OnIntroFinished;

private:
    Engine::Handle<Engine::GameObject> m_target;
    Engine::Handle<Engine::Animation> m_anim;
    bool m_playing = false;
};
