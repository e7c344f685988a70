/*
 * Draws all canvases with one shader and streamed quads. Render turns each canvas into a list of
 * ops; graphics fill a Batch with world-space vertices, which goes to GL when texture or shader
 * flags change, or before stencil or colour-mask state does. Masks and cutouts are counted in the
 * stencil buffer: content is drawn where the value equals the current depth. The GL objects live
 * in one shared state, made by Init on the first Render with a usable size and dropped by
 * Shutdown, so these calls need the GL context to be current.
 */
#include "engine/ui/UIRenderer.h"

#include "engine/platform/GLApi.h"

#include <algorithm>

#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/GLShader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UIDrawList.h"

// C linkage carries no parameter types, so the linker would not notice if this declaration stopped
// matching the library's function.
extern "C" int stbi_write_png(char const* filename, int w, int h, int comp, const void* data, int stride_in_bytes);

namespace Engine {

namespace {
// Maps pixels to clip space with the origin at the lower left: on a 1920 wide screen x = 0 gives
// -1, 960 gives 0 and 1920 gives 1.
const char* c_Vertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// A one-channel texture supplies only coverage: its red value becomes alpha and the colour comes
// from the vertices. Grey replaces the colour by its luminance times 0.85, so white becomes 0.85.
// A discarded fragment also skips the stencil update, which is how transparent texels stay out of
// a mask.
const char* c_Fragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_alphaTex;
uniform int u_grey;
uniform int u_stencilWrite;
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    if (u_alphaTex == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = t * v_color;
    if (u_grey == 1) {
        float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
        c.rgb = vec3(l * 0.85);
    }
    // Only the visible part of a mask's shape clips (rounded corners stay open).
    if (u_stencilWrite == 1 && c.a < 0.02) discard;
    o_color = c;
}
)";

struct GLState {
    bool ready = false;
    bool failed = false;
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0, white = 0;
    GLint uScreen = -1, uTex = -1, uAlpha = -1, uGrey = -1, uStencil = -1;
    size_t quadCapacity = 0;
    bool hasStencil = true;
} g;

int g_drawCalls = 0;

// Does its work once. A failed shader build is remembered, so later frames return at once instead
// of building and logging again.
bool Init() {
    if (g.ready) return true;
    if (g.failed) return false;
    g.program = BuildShaderProgram(c_Vertex, c_Fragment, "[UI]");
    if (!g.program) {
        Log::Error("[UI] The UI shader does not build; the UI is not drawn");
        g.failed = true;
        return false;
    }
    g.uScreen = glGetUniformLocation(g.program, "u_screen");
    g.uTex = glGetUniformLocation(g.program, "u_tex");
    g.uAlpha = glGetUniformLocation(g.program, "u_alphaTex");
    g.uGrey = glGetUniformLocation(g.program, "u_grey");
    g.uStencil = glGetUniformLocation(g.program, "u_stencilWrite");
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glBindVertexArray(0);
    // One white texel stands in for a missing texture: multiplied by the vertex colour it leaves
    // that colour unchanged, so flat shapes use the same shader.
    glGenTextures(1, &g.white);
    glBindTexture(GL_TEXTURE_2D, g.white);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (glGetError() != GL_NO_ERROR) stencilBits = 8; // core profiles may not answer; assume the requested 8
    g.hasStencil = stencilBits > 0;
    if (!g.hasStencil) Log::Warning("[UI] No stencil buffer: masks do not clip");
    g.ready = true;
    // Lets a texture's GL name be deleted from outside this file; Shutdown clears the hook, as the
    // names mean nothing once the context is gone.
    UITexture::s_release = [](unsigned id) {
        GLuint t = id;
        glDeleteTextures(1, &t);
    };
    return true;
}

// The index pattern is the same for every quad, so the buffer is rebuilt only to grow. Quad 1 gets
// 4, 5, 6 and 4, 6, 7. A first request for 10 quads makes room for 256, and a later one for 300
// makes room for 768.
void EnsureIndices(size_t quads) {
    if (quads <= g.quadCapacity) return;
    size_t cap = std::max<size_t>(quads, g.quadCapacity * 2 + 256);
    std::vector<uint32_t> idx(cap * 6);
    for (size_t q = 0; q < cap; ++q) {
        uint32_t b = uint32_t(q * 4);
        uint32_t* p = &idx[q * 6];
        p[0] = b;
        p[1] = b + 1;
        p[2] = b + 2;
        p[3] = b;
        p[4] = b + 2;
        p[5] = b + 3;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    g.quadCapacity = cap;
}

// Returns the GL name for a texture, uploading first if its version has moved on. Changes to the
// pixels therefore reach the screen only when the version changes too.
GLuint TextureOf(const UITexture* t) {
    if (!t) return g.white;
    auto* tex = const_cast<UITexture*>(t);
    if (tex->glId && tex->glGeneration != UITexture::s_generation) {
        // Made by a renderer that has shut down: upload again (a patched image is gone).
        tex->glId = 0;
        // Zero stands for nothing uploaded yet; it forces the upload below and, for a patched
        // texture, the allocation and clearing of its storage.
        tex->uploadedVersion = 0;
        if (tex->patched) tex->lost = true;
    }
    if (!tex->glId) {
        glGenTextures(1, &tex->glId);
        tex->glGeneration = UITexture::s_generation;
    }
    if (tex->uploadedVersion != tex->version) {
        glBindTexture(GL_TEXTURE_2D, tex->glId);
        // Rows are tightly packed. With GL's default alignment of 4, a one-channel image 5 wide
        // would be read as if each row took 8 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (tex->patched) {
            const GLenum format = tex->channels == 1 ? GL_RED : GL_RGBA;
            if (tex->uploadedVersion == 0) {
                // Cleared in strips, so no image of the whole size is ever built.
                glTexImage2D(GL_TEXTURE_2D, 0, tex->channels == 1 ? GL_R8 : GL_RGBA8, tex->width, tex->height, 0,
                             format, GL_UNSIGNED_BYTE, nullptr);
                // Strips of about 64 KB, at least one row: a 1024 wide RGBA texture has 4096 bytes
                // per row and is cleared 16 rows at a time. The last strip is cut to the rows
                // left.
                const int rows = std::max(1, std::min(tex->height, 65536 / std::max(1, tex->width * tex->channels)));
                const std::vector<uint8_t> zero(size_t(tex->width) * size_t(rows) * size_t(tex->channels), 0);
                for (int y = 0; y < tex->height; y += rows)
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, tex->width, std::min(rows, tex->height - y), format,
                                    GL_UNSIGNED_BYTE, zero.data());
            }
            for (const UITexture::Patch& p : tex->patches)
                glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, format, GL_UNSIGNED_BYTE,
                                p.pixels.data());
            // The swap frees the memory as well, which clear would not. From here on the patched
            // image exists only in the GL texture, which is why a new renderer generation marks it
            // lost.
            std::vector<UITexture::Patch>().swap(tex->patches);
        } else if (tex->Pixels(), tex->channels == 1)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex->width, tex->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         tex->pixels.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         tex->pixels.data());
        GLint f = tex->linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        tex->uploadedVersion = tex->version;
        if (!tex->keepPixels) std::vector<uint8_t>().swap(tex->pixels);
    }
    return tex->glId;
}

// Collects quads while the draw state stays the same.
struct Batch {
    // Four vertices per quad, in the order the index pattern expects; Flush derives the index
    // count from this, so 8 vertices draw 12 indices.
    std::vector<UIVertex> verts;
    const UITexture* texture = nullptr;
    bool alphaTex = false;
    bool grey = false;
    bool stencilWrite = false;

    // Draws what has been collected with the state stored beside it, and with whatever stencil and
    // colour mask GL has at this moment. Callers must flush before changing either, or waiting
    // quads are drawn under the wrong rules.
    void Flush() {
        if (verts.empty()) return;
        EnsureIndices(verts.size() / 4);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(UIVertex)), verts.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureOf(texture));
        glUniform1i(g.uAlpha, alphaTex ? 1 : 0);
        glUniform1i(g.uGrey, grey ? 1 : 0);
        glUniform1i(g.uStencil, stencilWrite ? 1 : 0);
        glDrawElements(GL_TRIANGLES, GLsizei(verts.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
        ++g_drawCalls;
        verts.clear();
    }
    void Add(const UIMesh& m, const glm::mat4& xf, float alpha, bool greyscale, bool stencil) {
        // A shape with no alpha at any corner leaves every pixel as it was (a see-through
        // panel that only catches clicks): not drawn, and the batch is not broken for it.
        if (!stencil && (alpha <= 0.0f || std::all_of(m.vertices.begin(), m.vertices.end(),
                                                      [](const UIVertex& v) { return v.color.a <= 0.0f; })))
            return;
        // The waiting vertices belong to the old state, so they go out before it is replaced.
        if (m.texture != texture || m.alphaTexture != alphaTex || greyscale != grey || stencil != stencilWrite) {
            Flush();
            texture = m.texture;
            alphaTex = m.alphaTexture;
            grey = greyscale;
            stencilWrite = stencil;
        }
        for (const UIVertex& v : m.vertices) {
            // Transformed on the CPU, so elements with different matrices can share one draw call.
            glm::vec4 p = xf * glm::vec4(v.position, 0.0f, 1.0f);
            UIVertex o = v;
            o.position = {p.x, p.y};
            o.color.a *= alpha;
            verts.push_back(o);
        }
    }
};

// With ignoreAlpha the group alpha is replaced by 1, so a mask or hole keeps its shape while its
// group is faded out.
void DrawGraphic(Batch& b, Graphic* gr, float alpha, bool stencil, bool ignoreAlpha = false) {
    if (!gr || !gr->isActiveAndEnabled()) return;
    if (!ignoreAlpha && alpha <= 0.001f) return;
    // Scratch storage shared by all calls to save allocations. The batch copies the vertices, so
    // it can be reused at once, but PopulateMesh must not lead back into this function.
    static std::vector<UIMesh> meshes;
    meshes.clear();
    gr->PopulateMesh(meshes);
    const glm::mat4& xf = gr->transform()->localToWorldMatrix();
    for (const UIMesh& m : meshes) b.Add(m, xf, ignoreAlpha ? 1.0f : alpha, gr->greyscale(), stencil);
}

// A mask's shape: written into the stencil (children keep inside it, or outside it when
// inverted), drawn too when the mask shows its graphic.
void BeginMask(Batch& batch, const UIOp& op, int& depth) {
    batch.Flush();
    if (g.hasStencil) {
        // Only pixels at the current depth are raised. At depth 0 the shape turns 0 into 1, and a
        // second overlapping quad then fails the test, so a pixel counts once however often the
        // shape covers it. Children of a plain mask are then tested against 1.
        glStencilFunc(GL_EQUAL, depth, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        if (!op.mask->m_showMaskGraphic) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        DrawGraphic(batch, op.graphic, op.alpha, true, !op.mask->m_showMaskGraphic);
        // The shape must be drawn before the colour mask and stencil rules below change.
        batch.Flush();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Inverted: the children keep to where the shape was not written.
        if (!op.mask->m_inverted) ++depth;
        glStencilFunc(GL_EQUAL, depth, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else if (op.mask->m_showMaskGraphic) {
        DrawGraphic(batch, op.graphic, op.alpha, false);
    }
}

// The end of a mask's children: its shape taken out of the stencil again.
void EndMask(Batch& batch, const UIOp& op, int& depth) {
    batch.Flush();
    if (g.hasStencil) {
        // An inverted mask left depth alone at its start, so it is raised here to the value its
        // shape was written with; the decrement below brings it back.
        if (op.mask->m_inverted) ++depth;
        glStencilFunc(GL_EQUAL, depth, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Drawn at full alpha to cover at least what BeginMask wrote, even if that was faded.
        // Pixels the shape did not raise fail the test and are left alone.
        DrawGraphic(batch, op.graphic, op.alpha, true, true);
        batch.Flush();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        --depth;
        glStencilFunc(GL_EQUAL, depth, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
}

// The cover of a cutout group, drawn where none of its holes was written; then the holes
// are taken out of the stencil.
void EndCutouts(Batch& batch, const UIOp& op, int depth, bool cutting, const std::vector<Graphic*>& cutouts) {
    batch.Flush();
    if (cutting) {
        // The holes were collected with colour writes off, so they come back on for the cover.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The cover where no hole was written.
        glStencilFunc(GL_EQUAL, depth, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        DrawGraphic(batch, op.graphic, op.alpha, false);
        batch.Flush();
        // Take the holes out of the stencil again.
        glStencilFunc(GL_EQUAL, depth + 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Redrawn with the same alpha setting as when they were written, so the same shapes are
        // taken out.
        for (Graphic* c : cutouts) DrawGraphic(batch, c, 1.0f, true, true);
        batch.Flush();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_EQUAL, depth, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        DrawGraphic(batch, op.graphic, op.alpha, false);
    }
}
} // namespace

void UIRenderer::Install(App& app) {
    app.AddRenderPass(100, [](App& a) {
        if (Window* w = a.window()) {
            Window::Rect r = w->CanvasRect();
            Render(r.x, r.y, r.width, r.height);
        }
    });
}

void UIRenderer::Render(int x, int y, int width, int height) {
    // Reset before the early return, so a frame that draws nothing reports zero calls.
    g_drawCalls = 0;
    // The size is checked first: the vertex shader divides by it.
    if (width <= 0 || height <= 0 || !Init()) return;
    // Rectangles come from the canvases' layout pass in LateUpdate.
    glViewport(x, y, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour uses ordinary alpha blending, while alpha adds up as coverage: 0.5 over 0.5 gives 0.5
    // + 0.5 * 0.5 = 0.75. Using source alpha as the factor there too would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(g.program);
    glUniform2f(g.uScreen, float(width), float(height));
    glUniform1i(g.uTex, 0);
    if (g.hasStencil) {
        // The clear obeys the stencil write mask, so all bits are opened first. Depth counting
        // below relies on every pixel starting at 0.
        glClearStencil(0);
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    Batch batch;
    std::vector<UIOp> ops;
    for (Canvas* canvas : Canvas::All()) {
        BuildDrawList(canvas, ops);
        int depth = 0;
        bool cutting = false;
        std::vector<Graphic*> cutouts;
        for (const UIOp& op : ops) {
            switch (op.kind) {
            case UIOp::Draw:
                // Between the cutout marks a graphic is a hole, not a picture: it goes into the
                // stencil now and is remembered so EndCutouts can take it out again.
                if (cutting) cutouts.push_back(op.graphic);
                DrawGraphic(batch, op.graphic, op.alpha, cutting, cutting);
                break;
            case UIOp::MaskBegin: BeginMask(batch, op, depth); break;
            case UIOp::MaskEnd: EndMask(batch, op, depth); break;
            case UIOp::CutoutsBegin:
                batch.Flush();
                // Without a stencil buffer the cutout graphics and their cover are drawn as
                // ordinary graphics.
                cutting = g.hasStencil;
                cutouts.clear();
                if (cutting) {
                    glStencilFunc(GL_EQUAL, depth, 0xFF);
                    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
                    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                }
                break;
            case UIOp::CutoutsEnd:
                EndCutouts(batch, op, depth, cutting, cutouts);
                cutting = false;
                break;
            }
        }
        batch.Flush();
    }
    // The stencil test, vertex array and program are released for later passes; depth test,
    // culling and blending stay as set above.
    if (g.hasStencil) glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    // Every quad is drawn: no one points at a font's replaced atlas any more.
    Fonts::ReleaseRetiredAtlases();
}

// Returns RGBA rows from the bottom up, read from the lower left corner of the current
// framebuffer. A zero or negative size gives an empty result without touching GL.
std::vector<uint8_t> UIRenderer::ReadPixels(int width, int height) {
    std::vector<uint8_t> px(size_t(std::max(0, width)) * size_t(std::max(0, height)) * 4);
    if (px.empty()) return px;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Expects the bottom-up rows of ReadPixels. Returns false for an empty size, for a buffer too
// short for it, or when the write fails.
bool UIRenderer::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return false;
    // PNG rows run top-down.
    std::vector<uint8_t> flipped(rgba.size());
    const size_t row = size_t(width) * 4;
    // Output row y takes source row height - 1 - y: with 3 rows, row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy(rgba.begin() + long(size_t(height - 1 - y) * row), rgba.begin() + long(size_t(height - y) * row),
                  flipped.begin() + long(size_t(y) * row));
    return stbi_write_png(path.c_str(), width, height, 4, flipped.data(), int(row)) != 0;
}

int UIRenderer::LastDrawCalls() { return g_drawCalls; }

// Must run while the context still exists. A later Render starts afresh through Init.
void UIRenderer::Shutdown() {
    if (!g.ready) return;
    glDeleteProgram(g.program);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
    glDeleteVertexArrays(1, &g.vao);
    glDeleteTextures(1, &g.white);
    // Resetting quadCapacity matters as much as the names: a kept value would make EnsureIndices
    // skip filling the new index buffer.
    g = GLState{};
    // Textures made until now belong to the context that goes with this renderer.
    UITexture::s_release = nullptr;
    // Tells TextureOf that GL names stamped with the old generation are stale, so each is replaced
    // when next drawn.
    ++UITexture::s_generation;
}

} // namespace Engine
