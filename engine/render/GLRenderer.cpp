// The OpenGL renderer. Shaders stick to the OpenGL ES 3.0 feature set (they are compiled with
// "#version 330 core" on desktop and "#version 300 es" on a phone), so the same code serves
// both. Instancing: one draw call per batch of equal mesh and textures.
#include "engine/platform/GLApi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <glm/gtc/type_ptr.hpp>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/render/GLShader.h"
#include "engine/render/Image.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

namespace Engine {

namespace {

// Program puts this text in front of both stages of the four programs, so it must compile as
// vertex and as fragment code. Fog fades towards SkyColor along the same ray as the sky pass, so
// distant objects melt into the sky behind them. Shoulder leaves values up to 0.8 alone and bends
// the rest towards 1: an input of 1.0 comes out near 0.91.
const char* const c_Common = R"(
uniform vec3 u_skyTop;
uniform vec3 u_skyHorizon;
uniform vec3 u_skyBottom;
uniform vec3 u_sunGlow;
uniform vec3 u_lightDir;
uniform vec3 u_cameraPos;
uniform vec3 u_fog; // start, end, on
vec3 SkyColor(vec3 dir) {
    float y = dir.y;
    vec3 c = y > 0.0 ? mix(u_skyHorizon, u_skyTop, pow(clamp(y, 0.0, 1.0), 0.55))
                     : mix(u_skyHorizon, u_skyBottom, pow(clamp(-y, 0.0, 1.0), 0.45));
    float sun = max(dot(dir, -u_lightDir), 0.0);
    return c + u_sunGlow * (pow(sun, 300.0) * 0.8 + pow(sun, 8.0) * 0.18);
}
// A soft shoulder instead of a hard clip: bright sand and paint keep their hue.
vec3 Shoulder(vec3 c) {
    vec3 over = max(c - 0.8, 0.0);
    return min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over * 4.0));
}
vec3 ApplyFog(vec3 color, vec3 worldPos) {
    vec3 d = worldPos - u_cameraPos;
    float dist = length(d);
    float f = u_fog.z * clamp((dist - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
    f = f * f * (3.0 - 2.0 * f);
    return mix(color, SkyColor(d / max(dist, 0.0001)), f);
}
)";

// Locations 0 to 2 come from the mesh buffer, 3 to 10 from the instance buffer, and must match
// Mesh and SetInstancePointers. The inverse transpose keeps normals square to the surface under
// uneven scale, where the plain matrix would tilt them.
const char* const c_MeshVS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_emission;
layout(location = 9) in vec4 i_params;
layout(location = 10) in vec4 i_uv;
uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_emission;
out vec4 v_params;
out vec2 v_tiling;
out vec4 v_lightPos;
void main() {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec4 wp = m * vec4(a_position, 1.0);
    v_worldPos = wp.xyz;
    v_normal = normalize(transpose(inverse(mat3(m))) * a_normal);
    v_uv = a_uv;
    v_color = i_color;
    v_emission = i_emission.rgb;
    v_params = i_params;
    v_tiling = i_uv.xy;
    v_lightPos = u_lightViewProj * wp;
    gl_Position = u_viewProj * wp;
}
)";

// Per instance, v_params.x above 0.5 lets the surface receive shadows, y above 0.5 turns on the
// decal, and zw shifts the main texture. The decal uses the untiled uv, so it appears once however
// often the main texture repeats. Points outside the shadow map's sides count as lit. The bias
// grows from 0.0008 facing the sun to 0.0033 at a grazing angle. A shadow takes away direct light
// by the strength: 0.6 leaves 40 percent of it, and the ambient part stays.
const char* const c_MeshFS = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_emission;
in vec4 v_params;
in vec2 v_tiling;
in vec4 v_lightPos;
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform vec3 u_shadow; // on, strength, texel size
uniform vec3 u_fillLight;
uniform vec3 u_rimLight;
uniform float u_shadowTaps; // 4: soft 4x4 filter, 1: one hardware-filtered tap
uniform sampler2D u_mainTex;
uniform sampler2D u_decalTex;
uniform highp sampler2DShadow u_shadowMap;
out vec4 o_color;
float Shadow(float ndl) {
    vec3 p = v_lightPos.xyz / v_lightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    p.z = min(p.z, 0.99999); // beyond every caster: still under whatever cast above it
    float bias = 0.0008 + 0.0025 * (1.0 - ndl);
    float t = u_shadow.z;
    float z = p.z - bias;
    if (u_shadowTaps < 2.0) return texture(u_shadowMap, vec3(p.xy, z));
    // A soft, wide penumbra: the mean of 4x4 hardware-filtered compares one texel apart.
    // Per axis those weigh five texels (1-h, 1, 1, 1, h), which three filtered compares
    // give exactly, each placed between two texels in the ratio of their weights: 9 taps
    // instead of 16 for the same result.
    vec2 y = p.xy / t - 1.0;
    vec2 n = floor(y);
    vec2 h = y - n;
    vec2 wA = 2.0 - h, wC = 1.0 + h;
    vec2 xA = (n - 0.5 + 1.0 / wA) * t, xB = (n + 1.5) * t, xC = (n + 2.5 + h / wC) * t;
    float s = wA.y * (wA.x * texture(u_shadowMap, vec3(xA.x, xA.y, z)) + texture(u_shadowMap, vec3(xB.x, xA.y, z)) +
                      wC.x * texture(u_shadowMap, vec3(xC.x, xA.y, z)));
    s += wA.x * texture(u_shadowMap, vec3(xA.x, xB.y, z)) + texture(u_shadowMap, vec3(xB.x, xB.y, z)) +
         wC.x * texture(u_shadowMap, vec3(xC.x, xB.y, z));
    s += wC.y * (wA.x * texture(u_shadowMap, vec3(xA.x, xC.y, z)) + texture(u_shadowMap, vec3(xB.x, xC.y, z)) +
                 wC.x * texture(u_shadowMap, vec3(xC.x, xC.y, z)));
    return s / 16.0;
}
void main() {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec4 tex = texture(u_mainTex, v_uv * v_tiling + v_params.zw);
    vec3 albedo = v_color.rgb * tex.rgb;
    if (v_params.y > 0.5) {
        vec4 d = texture(u_decalTex, v_uv);
        albedo = mix(albedo, d.rgb, d.a);
    }
    float ndl = max(dot(n, -u_lightDir), 0.0);
    float sh = 1.0;
    if (u_shadow.x > 0.5 && v_params.x > 0.5 && ndl > 0.0) sh = Shadow(ndl);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    vec3 direct = u_lightColor * ndl * mix(1.0 - u_shadow.y, 1.0, sh);
    // A fill from the side the sun leaves dark, so shaded paint keeps its colour.
    // Level with the ground, so floors keep their shadows; a sun straight overhead has none.
    vec2 away = u_lightDir.xz;
    float awayLen = length(away);
    if (awayLen > 0.05) direct += u_fillLight * max(dot(n.xz, away / awayLen), 0.0);
    // A soft sheen on lit faces gives the toy-plastic look.
    vec3 v = normalize(u_cameraPos - v_worldPos);
    vec3 h = normalize(v - u_lightDir);
    float specular = pow(max(dot(n, h), 0.0), 24.0) * 0.22 * sh;
    // A thin rim on faces seen edge-on keeps silhouettes readable on a small screen.
    float rim = pow(1.0 - max(dot(n, v), 0.0), 4.0) * step(0.2, 1.0 - abs(n.y));
    vec3 color = albedo * (ambient + direct) + u_lightColor * specular + v_emission + u_rimLight * rim;
    o_color = vec4(ApplyFog(Shoulder(color), v_worldPos), v_color.a * tex.a);
}
)";

// Drawn with the same vertex arrays as c_MeshVS, so position and matrix have to keep the same
// locations here. The other attributes stay enabled but unread.
const char* const c_DepthVS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
uniform mat4 u_lightViewProj;
void main() {
    gl_Position = u_lightViewProj * (mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_position, 1.0));
}
)";

// The shadow framebuffer has its draw buffer set to none, so this colour goes nowhere; the pass
// leaves depth alone behind.
const char* const c_DepthFS = R"(
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Builds one triangle from the vertex number without a buffer: 0, 1 and 2 give (-1,-1), (3,-1) and
// (-1,3), which covers the whole view. With z equal to w the depth comes out as exactly 1, the far
// plane.
const char* const c_SkyVS = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is taken back to world space on the near and the far plane, and the line between the
// two points is the view ray whose colour SkyColor gives.
const char* const c_SkyFS = R"(
in vec2 v_ndc;
uniform mat4 u_invViewProj;
out vec4 o_color;
void main() {
    vec4 a = u_invViewProj * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    o_color = vec4(SkyColor(dir), 1.0);
}
)";

// Positions arrive in world space from DynamicGeometry, so there is no model matrix. The attribute
// locations match the pointers set in Init.
const char* const c_DynVS = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
uniform mat4 u_viewProj;
out vec3 v_worldPos;
out vec2 v_uv;
out vec4 v_color;
out float v_mode;
void main() {
    v_worldPos = a_position;
    v_uv = a_uv;
    v_color = a_color;
    v_mode = a_mode;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// The mode travels as a float, equal at the three corners of a quad's triangles, and is told apart
// at 0.5 and 1.5. A disc is solid to 0.35 of its radius and gone at the rim, so the corners of its
// quad are discarded. Additive colour skips the fog, which would otherwise add the sky's colour on
// top of the scene.
const char* const c_DynFS = R"(
in vec3 v_worldPos;
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
uniform sampler2D u_tex;
uniform float u_additive;
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (v_mode > 1.5) {
        c *= texture(u_tex, v_uv);
    } else if (v_mode > 0.5) {
        float r = length(v_uv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.35, 1.0, r);
    }
    if (c.a <= 0.003) discard;
    vec3 rgb = u_additive > 0.5 ? c.rgb : ApplyFog(c.rgb, v_worldPos);
    o_color = vec4(rgb, c.a);
}
)";

// One uploaded mesh, drawn without indices, so count is its number of vertices. The GL names are
// freed in the renderer's destructor.
struct GpuMesh {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
    bool closed = false; // MeshBuilder::IsClosed: the depth pass draws its lit side only
};

// Draws one World per Render call: BuildFrame fills m_frame, the two streams are uploaded, and the
// Draw methods read from both. GL objects are made on first need (meshes, textures, shadow map,
// scaled target) and kept in the members for later frames. The methods assume the GL context is
// current, and the Draw methods set the depth, blend and culling state they need themselves.
class GLRenderer final : public Renderer {
public:
    ~GLRenderer() override;
    bool Init();
    bool IsNull() const override { return false; }
    void Render(World& world, Camera* camera, const Viewport& viewport) override;
    bool SetOffscreenTarget(int width, int height) override;
    bool ReadPixels(const Viewport& area, std::vector<uint8_t>& rgba) override;
    void Finish() override { glFinish(); }

private:
    GLuint Program(const char* vs, const char* fs);
    const GpuMesh& Mesh(const RenderBatch& b);
    GLuint Texture(const std::string& name);
    void SetInstancePointers(size_t firstInstance);
    void SetCommonUniforms(GLuint prog);
    bool EnsureShadowMap(int res);
    bool EnsureScaledTarget(int width, int height);
    void DropScaledTarget();
    void DrawShadows();
    void DrawSky();
    void DrawBatches(bool transparent);
    void DrawDynamic(bool ground);

    // Version line and precision defaults, set in Init before the first call of Program.
    std::string m_header;
    GLuint m_meshProg = 0, m_depthProg = 0, m_skyProg = 0, m_dynProg = 0;
    GLuint m_instanceVbo = 0, m_dynVbo = 0, m_dynVao = 0, m_emptyVao = 0;
    // Bytes allocated in the two stream buffers. They grow and do not shrink.
    size_t m_instanceCapacity = 0, m_dynCapacity = 0;
    GLuint m_shadowFbo = 0, m_shadowTex = 0;
    int m_shadowRes = 0;
    // The offscreen target. While m_targetFbo is 0, binding it means the window's own framebuffer,
    // so the drawing code needs no separate case.
    GLuint m_targetFbo = 0, m_targetColor = 0, m_targetDepth = 0;
    int m_targetW = 0, m_targetH = 0;
    GLuint m_scaledFbo = 0, m_scaledColor = 0, m_scaledDepth = 0;
    int m_scaledW = 0, m_scaledH = 0;
    GLuint m_white = 0;
    // A std::map leaves its elements in place when others are added, which keeps the pointers in
    // m_meshOfKind valid. A container that moves its elements would break them.
    std::map<std::string, GpuMesh> m_meshes;
    std::vector<const GpuMesh*> m_meshOfKind; // by BatchKind::id, into m_meshes
    // Names that failed to load map to m_white, so several entries can hold that one texture.
    std::map<std::string, GLuint> m_textures;
    std::map<GLuint, std::map<std::string, GLint>> m_uniforms;
    GLint U(GLuint prog, const char* name);
};

// Looks a location up once per program and name. A uniform the linker dropped gives -1, which is
// cached too and which glUniform calls silently ignore; that lets SetCommonUniforms serve programs
// that use just some of the values.
GLint GLRenderer::U(GLuint prog, const char* name) {
    auto& m = m_uniforms[prog];
    auto it = m.find(name);
    if (it != m.end()) return it->second;
    return m[name] = glGetUniformLocation(prog, name);
}

GLuint GLRenderer::Program(const char* vs, const char* fs) {
    return BuildShaderProgram(m_header + c_Common + vs, m_header + c_Common + fs, "[Renderer]");
}

// Builds the programs, the stream buffers and the fallback texture. The header must come first,
// since Program reads it. A false return can leave part of this unmade, and the destructor copes
// with that.
bool GLRenderer::Init() {
    // ES fragment shaders have no default precision for float, nor has the shadow sampler. Giving
    // both stages the same one also lets them share the uniforms of c_Common, whose precisions
    // must agree when linking.
    m_header = GLApi::IsDesktop() ? "#version 330 core\n"
                                  : "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
    // Version holds major times ten plus minor, so 33 is 3.3 and a 3.2 context is turned away.
    if (GLApi::IsDesktop() && GLApi::Version() < 33) {
        Log::Error("[Renderer] OpenGL 3.3 is needed, the context has " + std::to_string(GLApi::Version() / 10) + "." +
                   std::to_string(GLApi::Version() % 10));
        return false;
    }
    m_meshProg = Program(c_MeshVS, c_MeshFS);
    m_depthProg = Program(c_DepthVS, c_DepthFS);
    m_skyProg = Program(c_SkyVS, c_SkyFS);
    m_dynProg = Program(c_DynVS, c_DynFS);
    if (!m_meshProg || !m_depthProg || !m_skyProg || !m_dynProg) return false;
    glGenBuffers(1, &m_instanceVbo);
    glGenBuffers(1, &m_dynVbo);
    glGenVertexArrays(1, &m_dynVao);
    glGenVertexArrays(1, &m_emptyVao);
    // The vertex array remembers the buffer and the layout. Render later refills the same buffer
    // name, so these pointers stay good even when the storage is replaced or grows.
    glBindVertexArray(m_dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_dynVbo);
    GLsizei stride = sizeof(DynamicVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, mode)));
    glBindVertexArray(0);
    // Stands in where a material has no texture: multiplying by white leaves the colour unchanged.
    uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps. Without this line the one-level texture would
    // be incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL holds an error flag until it is read, so this one test covers the calls above.
    return glGetError() == GL_NO_ERROR;
}

// Also runs after a failed Init. Names still 0 are harmless, because the glDelete calls for
// buffers, arrays and textures ignore 0.
GLRenderer::~GLRenderer() {
    // Owners destroy the renderer while its context is still current (before the window).
    for (auto& [k, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
    }
    // Failed names share m_white, which is skipped here and freed once below.
    for (auto& [k, t] : m_textures)
        if (t != m_white) glDeleteTextures(1, &t);
    glDeleteTextures(1, &m_white);
    glDeleteBuffers(1, &m_instanceVbo);
    glDeleteBuffers(1, &m_dynVbo);
    glDeleteVertexArrays(1, &m_dynVao);
    glDeleteVertexArrays(1, &m_emptyVao);
    if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
    if (m_shadowTex) glDeleteTextures(1, &m_shadowTex);
    // A zero size frees the offscreen target and binds the window again.
    SetOffscreenTarget(0, 0);
    DropScaledTarget();
    for (GLuint p : {m_meshProg, m_depthProg, m_skyProg, m_dynProg})
        if (p) glDeleteProgram(p);
}

// Replaces the offscreen target, dropping the old one first even when the size is the same. A
// width or height of 0 or less goes back to the window and counts as success. On failure the
// window is the target as well, and the result is false.
bool GLRenderer::SetOffscreenTarget(int width, int height) {
    if (m_targetFbo) {
        glDeleteFramebuffers(1, &m_targetFbo);
        glDeleteRenderbuffers(1, &m_targetColor);
        glDeleteRenderbuffers(1, &m_targetDepth);
        m_targetFbo = m_targetColor = m_targetDepth = 0;
    }
    m_targetW = m_targetH = 0;
    if (width <= 0 || height <= 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    glGenFramebuffers(1, &m_targetFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
    glGenRenderbuffers(1, &m_targetColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_targetColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_targetColor);
    glGenRenderbuffers(1, &m_targetDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_targetDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_targetDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        Log::Error("[Renderer] Offscreen target " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not supported");
        // The partly built target has a nonzero framebuffer, so this call frees its three objects;
        // with size 0 it returns early and does not recurse again.
        SetOffscreenTarget(0, 0);
        return false;
    }
    m_targetW = width;
    m_targetH = height;
    return true;
}

// Copies an area of the current target as tightly packed RGBA, top row first. The area itself is
// given in GL's coordinates, with y counted from the bottom. An empty area returns false and
// leaves rgba untouched.
bool GLRenderer::ReadPixels(const Viewport& a, std::vector<uint8_t>& rgba) {
    if (a.width <= 0 || a.height <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
    // The back buffer exists for the window alone; an offscreen framebuffer reads from its colour
    // attachment by default.
    if (!m_targetFbo) glReadBuffer(GL_BACK);
    rgba.assign(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(a.x, a.y, a.width, a.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run from the bottom; callers want them from the top.
    size_t row = static_cast<size_t>(a.width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 then 1 and 3 change places,
    // and row 2 stays.
    for (int y = 0; y < a.height / 2; ++y) {
        uint8_t* top = &rgba[static_cast<size_t>(y) * row];
        uint8_t* bottom = &rgba[static_cast<size_t>(a.height - 1 - y) * row];
        std::memcpy(tmp.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, tmp.data(), row);
    }
    return glGetError() == GL_NO_ERROR;
}

// Finds the GPU copy of a batch's mesh: first by kind id, a plain index, then by mesh key, and
// uploads it if neither knows it. The vertices are read at that first upload, so later changes
// under the same key do not reach the GPU.
const GpuMesh& GLRenderer::Mesh(const RenderBatch& b) {
    // Meshes are uploaded once per mesh key; kinds sharing a mesh share its buffer.
    if (b.kind->id < m_meshOfKind.size() && m_meshOfKind[b.kind->id]) return *m_meshOfKind[b.kind->id];
    if (m_meshOfKind.size() <= b.kind->id) m_meshOfKind.resize(b.kind->id + 1, nullptr);
    // When the key is already there, added is false and the existing buffer is returned. The
    // kind's pointer is stored before that, so its next batch takes the short way.
    auto [it, added] = m_meshes.try_emplace(b.kind->meshKey);
    GpuMesh& g = it->second;
    m_meshOfKind[b.kind->id] = &g;
    if (!added) return g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.mesh->vertices.size() * sizeof(MeshVertex)),
                 b.mesh->vertices.data(), GL_STATIC_DRAW);
    GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // Divisor 1 moves these attributes on once per instance instead of once per vertex. Their
    // pointers are still unset here: SetInstancePointers has to run before each draw.
    for (GLuint i = 3; i <= 10; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(b.mesh->vertices.size());
    // Worked out once here because DrawShadows asks for it per batch and frame.
    g.closed = MeshBuilder::IsClosed(*b.mesh);
    return g;
}

// Points attributes 3 to 10 at the given instance of the stream. The mesh's vertex array must be
// bound already, as that is where the pointers are recorded. InstanceData has to begin with eight
// vec4 in the shader's order: location 7, the colour, is the fifth and lies 64 bytes into the
// record.
void GLRenderer::SetInstancePointers(size_t firstInstance) {
    // ES 3.0 has no base-instance draws: the instance attributes point at the batch instead.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    size_t base = firstInstance * sizeof(InstanceData);
    GLsizei stride = sizeof(InstanceData);
    for (GLuint i = 0; i < 8; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + i * sizeof(glm::vec4)));
}

// Returns the GL texture of an image, loading it on first use. Loading binds the new texture to
// the active unit, so callers choose the unit first and bind the result afterwards.
GLuint GLRenderer::Texture(const std::string& name) {
    if (name.empty()) return m_white;
    auto it = m_textures.find(name);
    if (it != m_textures.end()) return it->second;
    auto img = Image::Load(name);
    // Storing the white texture under the name keeps a missing image from being looked for again
    // each frame.
    if (!img) return m_textures[name] = m_white; // the error is logged once, by Load
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->pixels.data());
    // The mipmaps have to exist for the minifying filter set next, and they are built from the
    // level just uploaded.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating lets the mesh shader's tiling and offset run past 0..1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return m_textures[name] = t;
}

// Makes sure the reduced-size target has exactly this size, reusing it while the size holds. False
// means that Render draws straight into the real target.
bool GLRenderer::EnsureScaledTarget(int w, int h) {
    if (m_scaledFbo && m_scaledW == w && m_scaledH == h) return true;
    DropScaledTarget();
    glGenFramebuffers(1, &m_scaledFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_scaledFbo);
    // Renderbuffers suffice because the picture is copied out with a blit and not sampled by a
    // shader.
    glGenRenderbuffers(1, &m_scaledColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_scaledColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_scaledColor);
    glGenRenderbuffers(1, &m_scaledDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_scaledDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_scaledDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Building the target changed the binding, so the real target is bound again before either way
    // out.
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
    if (!ok) {
        Log::Error("[Renderer] A scaled target of " + std::to_string(w) + "x" + std::to_string(h) +
                   " is not supported; drawing at full size");
        DropScaledTarget();
        return false;
    }
    m_scaledW = w;
    m_scaledH = h;
    return true;
}

void GLRenderer::DropScaledTarget() {
    if (!m_scaledFbo) return;
    glDeleteFramebuffers(1, &m_scaledFbo);
    glDeleteRenderbuffers(1, &m_scaledColor);
    glDeleteRenderbuffers(1, &m_scaledDepth);
    m_scaledFbo = m_scaledColor = m_scaledDepth = 0;
    m_scaledW = m_scaledH = 0;
}

// Makes sure a square shadow map of res texels exists. A change of resolution frees the old map
// and builds a new one; on failure both names return to 0.
bool GLRenderer::EnsureShadowMap(int res) {
    if (m_shadowTex && m_shadowRes == res) return true;
    if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
    if (m_shadowTex) glDeleteTextures(1, &m_shadowTex);
    glGenTextures(1, &m_shadowTex);
    glBindTexture(GL_TEXTURE_2D, m_shadowTex);
    // 16 bits a texel: half the memory of a 24-bit map (8 MB at 2048), and a step of 1/65536
    // of the light's depth range is far finer than the shader's smallest bias (0.0008).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    // Linear filtering together with the compare mode below makes one texture read a blend of four
    // depth tests. The nine weighted taps in the mesh shader rely on that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A read gives 1 (lit) where the point's depth is at or before the stored one, and 0 behind
    // it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTex, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, and desktop GL can call the framebuffer incomplete while a
    // draw or read buffer still names one.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        Log::Error("[Renderer] Shadow map of " + std::to_string(res) + " texels is not supported; shadows are off");
        glDeleteFramebuffers(1, &m_shadowFbo);
        glDeleteTextures(1, &m_shadowTex);
        m_shadowFbo = m_shadowTex = 0;
        return false;
    }
    m_shadowRes = res;
    return true;
}

// Sets the uniforms declared in c_Common. The glUniform calls write to the program in use, so p
// must have been passed to glUseProgram just before.
void GLRenderer::SetCommonUniforms(GLuint p) {
    const SkyLook& sky = RenderSettings::sky;
    glUniform3fv(U(p, "u_skyTop"), 1, glm::value_ptr(sky.top));
    glUniform3fv(U(p, "u_skyHorizon"), 1, glm::value_ptr(sky.horizon));
    glUniform3fv(U(p, "u_skyBottom"), 1, glm::value_ptr(sky.bottom));
    glUniform3fv(U(p, "u_sunGlow"), 1, glm::value_ptr(sky.sunGlow));
    glUniform3fv(U(p, "u_lightDir"), 1, glm::value_ptr(m_frame.lightDirection));
    glUniform3fv(U(p, "u_cameraPos"), 1, glm::value_ptr(m_frame.cameraPosition));
    glUniform3f(U(p, "u_fog"), RenderSettings::fogStart, RenderSettings::fogEnd, RenderSettings::fog ? 1.0f : 0.0f);
}

// Renders the casters' depth as seen from the light. It leaves its own framebuffer and viewport
// bound, so Render calls it before setting up the scene's target.
void GLRenderer::DrawShadows() {
    int res = m_frame.shadowResolution;
    if (!EnsureShadowMap(res)) {
        // DrawBatches reads this flag later in the frame and then lights surfaces without looking
        // at the map.
        m_frame.shadows = false;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glViewport(0, 0, res, res);
    // glClear obeys both the scissor box and the depth mask, so these two lines have to come
    // before it for the whole map to be cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Open meshes (spoilers, planes) cast with both faces; a closed one's nearest face to the
    // light is always one turned to it, so its other faces are skipped (the same depth, about
    // half the texels to fill). The offset keeps the lit faces free of acne.
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // as in the camera's pass: the light's view is left-handed too
    // Mirrors the GL culling state, disabled above, so that a run of meshes of the same sort
    // causes no state changes.
    bool culling = false;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(m_depthProg);
    glUniformMatrix4fv(U(m_depthProg, "u_lightViewProj"), 1, GL_FALSE, glm::value_ptr(m_frame.lightViewProjection));
    for (const RenderBatch& b : m_frame.batches) {
        // Transparent batches cast no shadow.
        if (b.transparent || b.ShadowCount() == 0) continue;
        const GpuMesh& g = Mesh(b);
        if (g.closed != culling) {
            culling = g.closed;
            if (culling)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
        }
        glBindVertexArray(g.vao);
        // Casters start at the batch's first instance, while the camera's pass starts at
        // CameraFirst: both passes draw from the same instance buffer.
        SetInstancePointers(b.first);
        glDrawArraysInstanced(GL_TRIANGLES, 0, g.count, static_cast<GLsizei>(b.ShadowCount()));
    }
    glDisable(GL_CULL_FACE);
    // Left on, the offset would shift the depth of the passes that follow.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GLRenderer::DrawSky() {
    // After the opaque batches, on the far plane: only pixels nothing covers are shaded.
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the value the buffer was cleared to, so a plain less-than test
    // would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(m_skyProg);
    SetCommonUniforms(m_skyProg);
    glm::mat4 inv = glm::inverse(m_frame.viewProjection);
    glUniformMatrix4fv(U(m_skyProg, "u_invViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    // A core profile refuses to draw without a vertex array bound, even though this shader reads
    // no attributes.
    glBindVertexArray(m_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Draws the instanced meshes the camera sees. Render calls it twice: with false first, to lay down
// colour and depth, and with true at the end, to blend over the finished scene.
void GLRenderer::DrawBatches(bool transparent) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // left-handed: clockwise seen from outside is the front
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces are still hidden by opaque ones but write no depth, so they do not cut
        // out what is drawn behind them later.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    GLuint p = m_meshProg;
    glUseProgram(p);
    SetCommonUniforms(p);
    glUniformMatrix4fv(U(p, "u_viewProj"), 1, GL_FALSE, glm::value_ptr(m_frame.viewProjection));
    glUniformMatrix4fv(U(p, "u_lightViewProj"), 1, GL_FALSE, glm::value_ptr(m_frame.lightViewProjection));
    glUniform3fv(U(p, "u_lightColor"), 1, glm::value_ptr(m_frame.lightColor));
    glUniform3fv(U(p, "u_ambientSky"), 1, glm::value_ptr(RenderSettings::ambientSky));
    glUniform3fv(U(p, "u_ambientGround"), 1, glm::value_ptr(RenderSettings::ambientGround));
    // The shader steps between texels with this: a map of 2048 gives about 0.00049. Before a map
    // has been made the resolution is 0, hence the test.
    float texel = m_shadowRes > 0 ? 1.0f / static_cast<float>(m_shadowRes) : 0.0f;
    glUniform3f(U(p, "u_shadow"), m_frame.shadows ? 1.0f : 0.0f, RenderSettings::shadowStrength, texel);
    glUniform3fv(U(p, "u_fillLight"), 1, glm::value_ptr(RenderSettings::fillLight));
    glUniform3fv(U(p, "u_rimLight"), 1, glm::value_ptr(RenderSettings::rimLight));
    // The shader asks whether this is below 2, so 1 picks the single tap and 4 the wide filter.
    glUniform1f(U(p, "u_shadowTaps"), RenderSettings::SoftShadows() ? 4.0f : 1.0f);
    glUniform1i(U(p, "u_mainTex"), 0);
    glUniform1i(U(p, "u_decalTex"), 1);
    // The shadow sampler needs a unit of its own. Samplers start at unit 0, and two of different
    // types on one unit make the draw call fail.
    glUniform1i(U(p, "u_shadowMap"), 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, m_shadowTex);
    for (const RenderBatch& b : m_frame.batches) {
        if (b.transparent != transparent || b.CameraCount() == 0) continue;
        const GpuMesh& g = Mesh(b);
        glActiveTexture(GL_TEXTURE0);
        // Texture may bind something while loading, but it returns before this bind, so the right
        // texture ends up on the unit.
        glBindTexture(GL_TEXTURE_2D, Texture(b.kind->texture));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, Texture(b.kind->decal));
        glBindVertexArray(g.vao);
        SetInstancePointers(b.CameraFirst());
        glDrawArraysInstanced(GL_TRIANGLES, 0, g.count, static_cast<GLsizei>(b.CameraCount()));
    }
    // Textures loaded later bind to the active unit; unit 0 is left active so that they do not
    // replace the shadow map on unit 2.
    glActiveTexture(GL_TEXTURE0);
}

// Draws either the ground batches or the others, in the order they were added. They are tested
// against depth without writing it, and both faces show, so the winding of a quad or ribbon does
// not matter.
void GLRenderer::DrawDynamic(bool ground) {
    const auto& batches = m_frame.dynamic.batches();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (ground) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the marks towards the camera. Quads lifted by just 0.02 or 0.03
        // would otherwise flicker against the floor at a distance.
        glPolygonOffset(-1.0f, -4.0f);
    }
    GLuint p = m_dynProg;
    glUseProgram(p);
    SetCommonUniforms(p);
    glUniformMatrix4fv(U(p, "u_viewProj"), 1, GL_FALSE, glm::value_ptr(m_frame.viewProjection));
    glUniform1i(U(p, "u_tex"), 0);
    glBindVertexArray(m_dynVao);
    glActiveTexture(GL_TEXTURE0);
    for (const DynamicBatch& b : batches) {
        if (b.ground != ground || b.count == 0) continue;
        // Additive batches keep the full background and add to it; the others cover it by their
        // alpha.
        glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(U(p, "u_additive"), b.additive ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, Texture(b.texture));
        // The range counts vertices in the stream that Render uploaded from the same
        // DynamicGeometry this frame.
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one frame into the viewport of the current target. Without a usable camera the area is
// still cleared to the horizon colour, so no old picture stays behind.
void GLRenderer::Render(World& world, Camera* camera, const Viewport& vp) {
    bool haveCamera = BuildFrame(world, camera, vp);
    // Uploads: orphan and refill the streams.
    if (!m_frame.instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
        size_t bytes = m_frame.instances.size() * sizeof(InstanceData);
        // Doubling keeps reallocation rare: with 1000 bytes, a need of 1100 makes it 2000, while a
        // need of 5000 makes it 5000.
        if (bytes > m_instanceCapacity) m_instanceCapacity = std::max(bytes, m_instanceCapacity * 2);
        // Passing no data gives the buffer fresh storage, so the driver need not wait for draws
        // still reading the last frame's contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_frame.instances.data());
    }
    const auto& dv = m_frame.dynamic.vertices();
    if (!dv.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, m_dynVbo);
        size_t bytes = dv.size() * sizeof(DynamicVertex);
        if (bytes > m_dynCapacity) m_dynCapacity = std::max(bytes, m_dynCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_dynCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), dv.data());
    }
    // Needs the instances uploaded above, and has to come before the scene because the mesh shader
    // samples the finished map.
    if (haveCamera && m_frame.shadows) DrawShadows();

    // A resolution scale below 1 draws the scene into a smaller target and stretches it
    // over the viewport afterwards (the UI is drawn at full size after us).
    Viewport draw = vp;
    bool scaled = false;
    float scale = RenderSettings::ResolutionScale();
    if (scale < 0.999f && vp.width > 8 && vp.height > 8) {
        // A 1280x720 viewport at scale 0.75 is drawn at 960x540. The floor of 8 keeps tiny scales
        // from giving an empty target.
        int w = std::max(8, static_cast<int>(static_cast<float>(vp.width) * scale));
        int h = std::max(8, static_cast<int>(static_cast<float>(vp.height) * scale));
        if (EnsureScaledTarget(w, h)) {
            // The smaller target holds this view alone, so drawing starts at its corner and not at
            // the viewport's offset.
            draw = Viewport{0, 0, w, h};
            scaled = true;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? m_scaledFbo : m_targetFbo);
    glViewport(draw.x, draw.y, draw.width, draw.height);
    // The viewport does not limit glClear, but the scissor does, so the rest of the target keeps
    // its picture.
    glScissor(draw.x, draw.y, draw.width, draw.height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(RenderSettings::sky.horizon.r, RenderSettings::sky.horizon.g, RenderSettings::sky.horizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (haveCamera) {
        // The order matters: opaque meshes fill the depth buffer, the sky takes the uncovered
        // pixels, and blended things come after both. Ground marks go before particles and trails,
        // so these are blended over them.
        DrawBatches(false);
        DrawSky();
        DrawDynamic(true);
        DrawDynamic(false);
        DrawBatches(true);
    }
    if (scaled) {
        // A blit obeys the scissor box, which still has the small target's size and would cut the
        // stretched picture.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scaledFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_targetFbo);
        // Colour alone is copied: in a scaled frame the real target's depth buffer holds nothing
        // of this scene.
        glBlitFramebuffer(0, 0, draw.width, draw.height, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
        glViewport(vp.x, vp.y, vp.width, vp.height);
    }
    // Leave plain state for the passes after us (the UI).
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace

// Needs a current GL context. When Init fails, leaving this function destroys the half-made
// renderer, and the caller gets nullptr.
std::unique_ptr<Renderer> Renderer::CreateGL() {
    auto r = std::make_unique<GLRenderer>();
    if (!r->Init()) {
        Log::Error("[Renderer] The GL renderer could not start");
        return nullptr;
    }
    return r;
}

} // namespace Engine
