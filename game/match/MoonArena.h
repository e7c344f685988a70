#pragma once
// The low-gravity arena: the world's gravity is scaled for the match and put back when the
// level is torn down. The gravity before the first match is kept process-wide, so a retry, a
// second match or a match torn down mid-way never compounds the factor.
#include <optional>

#include <glm/glm.hpp>

#include "game/match/Arena.h"

class MoonArena : public Engine::ComponentT<MoonArena, Arena> {
public:
    static constexpr const char* c_TypeName = "MoonArena";

    float m_gravityFactor = 0.5f;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void StartGame() override;
    void StopGame() override;
    void OnDestroy() override;
    bool GravityModified() const { return m_gravityModified; }

private:
    glm::vec3 m_originalGravity{0.0f};
    bool m_gravityModified = false;
};
