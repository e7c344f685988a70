/*
 * Turns code points into em metrics for layout and atlas bitmaps for drawing, and keeps the loaded
 * fonts in a registry by role. Fonts::Get opens a role's font on first use and owns it. Metrics
 * and Kerning read unscaled font units and need no pixel size, while Bitmap rasterises at a given
 * size, finds room through Pack and queues the pixels as an atlas patch. A full or lost atlas goes
 * through ResetAtlas, which drops the cached bitmaps but leaves metrics and kerning alone. Nothing
 * here locks, so calls must not overlap between threads.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace Engine {

namespace {
FT_Library g_ft = nullptr;
std::map<std::string, std::unique_ptr<Font>> g_fonts;
// A role is marked before its search starts, so missing files are not looked for again until
// Clear.
std::map<std::string, bool> g_fontTried;
std::unordered_map<std::string, uint32_t> g_icons;
bool g_iconsLoaded = false;
constexpr int c_AtlasStart = 512;
constexpr int c_AtlasMax = 2048;

// Starts FreeType on the first font load. A failed start leaves g_ft null, so the next load tries
// again.
FT_Library Library() {
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) {
        Log::Error("[UI] FreeType could not start");
        g_ft = nullptr;
    }
    return g_ft;
}
} // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    // Size Bitmap last set on the face. 0 means unknown and forces FT_Set_Pixel_Sizes on the next
    // rasterisation, as Bitmap never asks for less than 4.
    int currentPx = 0;
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& name, const std::string& path) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    std::unique_ptr<Font> f(new Font());
    f->m_impl = std::make_unique<Impl>();
    f->m_name = name;
    if (FT_New_Face(lib, path.c_str(), 0, &f->m_impl->face) != 0) {
        f->m_impl->face = nullptr;
        return nullptr;
    }
    FT_Face face = f->m_impl->face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // Dividing by this turns font units into em: with 2048 units, an ascender of 1900 becomes
    // about 0.93. The 1000 fallback keeps the divisions below away from zero.
    f->m_unitsPerEm = face->units_per_EM > 0 ? float(face->units_per_EM) : 1000.0f;
    f->m_ascender = float(face->ascender) / f->m_unitsPerEm;
    f->m_descender = float(face->descender) / f->m_unitsPerEm;
    f->m_lineHeight = float(face->height) / f->m_unitsPerEm;
    // The descender is negative, so subtracting it adds its depth: 0.8 - (-0.2) = 1.0 em.
    if (f->m_lineHeight <= 0.0f) f->m_lineHeight = f->m_ascender - f->m_descender;
    f->ResetAtlas(c_AtlasStart);
    return f;
}

void Font::ResetAtlas(int size) {
    // Numbering carries on from the old atlas, so the new texture does not repeat a version
    // already seen.
    unsigned version = m_atlas ? m_atlas->version + 1 : 1;
    // Quads built this frame may still point at the old pixels: keep them alive until the
    // frame is drawn (ReleaseRetiredAtlases).
    if (m_atlas) m_retired.push_back(m_atlas);
    m_atlas = std::make_shared<UITexture>();
    m_atlas->width = m_atlas->height = size;
    m_atlas->channels = 1;
    // The atlas's image lives in the renderer: each glyph goes there as a patch.
    m_atlas->patched = true;
    m_atlas->version = version;
    // The cached uv rectangles belong to the old atlas. References handed out by Bitmap die here
    // too, so none may be held across a later Bitmap call.
    m_bitmaps.clear();
    m_penX = m_penY = 1;
    m_rowH = 0;
}

// FreeType answers index 0 for a code point the font lacks.
bool Font::HasGlyph(uint32_t cp) { return m_impl->face && FT_Get_Char_Index(m_impl->face, cp) != 0; }

// Loads the glyph unscaled, so the result does not depend on the pixel size set on the face. A
// missing glyph is cached as well, with valid false and zero advance. Entries are not erased while
// the font lives, so the returned reference stays good as long as the font does.
const GlyphMetrics& Font::Metrics(uint32_t cp) {
    auto it = m_metrics.find(cp);
    if (it != m_metrics.end()) return it->second;
    GlyphMetrics m;
    FT_Face face = m_impl->face;
    FT_UInt idx = FT_Get_Char_Index(face, cp);
    if (idx && FT_Load_Glyph(face, idx, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        const FT_Glyph_Metrics& gm = face->glyph->metrics;
        m.valid = true;
        m.advance = float(face->glyph->advance.x) / m_unitsPerEm;
        float x0 = float(gm.horiBearingX) / m_unitsPerEm;
        float y1 = float(gm.horiBearingY) / m_unitsPerEm;
        // horiBearingY is the top edge above the baseline, so the bottom is top minus height: a
        // top of 0.5 em and a height of 0.7 em give ymin -0.2.
        m.bounds = {x0, y1 - float(gm.height) / m_unitsPerEm, x0 + float(gm.width) / m_unitsPerEm, y1};
    }
    return m_metrics.emplace(cp, m).first->second;
}

float Font::Kerning(uint32_t a, uint32_t b) {
    FT_Face face = m_impl->face;
    if (!FT_HAS_KERNING(face)) return 0.0f;
    // The pair is ordered: "AV" and "VA" are separate entries.
    auto key = std::make_pair(a, b);
    auto it = m_kerning.find(key);
    if (it != m_kerning.end()) return it->second;
    FT_Vector k{0, 0};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_UNSCALED, &k);
    float v = float(k.x) / m_unitsPerEm;
    m_kerning[key] = v;
    return v;
}

// Fills the atlas in rows from y = 1, leaving a one-pixel gap so neighbouring glyphs do not bleed
// into each other when sampled. After a 20x30 and a 15x34 glyph the pen is at x = 38 and the row
// height is 34, so the next row starts at y = 1 + 34 + 1 = 36. False means too little height is
// left; x and y are then untouched, though the pen may already have moved to a new row.
bool Font::Pack(int w, int h, int& x, int& y) {
    const int size = m_atlas->width;
    if (m_penX + w + 1 > size) {
        m_penX = 1;
        m_penY += m_rowH + 1;
        m_rowH = 0;
    }
    if (m_penY + h + 1 > size) return false;
    x = m_penX;
    y = m_penY;
    m_penX += w + 1;
    m_rowH = std::max(m_rowH, h);
    return true;
}

const GlyphBitmap& Font::Bitmap(uint32_t cp, int px) {
    // The renderer lost the atlas's image (it was shut down): rasterise every glyph again.
    if (m_atlas->lost) ResetAtlas(m_atlas->width);
    // Clamped before the key is built, so sizes 2 and 4 share one cached bitmap.
    px = std::clamp(px, 4, 400);
    auto key = std::make_pair(cp, px);
    auto it = m_bitmaps.find(key);
    if (it != m_bitmaps.end()) return it->second;
    GlyphBitmap g;
    FT_Face face = m_impl->face;
    FT_UInt idx = FT_Get_Char_Index(face, cp);
    if (m_impl->currentPx != px) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
        m_impl->currentPx = px;
    }
    if (idx && FT_Load_Glyph(face, idx, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        int w = int(bm.width), h = int(bm.rows);
        g.valid = true;
        g.size = {float(w), float(h)};
        // bitmap_top is the top row above the baseline; taking off the height gives the bottom
        // edge. A "g" with top 14 and 18 rows gets -4.
        g.offset = {float(face->glyph->bitmap_left), float(face->glyph->bitmap_top - h)};
        // A blank glyph such as a space stays valid but takes no atlas room.
        if (w > 0 && h > 0) {
            int x = 0, y = 0;
            if (!Pack(w, h, x, y)) {
                // A glyph that does not fit even an empty atlas of the largest size is skipped.
                bool empty = m_penX == 1 && m_penY == 1 && m_rowH == 0;
                if (empty && m_atlas->width >= c_AtlasMax) return m_bitmaps.emplace(key, GlyphBitmap{}).first->second;
                // Full: grow once, then start over (text rebuilds its quads every frame).
                ResetAtlas(std::min(c_AtlasMax, m_atlas->width * 2));
                m_impl->currentPx = 0;
                return Bitmap(cp, px);
            }
            const int aw = m_atlas->width;
            // Atlas rows run bottom-up (v0 at the bottom); FreeType rows run top-down.
            UITexture::Patch patch{x, y, w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
            // Source rows are pitch bytes apart, which can be more than w. With h = 3, source row
            // 0 lands in patch row 2.
            for (int r = 0; r < h; ++r) {
                const unsigned char* src = bm.buffer + r * bm.pitch;
                std::copy(src, src + w, &patch.pixels[size_t(h - 1 - r) * size_t(w)]);
            }
            m_atlas->patches.push_back(std::move(patch));
            m_atlas->version++;
            const float faw = float(aw);
            g.uv = {float(x) / faw, float(y) / faw, float(x + w) / faw, float(y + h) / faw};
        }
    }
    // Read after the increment above, so it names the version that includes this glyph's own
    // patch.
    g.atlasVersion = m_atlas->version;
    return m_bitmaps.emplace(key, g).first->second;
}

SpritePtr Font::RenderGlyphSprite(const std::string& spriteName, uint32_t cp, int px) {
    FT_Face face = m_impl->face;
    FT_UInt idx = FT_Get_Char_Index(face, cp);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    // The size was changed behind Bitmap's back, so its remembered size no longer holds.
    m_impl->currentPx = 0;
    if (!idx || FT_Load_Glyph(face, idx, FT_LOAD_RENDER) != 0) return nullptr;
    const FT_Bitmap& bm = face->glyph->bitmap;
    int w = int(bm.width), h = int(bm.rows);
    if (w <= 0 || h <= 0) return nullptr;
    // Square canvas with the glyph centred, so icons of different widths line up.
    int side = std::max(w, h) + 4;
    auto t = std::make_shared<UITexture>();
    t->width = t->height = side;
    t->channels = 4;
    // Until it is first drawn the sprite keeps only the glyph's coverage (a quarter of its
    // RGBA image); many icons of hidden screens are never drawn.
    const int ox = (side - w) / 2, oy = (side - h) / 2;
    // Copied out because the face has one glyph slot, and the next load overwrites its bitmap.
    auto coverage = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h));
    for (int r = 0; r < h; ++r)
        std::copy(bm.buffer + r * bm.pitch, bm.buffer + r * bm.pitch + w, coverage->data() + size_t(r) * size_t(w));
    t->fill = [coverage, w, h, ox, oy, side](std::vector<uint8_t>& px) {
        // White everywhere with zero alpha, then coverage goes into alpha alone. The glyph takes
        // its colour from tinting, and filtered edges do not darken.
        px.assign(size_t(side) * size_t(side) * 4, 255);
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                px[(size_t(oy + h - 1 - r) * size_t(side) + size_t(ox + c)) * 4 + 3] =
                    (*coverage)[size_t(r) * size_t(w) + size_t(c)];
    };
    auto s = std::make_shared<Sprite>();
    s->name = spriteName;
    s->texture = t;
    s->size = {float(side), float(side)};
    return s;
}

// ---------------------------------------------------------------- registry

Font* Fonts::Get(const std::string& role) {
    auto it = g_fonts.find(role);
    if (it != g_fonts.end()) return it->second.get();
    if (g_fontTried[role]) return nullptr;
    g_fontTried[role] = true;
    std::vector<std::string> paths;
    if (auto cfg = Resources::LoadJson("ui/fonts")) {
        const Json& list = cfg->At("fonts").At(role);
        for (size_t i = 0; i < list.size(); ++i) paths.push_back(list[i].AsString(""));
    }
    for (auto& p : paths) {
        if (p.empty() || !std::filesystem::exists(p)) continue;
        if (auto f = Font::Load(role, p)) {
            Font* raw = f.get();
            g_fonts[role] = std::move(f);
            return raw;
        }
    }
    if (role != "plain") {
        Log::Error("[UI] Font '" + role + "' not found (install the font packages); using the plain font");
        // The recursion ends there, as "plain" itself does not enter this branch. Icons get no
        // substitute, so callers must handle nullptr.
        Font* fallback = role == "icons" ? nullptr : Get("plain");
        return fallback;
    }
    Log::Error("[UI] No plain font found (install fonts-dejavu-core): text is not drawn");
    return nullptr;
}

uint32_t Fonts::IconCodepoint(const std::string& name) {
    if (!g_iconsLoaded) {
        // Set before loading, so a missing file is tried once rather than on each lookup.
        g_iconsLoaded = true;
        if (auto cfg = Resources::LoadJson("ui/icons")) {
            const Json& icons = cfg->At("icons");
            // Values are hexadecimal text: "f091" becomes 0xF091. Text that does not parse gives
            // 0, the same as an unknown name.
            for (auto& [k, v] : icons.members())
                g_icons[k] = uint32_t(std::strtoul(v.AsString("0").c_str(), nullptr, 16));
        }
    }
    auto it = g_icons.find(name);
    return it == g_icons.end() ? 0 : it->second;
}

void Fonts::ReleaseRetiredAtlases() {
    for (auto& [role, f] : g_fonts) f->ReleaseRetiredAtlases();
}

// Destroys the fonts and forgets failed searches, so the next Get or IconCodepoint reads its file
// again. The FreeType library stays up.
void Fonts::Clear() {
    g_fonts.clear();
    g_fontTried.clear();
    g_icons.clear();
    g_iconsLoaded = false;
}

// ---------------------------------------------------------------- UTF-8

uint32_t DecodeUtf8(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
    if (extra == 0) return 0xFFFD;
    // The mask keeps the lead byte's payload. For E2 82 AC, extra is 2 and the mask 0x0F: 2, then
    // 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // i stays on the byte that broke the sequence, so the next call decodes it afresh.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void PopUtf8(std::string& s) {
    if (s.empty()) return;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte: for 61 C3 A9 it stops at
    // index 1 and leaves "a".
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

// Counts the bytes that start a code point, so 61 C3 A9 gives 2.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace Engine
