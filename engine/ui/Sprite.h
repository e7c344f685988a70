#pragma once
// Sprites: a rectangle of a texture with an optional nine-slice border. The library makes the
// game's shapes in code (rounded panels, pills, circles, rings, glows, gradients), turns
// Font Awesome icons into sprites ("fa:trophy") and loads PNG files from content/ui/sprites.
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/ui/UITexture.h"

namespace Engine {

struct Sprite {
    std::string name;
    std::shared_ptr<UITexture> texture;
    glm::vec4 uv{0, 0, 1, 1}; // u0, v0, u1, v1 (v0 at the bottom)
    glm::vec2 size{0.0f};     // pixels
    glm::vec4 border{0.0f};   // left, bottom, right, top, pixels
    bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};
using SpritePtr = std::shared_ptr<const Sprite>;

class SpriteLibrary {
public:
    // The sprite of that name, or nullptr (with one warning per name) when there is none.
    static SpritePtr Get(const std::string& name);
    static bool Exists(const std::string& name);
    static void Clear();
    // A run that draws nothing (the match simulator) keeps no sprite pixels: off drops the
    // pixels of every sprite made so far and of each one made later (sizes, borders and uvs
    // stay, so layout is the same).
    static void SetKeepPixels(bool keep);
};

} // namespace Engine
