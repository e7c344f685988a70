#pragma once
// CPU-side pixels of a UI texture (a sprite sheet, a generated shape, a font atlas). The
// renderer uploads them when the version changes; headless runs never do.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

struct UITexture {
    UITexture() = default;
    UITexture(const UITexture&) = delete;
    UITexture& operator=(const UITexture&) = delete;
    // Gives the renderer's texture back (when the renderer that made it still runs).
    ~UITexture();

    int width = 0, height = 0;
    int channels = 4; // 4: RGBA, 1: coverage (fonts)
    std::vector<uint8_t> pixels;
    unsigned version = 1;
    bool linear = true; // bilinear filtering
    // False for pixels that never change (the library's sprites): they go once uploaded.
    bool keepPixels = true;
    // Makes `pixels` when they are first needed (set by textures that keep a smaller form
    // until drawn); dropped once run.
    std::function<void(std::vector<uint8_t>&)> fill;
    // The pixels, made now from `fill` if they are not yet.
    const std::vector<uint8_t>& Pixels() {
        if (fill) {
            fill(pixels);
            fill = nullptr;
        }
        return pixels;
    }

    // A texture written in pieces (a font atlas): `pixels` stays empty, the texture starts
    // cleared, and each patch is copied into it at the next upload and then dropped, so the
    // whole image lives only in the renderer.
    struct Patch {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<uint8_t> pixels; // rows bottom-up, `channels` bytes a pixel
    };
    bool patched = false;
    std::vector<Patch> patches;
    // Set by the renderer when a patched texture's image was lost (its renderer went away):
    // the owner writes every piece again.
    bool lost = false;

    // Renderer's handle, opaque here.
    unsigned glId = 0;
    unsigned glGeneration = 0;
    unsigned uploadedVersion = 0;

    // Set by the UI renderer while it runs: deletes a texture handle of the current
    // generation (a new generation starts whenever the renderer shuts down).
    static inline void (*s_release)(unsigned glId) = nullptr;
    static inline unsigned s_generation = 1;
};

inline UITexture::~UITexture() {
    if (glId && s_release && glGeneration == s_generation) s_release(glId);
}

} // namespace Engine
