#pragma once
// Keeps the watched car in sight: walls between the rendering camera and what the live
// virtual camera looks at fade to see-through, and come back once they are out of the way.
// The camera manager puts one on the rendering camera. Headless runs (nothing drawn) skip it.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/MeshRenderer.h"

class CameraOcclusion : public Engine::ComponentT<CameraOcclusion> {
public:
    static constexpr const char* c_TypeName = "CameraOcclusion";
    static constexpr float c_FadedAlpha = 0.28f;
    static constexpr float c_FadeSeconds = 0.15f;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    // Fades the walls between from and to now (dt: seconds since the last call; 0 snaps).
    void Apply(const glm::vec3& from, const glm::vec3& to, float dt);
    // Walls now see-through (tests).
    size_t FadedCount() const;

private:
    struct Faded {
        Engine::Handle<Engine::MeshRenderer> renderer;
        Engine::PropertyBlock original; // the block it had before (empty: none)
        bool hadBlock = false;
        glm::vec4 color{1.0f};
        float alpha = 1.0f;
        bool hit = false;
    };
    void SetAlpha(Faded& f);
    void Restore(Faded& f);
    std::vector<Faded> m_faded;
    int m_wallMask = 0;
};
