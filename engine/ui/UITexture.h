#pragma once
// CPU-side pixels of a UI texture (a sprite sheet, a generated shape, a font atlas). The
// renderer uploads them when the version changes; headless runs never do.
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

struct UITexture {
    int width = 0, height = 0;
    int channels = 4; // 4: RGBA, 1: coverage (fonts)
    std::vector<uint8_t> pixels;
    unsigned version = 1;
    bool linear = true; // bilinear filtering
    // False for pixels that never change (the library's sprites): they go once uploaded.
    bool keepPixels = true;
    // Renderer's handle, opaque here.
    unsigned glId = 0;
    unsigned uploadedVersion = 0;
};

} // namespace Engine
