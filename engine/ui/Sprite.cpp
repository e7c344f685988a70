/*
 * Makes sprites on request by name and keeps them in a shared map, so later requests return the
 * same object. SpriteLibrary::Get looks in the map first and otherwise calls Build, which draws a
 * known shape, renders a font icon or reads a PNG with an optional border file. Drawn shapes go
 * through Shape, which evaluates a function at each pixel centre and stores its results as grey
 * level and alpha. Names that fail are not stored, so they are tried again on each request but
 * warned about once. The maps and the pixel flag are file-wide state without a lock, so calls must
 * not overlap between threads.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Font.h"

extern "C" {
// Declared by hand with C linkage, so these signatures have to match the stb_image implementation
// that is linked in.
unsigned char* stbi_load(const char* filename, int* x, int* y, int* comp, int req_comp);
void stbi_image_free(void* retval_from_stbi_load);
void stbi_set_flip_vertically_on_load(int flag_true_if_should_flip);
}

namespace Engine {
namespace {
std::map<std::string, SpritePtr> g_sprites;
std::set<std::string> g_warned;

// Signed distance to a rounded rectangle centred at 0 with half extents h and radius r.
float RoundedBoxDist(glm::vec2 p, glm::vec2 h, float r) {
    // abs() folds the four corners into one. The result is negative inside: with h 48 and r 36,
    // the point (48, 0) gives q (36, -12) and distance 36 - 36 = 0, exactly on the edge.
    glm::vec2 q = glm::abs(p) - h + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

std::shared_ptr<UITexture> MakeTex(int w, int h) {
    auto t = std::make_shared<UITexture>();
    t->width = w;
    t->height = h;
    t->channels = 4;
    t->pixels.assign(size_t(w) * size_t(h) * 4, 255);
    return t;
}

// White shape with coverage in alpha; fn returns coverage (0..1) and brightness for a pixel centre.
template <class F>
SpritePtr Shape(const std::string& name, int w, int h, glm::vec4 border, F fn) {
    auto t = MakeTex(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec2 c{float(x) + 0.5f, float(y) + 0.5f};
            glm::vec2 ab = fn(c); // (alpha, brightness)
            // Row 0 is the bottom of the picture, as in the uv convention, so a larger c.y is
            // higher up in the shape functions below.
            uint8_t* px = &t->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            uint8_t b = uint8_t(std::lround(std::clamp(ab.y, 0.0f, 1.0f) * 255.0f));
            px[0] = px[1] = px[2] = b;
            px[3] = uint8_t(std::lround(std::clamp(ab.x, 0.0f, 1.0f) * 255.0f));
        }
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->texture = t;
    s->size = {float(w), float(h)};
    s->border = border;
    return s;
}

// Turns a distance in pixels into a one-pixel soft edge: -0.5 gives 1, 0 gives 0.5 and 0.5 gives
// 0.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

SpritePtr RoundedRect(const std::string& name, int size, float radius) {
    glm::vec2 h(float(size) * 0.5f);
    // The border reaches two pixels past the radius so that the curve stays in the unstretched
    // corners. For "rounded" it is 38 on each side of 96, which leaves 20 pixels to stretch.
    float b = radius + 2.0f;
    return Shape(name, size, size, {b, b, b, b},
                 [&](glm::vec2 c) { return glm::vec2(Cover(RoundedBoxDist(c - h, h, radius)), 1.0f); });
}

SpritePtr Build(const std::string& name) {
    if (name == "white" || name == "square")
        return Shape(name, 8, 8, {0, 0, 0, 0}, [](glm::vec2) { return glm::vec2(1, 1); });
    if (name == "rounded") return RoundedRect(name, 96, 36.0f);
    if (name == "rounded_small") return RoundedRect(name, 48, 16.0f);
    if (name == "rounded_large") return RoundedRect(name, 160, 64.0f);
    if (name == "pill") return RoundedRect(name, 128, 63.0f);
    if (name == "rounded_outline") {
        glm::vec2 h(48.0f);
        return Shape(name, 96, 96, {38, 38, 38, 38}, [&](glm::vec2 c) {
            float d = RoundedBoxDist(c - h, h, 36.0f);
            // The second factor cuts out the inside: it is 1 down to d = -7.5 and 0 from d = -8.5,
            // leaving a band about 8 pixels thick.
            return glm::vec2(Cover(d) * Cover(-d - 8.0f), 1.0f);
        });
    }
    if (name == "panel_bevel") {
        // A rounded panel lighter at the top edge and darker at the bottom: buttons read as raised.
        glm::vec2 h(48.0f);
        return Shape(name, 96, 96, {38, 38, 38, 38}, [&](glm::vec2 c) {
            float d = RoundedBoxDist(c - h, h, 36.0f);
            // This inner box is centred 8 pixels higher and is 16 shorter, so it spans y 16 to 96
            // and shares the top edge. What it leaves uncovered at the bottom gets the darker
            // 0.72.
            float lip = RoundedBoxDist(c - h + glm::vec2(0, -8.0f), h - glm::vec2(0, 8.0f), 32.0f);
            float bright = lip < 0.0f ? 1.0f : 0.72f;
            return glm::vec2(Cover(d), bright);
        });
    }
    if (name == "circle") {
        // Radius 63 in a half width of 64 leaves a pixel of margin, so the soft edge is not cut
        // off by the texture.
        return Shape(name, 128, 128, {0, 0, 0, 0},
                     [](glm::vec2 c) { return glm::vec2(Cover(glm::length(c - glm::vec2(64.0f)) - 63.0f), 1.0f); });
    }
    if (name == "ring") {
        return Shape(name, 128, 128, {0, 0, 0, 0}, [](glm::vec2 c) {
            float d = glm::length(c - glm::vec2(64.0f));
            return glm::vec2(Cover(d - 63.0f) * Cover(53.0f - d), 1.0f);
        });
    }
    if (name == "soft_circle" || name == "glow") {
        return Shape(name, 128, 128, {0, 0, 0, 0}, [](glm::vec2 c) {
            float d = glm::length(c - glm::vec2(64.0f)) / 64.0f;
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // Squaring makes the falloff gentle at the rim: halfway out the alpha is 0.25 rather
            // than 0.5.
            return glm::vec2(a * a, 1.0f);
        });
    }
    if (name == "gradient") {
        // Bright at the top, darker at the bottom; tint it for backgrounds.
        return Shape(name, 4, 256, {0, 0, 0, 0},
                     [](glm::vec2 c) { return glm::vec2(1.0f, 0.55f + 0.45f * (c.y / 256.0f)); });
    }
    if (name == "fade_down") {
        return Shape(name, 4, 128, {0, 0, 0, 0}, [](glm::vec2 c) { return glm::vec2(c.y / 128.0f, 1.0f); });
    }
    if (name == "stripes") {
        auto s = Shape(name, 64, 64, {0, 0, 0, 0}, [](glm::vec2 c) {
            // The period of 32 divides the 64-pixel size, so the diagonal stripes continue without
            // a seam when the texture repeats.
            float v = std::fmod(c.x + c.y, 32.0f);
            return glm::vec2(1.0f, v < 16.0f ? 1.0f : 0.82f);
        });
        return s;
    }
    if (name == "vignette") {
        return Shape(name, 128, 256, {0, 0, 0, 0}, [](glm::vec2 c) {
            glm::vec2 p = (c - glm::vec2(64.0f, 128.0f)) / glm::vec2(64.0f, 128.0f);
            float d = glm::length(p);
            // Black, with alpha 0 up to d = 0.55, 0.63 at the middle of each side (d = 1) and 1 in
            // the corners (d about 1.41).
            return glm::vec2(std::clamp((d - 0.55f) * 1.4f, 0.0f, 1.0f), 0.0f);
        });
    }
    if (name.rfind("fa:", 0) == 0) {
        Font* icons = Fonts::Get("icons");
        uint32_t cp = Fonts::IconCodepoint(name.substr(3));
        if (!icons || !cp) return nullptr;
        return icons->RenderGlyphSprite(name, cp, 128);
    }
    // A picture from content/ui/sprites (PNG); "name@l,b,r,t" is not supported, borders come
    // from an optional content/ui/sprites/<name>.json {"border":[l,b,r,t]}.
    std::string res = "ui/sprites/" + name;
    if (!Resources::IsSafeName(res)) return nullptr;
    auto path = Resources::Resolve(res, {".png"});
    if (!path) return nullptr;
    int w = 0, h = 0, comp = 0;
    // Flips the rows so that row 0 is the bottom, as in the drawn shapes. This is a global
    // stb_image setting and stays on for later loads.
    stbi_set_flip_vertically_on_load(1);
    // Four channels are requested whatever the file holds, which is what the size of the copy
    // below relies on.
    unsigned char* data = stbi_load(path->c_str(), &w, &h, &comp, 4);
    if (!data) {
        Log::Error("[UI] Sprite file does not load: " + *path);
        return nullptr;
    }
    auto t = MakeTex(w, h);
    std::copy(data, data + size_t(w) * size_t(h) * 4, t->pixels.begin());
    stbi_image_free(data);
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->texture = t;
    s->size = {float(w), float(h)};
    if (auto meta = Resources::LoadJson(res)) {
        const Json& b = meta->At("border");
        // An array of any other length is ignored and the border stays zero, so the sprite is not
        // nine-sliced.
        if (b.IsArray() && b.size() == 4)
            s->border = glm::vec4(b[size_t(0)].AsFloat(), b[size_t(1)].AsFloat(), b[size_t(2)].AsFloat(),
                                  b[size_t(3)].AsFloat());
    }
    return s;
}
} // namespace

namespace {
bool g_keepPixels = true;

// Swapping with an empty vector gives the memory back, which clear() would not do.
void DropPixels(const SpritePtr& s) {
    if (!s || !s->texture) return;
    // The texture is never uploaded: its pixels can go, its size stays.
    std::vector<uint8_t>().swap(s->texture->pixels);
    s->texture->fill = nullptr;
}
} // namespace

SpritePtr SpriteLibrary::Get(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = g_sprites.find(name);
    if (it != g_sprites.end()) return it->second;
    SpritePtr s = Build(name);
    if (!s && g_warned.insert(name).second) Log::Warning("[UI] Unknown sprite : " + name);
    if (s) {
        // A sprite's pixels never change: the renderer's copy is enough once uploaded.
        if (s->texture) s->texture->keepPixels = false;
        if (!g_keepPixels) DropPixels(s);
        g_sprites[name] = s;
    }
    return s;
}

// Turning this back on affects only sprites built afterwards; those already in the map stay
// without pixels until Clear() lets them be built again.
void SpriteLibrary::SetKeepPixels(bool keep) {
    g_keepPixels = keep;
    if (!keep)
        for (auto& [name, s] : g_sprites) DropPixels(s);
}

// Not a bare lookup: it builds and stores a sprite that is not there yet, and logs the warning for
// an unknown name.
bool SpriteLibrary::Exists(const std::string& name) { return Get(name) != nullptr; }

// Sprites still held elsewhere live on through their shared pointers, but the next Get() of the
// same name builds a separate object.
void SpriteLibrary::Clear() {
    g_sprites.clear();
    g_warned.clear();
}

} // namespace Engine
