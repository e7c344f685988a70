#pragma once
// The paint colours a player can choose for the car (one colour for all cars).
#include <vector>

#include <glm/vec4.hpp>

class ColorPalette {
public:
    std::vector<glm::vec4> Colors; // RGBA, 0..1
};
