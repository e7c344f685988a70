#pragma once
// Fonts through FreeType. Layout works in em units (multiply by the font size in canvas
// units), so text measures the same headless and at every screen size; glyphs are drawn
// from an atlas rasterised at the on-screen pixel size for crisp edges.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Sprite.h"
#include "engine/ui/UITexture.h"

namespace Engine {

struct GlyphMetrics {
    bool valid = false;
    float advance = 0.0f;   // em
    glm::vec4 bounds{0.0f}; // xmin, ymin, xmax, ymax, em, from the pen on the baseline
};

struct GlyphBitmap {
    bool valid = false;
    glm::vec4 uv{0.0f};     // in the atlas, v0 at the bottom
    glm::vec2 offset{0.0f}; // pixels: bitmap bottom-left from the pen on the baseline
    glm::vec2 size{0.0f};   // pixels
    unsigned atlasVersion = 0;
};

class Font {
public:
    ~Font();
    // nullptr (and an error line) when the file cannot be read as a font.
    static std::unique_ptr<Font> Load(const std::string& name, const std::string& path);

    const std::string& name() const { return m_name; }
    float ascender() const { return m_ascender; }     // em, above the baseline
    float descender() const { return m_descender; }   // em, negative
    float lineHeight() const { return m_lineHeight; } // em
    bool HasGlyph(uint32_t codepoint);
    const GlyphMetrics& Metrics(uint32_t codepoint);
    float Kerning(uint32_t left, uint32_t right); // em
    // The glyph rasterised at pixelSize pixels per em, in the atlas.
    const GlyphBitmap& Bitmap(uint32_t codepoint, int pixelSize);
    const std::shared_ptr<UITexture>& atlas() const { return m_atlas; }
    // Atlases replaced by a larger or fresh one, kept while quads of the frame being drawn
    // may still point at them; the UI renderer lets them go once the frame is drawn.
    void ReleaseRetiredAtlases() { m_retired.clear(); }
    size_t retiredAtlases() const { return m_retired.size(); }
    // One glyph as a stand-alone RGBA sprite (icons for images).
    SpritePtr RenderGlyphSprite(const std::string& spriteName, uint32_t codepoint, int pixelSize);

private:
    Font() = default;
    bool Pack(int w, int h, int& x, int& y);
    void ResetAtlas(int size);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_name;
    float m_ascender = 0.8f, m_descender = -0.2f, m_lineHeight = 1.2f, m_unitsPerEm = 1000.0f;
    std::unordered_map<uint32_t, GlyphMetrics> m_metrics;
    std::map<std::pair<uint32_t, int>, GlyphBitmap> m_bitmaps;
    std::map<std::pair<uint32_t, uint32_t>, float> m_kerning;
    std::shared_ptr<UITexture> m_atlas;
    std::vector<std::shared_ptr<UITexture>> m_retired;
    int m_penX = 1, m_penY = 1, m_rowH = 0;
};

// The game's fonts by role: "display" (bold headings and buttons), "title", "plain",
// "plain_bold" and "icons" (Font Awesome), from content/ui/fonts.json.
class Fonts {
public:
    static Font* Get(const std::string& role);
    // Font Awesome code point of an icon name ("trophy"), 0 when unknown.
    static uint32_t IconCodepoint(const std::string& name);
    // Every font's replaced atlases go (called once a frame's quads are drawn).
    static void ReleaseRetiredAtlases();
    static void Clear();
};

// UTF-8 helpers.
uint32_t DecodeUtf8(const std::string& s, size_t& i);
void AppendUtf8(std::string& out, uint32_t cp);
// Removes the last code point.
void PopUtf8(std::string& s);
size_t Utf8Length(const std::string& s);

} // namespace Engine
