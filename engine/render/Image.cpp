/*
 * Produces RGBA pixels, one byte per channel, either by decoding PNG and JPEG files or by
 * computing a pattern pixel by pixel. A name with the builtin/ prefix and a listed pattern goes to
 * the generator; other names must pass the name check and resolve under textures/ before they
 * reach the decoder. Both routes fill the same tightly packed rows, which the PNG writer relies
 * on. Load failures are logged and returned as an empty optional.
 */
#include "engine/render/Image.h"

#include <cmath>

#include <glm/vec4.hpp>

// The one translation unit holding the stb image implementations.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace Engine {

namespace {
// Each entry needs a matching branch in BuiltinPixel; a name listed here without one would load as
// a fully transparent image.
const char* const c_Builtins[] = {"checker", "stripes", "star",   "flame", "bolt",    "dots",
                                  "number",  "hazard",  "arrows", "kerb",  "windows", "water"};

// Eases from 0 at e0 to 1 at e1, and is used below to soften pattern edges. The edges must differ,
// or the division is by zero. Smooth(0.1, 0.13, 0.115) has t = 0.5 and returns 0.5.
float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Signed distance to a five-pointed star centred at the origin (radius ~0.8).
float StarDist(float x, float y) {
    // The arguments are swapped so that angle 0 points straight up, which puts a tip at the top.
    float a = std::atan2(x, y);
    float r = std::sqrt(x * x + y * y);
    float seg = 6.2831853f / 5.0f;
    // atan2 gives negative angles on the left half, so seg is added before the second fmod: a =
    // -0.3 becomes about 0.957, and k about 0.76.
    float k = std::fmod(std::fmod(a, seg) + seg, seg) / seg; // 0..1 inside a point
    float edge = 0.38f + 0.47f * std::abs(1.0f - 2.0f * k);  // tips at k 0 and 1, notches at 0.5
    // Negative inside the outline, whose radius runs from 0.85 at a tip to 0.38 at a notch.
    return r - edge;
}
} // namespace

bool Image::IsBuiltin(const std::string& name) {
    // rfind from position 0 tests only the prefix, whose 8 characters are then cut off here and in
    // Load.
    if (name.rfind("builtin/", 0) != 0) return false;
    std::string p = name.substr(8);
    for (const char* b : c_Builtins)
        if (p == b) return true;
    return false;
}

bool Image::Exists(const std::string& name) {
    if (IsBuiltin(name)) return true;
    if (!Resources::IsSafeName(name)) return false;
    return Resources::Exists("textures/" + name, {".png", ".jpg"});
}

std::optional<Image> Image::LoadFile(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand every file to RGBA; n receives the file's own channel count and
    // is not used.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::Error("[Image] Cannot read " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return std::nullopt;
    }
    Image img;
    img.width = w;
    img.height = h;
    // Widening to size_t before multiplying keeps a large image from overflowing int. The pixels
    // are copied, so stb's buffer can be freed straight after.
    img.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return img;
}

std::optional<Image> Image::Load(const std::string& name) {
    if (IsBuiltin(name)) return Builtin(name.substr(8));
    if (!Resources::IsSafeName(name)) {
        Log::Error("[Image] Not a valid texture name: " + name);
        return std::nullopt;
    }
    auto path = Resources::Resolve("textures/" + name, {".png", ".jpg"});
    if (!path) {
        Log::Error("[Image] Texture not found: " + name);
        return std::nullopt;
    }
    return LoadFile(*path);
}

namespace {
// A facade: 8 x 8 windows, some lit, on a darker wall (tinted by the colour).
glm::vec4 WindowsPixel(float u, float v) {
    int wx = static_cast<int>(u * 8.0f), wy = static_cast<int>(v * 8.0f);
    float fx = std::fmod(u * 8.0f, 1.0f), fy = std::fmod(v * 8.0f, 1.0f);
    bool pane = fx > 0.2f && fx < 0.8f && fy > 0.25f && fy < 0.8f;
    // A fixed hash of the window's cell, so the same windows are lit every time: cell (1, 1) gives
    // 20 % 5 = 0 and is lit, cell (1, 0) gives 2 and is dark.
    bool lit = ((wx * 7 + wy * 13) % 5) < 2;
    if (!pane) return {0.55f, 0.55f, 0.55f, 1.0f};
    return {lit ? 1.0f : 0.18f, lit ? 0.9f : 0.22f, lit ? 0.6f : 0.3f, 1.0f};
}

// The colour of one pixel of a built-in pattern: (u, v) in [0, 1] down the image, (cx, cy)
// the same point in [-1, 1] with y up; x, y and size in pixels.
glm::vec4 BuiltinPixel(const std::string& pattern, int x, int y, int size, float u, float v, float cx, float cy) {
    // Starts as transparent white. Patterns that set only alpha stay white, and an unknown pattern
    // returns this unchanged.
    float r = 1, g = 1, b = 1, a = 0;
    if (pattern == "checker") {
        // Integer arithmetic picks one of 8 cells per axis: with size 64, x = 9 gives 72 / 64 = 1.
        bool on = ((x * 8 / size) + (y * 8 / size)) % 2 == 0;
        r = g = b = on ? 1.0f : 0.1f;
        a = 1;
    } else if (pattern == "stripes") {
        // Two racing stripes along the length.
        float d = std::abs(std::abs(cx) - 0.22f);
        // Solid where |cx| lies between 0.12 and 0.32, fading out over a further 0.03 on both
        // sides.
        a = 1.0f - Smooth(0.1f, 0.13f, d);
    } else if (pattern == "star") {
        a = 1.0f - Smooth(-0.02f, 0.02f, StarDist(cx, cy));
        r = 1.0f;
        g = 0.85f;
        b = 0.2f;
    } else if (pattern == "flame") {
        float h = 0.85f - (cy + 1) * 0.4f + 0.12f * std::sin(cx * 9.0f + cy * 3.0f);
        // Half-width of the flame, tapering from 0.5 at the bottom through 0.25 at mid-height. The
        // cut-off at w + 0.15 lies beyond the end of the fade at w + 0.12, so it leaves no hard
        // side edge.
        float w = 0.5f * (1.0f - (cy + 1) * 0.5f);
        a = (cy < 0.7f && std::abs(cx) < w + 0.15f && h > 0.0f) ? 1.0f - Smooth(w, w + 0.12f, std::abs(cx)) : 0.0f;
        r = 1.0f;
        // Green falls from 0.85 at the bottom to 0.35 at mid-height and above, turning yellow into
        // orange.
        g = 0.35f + 0.5f * std::clamp(-cy, 0.0f, 1.0f);
        b = 0.1f;
    } else if (pattern == "bolt") {
        // A zig-zag lightning bolt.
        float lx = cx - 0.35f * std::sin(cy * 3.2f);
        // The cy term narrows the bolt towards the top: the solid half-width is 0.08 at cy = 0.8
        // and 0.16 at cy = -0.8.
        a = 1.0f - Smooth(0.12f, 0.16f, std::abs(lx) + 0.05f * cy);
        if (std::abs(cy) > 0.85f) a = 0;
        r = 1.0f;
        g = 0.95f;
        b = 0.3f;
    } else if (pattern == "dots") {
        float fx = std::fmod(u * 5, 1.0f) - 0.5f, fy = std::fmod(v * 5, 1.0f) - 0.5f;
        // The fade ends at 0.3 of a cell, short of the 0.5 border, so neighbouring dots never
        // touch.
        a = 1.0f - Smooth(0.25f, 0.3f, std::sqrt(fx * fx + fy * fy));
    } else if (pattern == "hazard") {
        // Diagonal yellow and black bands, four per tile: the edge that kills.
        bool on = std::fmod((u + v) * 4.0f, 1.0f) < 0.5f;
        r = on ? 1.0f : 0.08f;
        g = on ? 0.78f : 0.08f;
        b = on ? 0.05f : 0.08f;
        a = 1;
    } else if (pattern == "arrows") {
        // Three chevrons pointing along +v on a dark pad; scrolled by the booster.
        float fy = std::fmod(v * 3.0f, 1.0f);
        float d = std::abs(fy - 0.35f - 0.45f * std::abs(cx));
        // The second factor ends the arms before the side edges. Up to there the line and its fade
        // stay within one cell, so the fmod wrap does not cut them.
        float on = (1.0f - Smooth(0.1f, 0.14f, d)) * (1.0f - Smooth(0.8f, 0.86f, std::abs(cx)));
        r = 0.1f + 0.9f * on;
        g = 0.35f + 0.65f * on;
        b = 0.45f + 0.55f * on;
        a = 1;
    } else if (pattern == "kerb") {
        // Red and white blocks along v.
        bool on = static_cast<int>(v * 4.0f) % 2 == 0;
        r = 1.0f;
        g = b = on ? 0.12f : 1.0f;
        a = 1;
    } else if (pattern == "windows") {
        return WindowsPixel(u, v);
    } else if (pattern == "water") {
        // Soft ripples around white.
        float w = std::sin(u * 6.2831853f * 3.0f + std::sin(v * 6.2831853f * 2.0f) * 1.5f) *
                  std::sin(v * 6.2831853f * 4.0f + std::sin(u * 6.2831853f) * 1.2f);
        // w lies in [-1, 1], which keeps the brightness between 0.8 and 1.
        r = g = b = 0.9f + 0.1f * w;
        a = 1;
    } else if (pattern == "number") {
        // A white roundel, the classic race-number plate.
        float d = std::sqrt(cx * cx + cy * cy);
        a = 1.0f - Smooth(0.7f, 0.74f, d);
        // A dark ring just inside the rim.
        if (d < 0.7f && d > 0.6f) r = g = b = 0.1f;
    }
    return {r, g, b, a};
}
} // namespace

Image Image::Builtin(const std::string& pattern, int size) {
    Image img;
    img.width = img.height = size;
    img.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    const float fs = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres: with size 4, u runs from 0.125 to 0.875. It never reaches
            // 1, so the cell indices in WindowsPixel stay within 0 to 7.
            float u = (static_cast<float>(x) + 0.5f) / fs, v = (static_cast<float>(y) + 0.5f) / fs;
            float cx = u * 2 - 1, cy = 1 - v * 2;
            const glm::vec4 c = BuiltinPixel(pattern, x, y, size, u, v, cx, cy);
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            // Clamped first because converting an out-of-range float to uint8_t is undefined. The
            // cast truncates, so 0.1 is stored as 25.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255);
            p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255);
        }
    return img;
}

bool Image::WritePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    // The last argument is the row stride in bytes, with no padding between rows.
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

} // namespace Engine
