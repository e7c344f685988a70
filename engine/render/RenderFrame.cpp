/*
 * Turns the world's renderers and effects into sorted, instanced batches and a shadow volume for
 * one camera. Build runs the stages: each MeshRenderer becomes an Item with a world bounding
 * sphere, the shadow fit marks the casters that matter, and grouping lays the instance data out so
 * that the camera and shadow passes each read one contiguous range per batch. RefreshCache keeps a
 * renderer's resolved mesh, colours and BatchKind until its version changes. BatchKind ids are
 * dense and permanent, which lets grouping use a plain array in place of a string lookup.
 */
#include "engine/render/RenderFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/TrailRenderer.h"

namespace Engine {

namespace {
// Entries are not erased and each kind lives in its own allocation, so the raw BatchKind pointers
// held in renderer caches stay valid while the map grows.
std::unordered_map<std::string, std::unique_ptr<BatchKind>>& KindsByKey() {
    static std::unordered_map<std::string, std::unique_ptr<BatchKind>> kinds;
    return kinds;
}
} // namespace

const BatchKind& BatchKind::Of(const MeshData& mesh, const std::string& meshKey, const std::string& texture,
                               const std::string& decal, bool transparent) {
    auto& kinds = KindsByKey();
    // The separator keeps different parts from running into the same key: "ab" with "c" differs
    // from "a" with "bc". A hex escape swallows any hex digits after it, so the closing letter
    // must not be one of A to F.
    std::string key = meshKey + '\x1f' + texture + '\x1f' + decal + (transparent ? "\x1fT" : "\x1fO");
    auto [it, added] = kinds.try_emplace(std::move(key));
    if (added) {
        auto k = std::make_unique<BatchKind>();
        // The new entry is already counted, so the first kind gets 0 and the ids stay without
        // gaps, as m_batchOfKind needs.
        k->id = static_cast<uint32_t>(kinds.size() - 1);
        // Only the address is kept, so the mesh must stay in place for as long as the kind exists.
        k->mesh = &mesh;
        k->meshKey = meshKey;
        k->texture = texture;
        k->decal = decal;
        k->transparent = transparent;
        it->second = std::move(k);
    }
    return *it->second;
}

size_t BatchKind::Count() { return KindsByKey().size(); }

namespace {
// Writes the cache through a const renderer. Changes are noticed by version alone: a value altered
// without moving the version keeps drawing as before.
void RefreshCache(const MeshRenderer& mr) {
    MeshRenderer::RenderCache& c = mr.renderCache;
    if (c.version == mr.version() && c.kind) return;
    c.version = mr.version();
    // The mesh is looked up again only when its descriptor changed.
    bool meshChanged = !c.mesh || !(c.meshDesc == mr.mesh);
    std::string meshKey;
    if (meshChanged) {
        c.meshDesc = mr.mesh;
        meshKey = MeshBuilder::Key(mr.mesh);
        c.mesh = &MeshBuilder::Get(mr.mesh, meshKey);
        // A bounding sphere around the mesh's box, in mesh space: a box from -1 to 1 on each axis
        // gives centre 0 and radius about 1.73.
        c.boundsCentre = (c.mesh->boundsMin + c.mesh->boundsMax) * 0.5f;
        c.boundsRadius = glm::length(c.mesh->boundsMax - c.mesh->boundsMin) * 0.5f;
    }
    // A lasting empty string for the reference and pointer below to refer to when there is no
    // material or decal.
    static const std::string c_None;
    const std::string& texture = mr.materials.empty() ? c_None : mr.materials[0].texture;
    const std::string* decal = &c_None;
    c.color = mr.EffectiveColor(0);
    c.emission = mr.materials.empty() ? glm::vec4(0.0f) : mr.materials[0].emission;
    c.params = glm::vec4(mr.receiveShadows ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    c.uv = mr.materials.empty() ? glm::vec4(1, 1, 0, 0) : glm::vec4(mr.materials[0].tiling, 0, 0);
    if (const PropertyBlock* b = mr.GetPropertyBlock(0)) {
        auto f = b->floats.find("_UseDecal");
        auto t = b->textures.find("_DecalTex");
        // The decal needs both the switch and a named texture; with either absent, the kind stays
        // the one without a decal.
        if (f != b->floats.end() && f->second > 0.5f && t != b->textures.end() && !t->second.empty()) {
            decal = &t->second;
            c.params.y = 1.0f;
        }
        auto o = b->offsets.find("_MainTex");
        if (o == b->offsets.end()) o = b->offsets.find("_BaseMap"); // the name boost pads use
        if (o != b->offsets.end()) {
            c.params.z = o->second.x;
            c.params.w = o->second.y;
        }
        auto e = b->colors.find("_EmissionColor");
        if (e != b->colors.end()) c.emission = e->second;
    }
    // GatherRenderers applies the same 0.999 limit to the same colour. The two must agree, or a
    // batch would be sorted as opaque while its kind says it blends.
    bool transparent = c.color.a < 0.999f;
    const BatchKind* k = c.kind;
    // A change of colour, emission or offset alone keeps the kind, which spares building the
    // string key again.
    if (meshChanged || !k || k->texture != texture || k->decal != *decal || k->transparent != transparent)
        c.kind = &BatchKind::Of(*c.mesh, meshChanged ? meshKey : k->meshKey, texture, *decal, transparent);
}

// Planes (normal xyz, d) of a GL clip-space frustum, pointing inwards.
void FrustumPlanes(const glm::mat4& m, glm::vec4 planes[6]) {
    // After the transpose t[i] is row i of the matrix. A point is inside when -w <= x <= w, and
    // likewise for y and z, so each plane is the w row plus or minus one other row.
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // Unit normals make the plane equation a distance in world units, which SphereVisible compares
    // with a radius.
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(glm::vec3(planes[i]));
}

// A sphere is rejected only when wholly behind one plane: at distance -2, radius 3 passes and
// radius 1 does not. One outside near a corner may still pass, which costs a draw but loses
// nothing visible.
bool SphereVisible(const glm::vec4 planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    return true;
}

// The columns hold the scaled axes. Taking the longest keeps the sphere large enough under uneven
// scale: (1, 3, 2) gives 3.
float MaxScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}
} // namespace

void RenderFrame::Prepare(const MeshRenderer& renderer) { RefreshCache(renderer); }

int RenderFrame::ShadowTexels(int levelTexels, int drawnPixels) {
    if (drawnPixels <= 0) return levelTexels;
    // 1000 pixels want 1250 texels, rounded up to 1280; 300 pixels want 375, rounded to 512. The
    // level's own size still wins over the floor of 512 when it is smaller.
    int wanted = static_cast<int>(std::ceil(static_cast<float>(drawnPixels) * c_ShadowTexelsPerPixel / 256.0f)) * 256;
    return std::min(levelTexels, std::max(wanted, 512));
}

void RenderFrame::Build(World& world, const Camera& camera, float aspect, int drawnPixels) {
    stats = RenderStats{};
    instances.clear();
    batches.clear();
    dynamic.Clear();
    m_items.clear();

    // The order matters: gathering culls with the matrices set here, the shadow fit needs the
    // gathered items, grouping needs its inShadow marks, and the counts need both the batches and
    // the dynamic geometry.
    SetUpCameraAndLight(world, camera, aspect);
    Bounds visible = GatherRenderers(world);
    shadowResolution = ShadowTexels(RenderSettings::ShadowResolution(), drawnPixels);
    if (shadows) FitShadowVolume(camera, aspect, visible, shadowResolution);
    GroupIntoBatches();
    AppendDynamicGeometry(world);
    CountDrawCalls();
}

void RenderFrame::SetUpCameraAndLight(World& world, const Camera& camera, float aspect) {
    view = camera.ViewMatrix();
    projection = camera.ProjectionMatrix(aspect);
    viewProjection = projection * view;
    cameraPosition = camera.transform()->position();

    DirectionalLight* light = Drawn<DirectionalLight>::First(world);
    lightDirection = light ? light->Direction() : DirectionalLight::DefaultDirection();
    // A direction of no length cannot be normalized and would spread NaN through the light
    // matrices.
    if (glm::length(lightDirection) < 1e-6f) lightDirection = DirectionalLight::DefaultDirection();
    lightDirection = glm::normalize(lightDirection);
    lightColor = light ? light->color * light->intensity : glm::vec3(1.0f, 0.95f, 0.86f) * 0.9f;
    lightColor *= RenderSettings::sunTint;
    // Blob shadows replace the shadow map. A world without a light still casts, along the default
    // direction.
    shadows = RenderSettings::ShadowsEnabled() && !RenderSettings::BlobShadows() && (!light || light->shadows);
}

// Gathers renderers with their world bounds; returns the box around the visible ones
// (empty, min > max, when nothing is on screen).
RenderFrame::Bounds RenderFrame::GatherRenderers(World& world) {
    glm::vec4 planes[6];
    FrustumPlanes(viewProjection, planes);

    Bounds vis;
    Drawn<MeshRenderer>::ForEach(world, [&](MeshRenderer* mr) {
        RefreshCache(*mr);
        const auto& c = mr->renderCache;
        if (c.mesh->vertices.empty()) return;
        Item it;
        it.kind = c.kind;
        it.batch = SIZE_MAX;
        it.data.model = mr->transform()->localToWorldMatrix();
        it.data.color = c.color;
        it.data.emission = c.emission;
        it.data.params = c.params;
        it.data.uv = c.uv;
        it.centre = glm::vec3(it.data.model * glm::vec4(c.boundsCentre, 1.0f));
        // Uses the largest scale, so the sphere may be bigger than needed but not smaller than the
        // scaled bounds.
        it.radius = c.boundsRadius * MaxScale(it.data.model);
        it.transparent = c.color.a < 0.999f;
        // Blended surfaces never enter the shadow pass.
        it.casts = mr->castShadows && !it.transparent;
        it.visible = SphereVisible(planes, it.centre, it.radius);
        it.inShadow = false;
        // The shadow fit follows what is on screen, not the sea or the desert around it.
        if (it.visible && (it.casts || it.radius < 200.0f)) {
            vis.min = glm::min(vis.min, it.centre - glm::vec3(it.radius));
            vis.max = glm::max(vis.max, it.centre + glm::vec3(it.radius));
        }
        m_items.push_back(it);
    });
    return vis;
}

// Shadow volume: the part of the view up to the shadow distance, tightened to what is
// actually on screen (an arena over a void needs far less than the whole slice).
void RenderFrame::FitShadowVolume(const Camera& camera, float aspect, const Bounds& vis, int res) {
    // With a nearly vertical light the usual Y up would be parallel to the view direction and
    // lookAt would have no sideways axis.
    glm::vec3 up = std::abs(lightDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Placed at the world origin, not at the camera, so light space is a pure rotation. That gives
    // the texel grid below a fixed anchor as the camera moves.
    glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), lightDirection, up);
    float dist = std::min(camera.farClipPlane, RenderSettings::ShadowDistance());
    glm::mat4 sliceProj = glm::perspectiveLH_NO(glm::radians(camera.fieldOfView), aspect > 0 ? aspect : 1.0f,
                                                camera.nearClipPlane, std::max(dist, camera.nearClipPlane * 2));
    glm::mat4 inv = glm::inverse(sliceProj * view);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick a corner of the clip cube: i = 5 gives (1, -1, 1). The inverse
        // and the division by w take it back to world space.
        glm::vec4 p = inv * glm::vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        glm::vec3 l = glm::vec3(lightView * glm::vec4(glm::vec3(p) / p.w, 1.0f));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    // With nothing gathered on screen the box is still inverted and the whole slice is kept.
    if (vis.min.x <= vis.max.x) {
        glm::vec3 rlo(1e30f), rhi(-1e30f);
        for (int i = 0; i < 8; ++i) {
            glm::vec3 p(i & 1 ? vis.max.x : vis.min.x, i & 2 ? vis.max.y : vis.min.y, i & 4 ? vis.max.z : vis.min.z);
            glm::vec3 l = glm::vec3(lightView * glm::vec4(p, 1.0f));
            rlo = glm::min(rlo, l);
            rhi = glm::max(rhi, l);
        }
        // Intersects the two boxes in x and y only; the depth range comes from the casters further
        // down.
        lo = glm::vec3(std::max(lo.x, rlo.x), std::max(lo.y, rlo.y), lo.z);
        hi = glm::vec3(std::min(hi.x, rhi.x), std::min(hi.y, rhi.y), hi.z);
    }
    if (lo.x < hi.x && lo.y < hi.y) {
        // Whole 4 m steps of extent and texel-aligned corners keep the shadow edges still
        // while the camera moves.
        float extent = std::max(hi.x - lo.x, hi.y - lo.y);
        // An extent of 37.2 m becomes 40 m, which is about 0.02 m per texel at 2048. The size then
        // stays the same over many frames.
        extent = std::ceil(extent / 4.0f) * 4.0f;
        float texel = extent / static_cast<float>(res);
        glm::vec2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
        glm::vec2 minXY = glm::floor((mid - extent * 0.5f) / texel) * texel;
        glm::vec2 maxXY = minXY + glm::vec2(extent);
        shadowTexelWorld = texel;
        // Depth: everything that casts into the box, from wherever it stands.
        float zmin = 1e30f, zmax = -1e30f;
        // Casters off screen are marked too, since their shadows may fall into the view. Both
        // limits stay inverted when no caster touches the box, which turns shadows off.
        for (Item& it : m_items) {
            glm::vec3 l = glm::vec3(lightView * glm::vec4(it.centre, 1.0f));
            if (l.x + it.radius < minXY.x || l.x - it.radius > maxXY.x || l.y + it.radius < minXY.y ||
                l.y - it.radius > maxXY.y)
                continue;
            // Depth covers the casters only: receivers beyond them compare at the far plane,
            // so a huge ground plane does not stretch the depth (and the bias) over kilometres.
            if (!it.casts) continue;
            zmin = std::min(zmin, l.z - it.radius);
            zmax = std::max(zmax, l.z + it.radius);
            it.inShadow = true;
        }
        if (zmin < zmax) {
            // One metre of slack at each end keeps casters at the limits from being clipped.
            glm::mat4 lightProj = glm::orthoLH_NO(minXY.x, maxXY.x, minXY.y, maxXY.y, zmin - 1.0f, zmax + 1.0f);
            lightViewProjection = lightProj * lightView;
        } else {
            shadows = false;
        }
    } else {
        shadows = false;
    }
    // Grouping reads inShadow without asking whether shadows are on, so a leftover mark would give
    // an off-screen renderer an instance slot that no pass draws.
    if (!shadows)
        for (Item& it : m_items) it.inShadow = false;
}

// Groups the gathered renderers into batches: counts per category, then places.
void RenderFrame::GroupIntoBatches() {
    // Must follow gathering, which can create kinds. Older entries are already SIZE_MAX because
    // the loop below puts them back each frame.
    m_batchOfKind.resize(BatchKind::Count(), SIZE_MAX);
    for (Item& it : m_items) {
        if (!it.visible && !it.inShadow) {
            ++stats.culled;
            continue;
        }
        size_t& slot = m_batchOfKind[it.kind->id];
        if (slot == SIZE_MAX) {
            slot = batches.size();
            RenderBatch b;
            b.kind = it.kind;
            b.mesh = it.kind->mesh;
            b.transparent = it.transparent;
            batches.push_back(b);
        }
        RenderBatch& b = batches[slot];
        it.batch = slot;
        if (!it.visible)
            ++b.shadowOnly;
        else if (it.inShadow)
            ++b.visibleCasters;
        else
            ++b.visibleOthers;
        if (it.visible) {
            // A floor 5 m away with radius 50 counts as 55 and a crate at 10 m with radius 1 as
            // 11, so the crate is drawn first and hides part of the floor.
            float d = glm::length(it.centre - cameraPosition);
            if (it.transparent)
                b.sortDistance = std::max(b.sortDistance, d);
            else
                b.frontDistance = std::min(b.frontDistance, d + it.radius);
        }
    }
    size_t total = 0;
    m_cursors.resize(batches.size() * 3);
    for (size_t i = 0; i < batches.size(); ++i) {
        RenderBatch& b = batches[i];
        m_batchOfKind[b.kind->id] = SIZE_MAX; // ready for the next frame
        b.first = total;
        total += b.shadowOnly + b.visibleCasters + b.visibleOthers;
        // One write position per category. A batch starting at 10 with counts 2, 3 and 4 gets
        // cursors 10, 12 and 15, and the next batch starts at 19.
        m_cursors[i * 3] = b.first;
        m_cursors[i * 3 + 1] = b.first + b.shadowOnly;
        m_cursors[i * 3 + 2] = b.first + b.shadowOnly + b.visibleCasters;
    }
    instances.resize(total);
    for (const Item& it : m_items) {
        if (it.batch == SIZE_MAX) continue;
        // The choice must match the counting above exactly, or instances would spill into the
        // neighbouring range.
        size_t& cur = m_cursors[it.batch * 3 + (!it.visible ? 0 : (it.inShadow ? 1 : 2))];
        instances[cur++] = it.data;
    }
    // Opaque near to far, then transparent far to near; batch indices are not kept past here.
    std::stable_sort(batches.begin(), batches.end(), [](const RenderBatch& a, const RenderBatch& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.transparent) return a.sortDistance > b.sortDistance;
        return a.frontDistance < b.frontDistance;
    });
}

// Dynamic geometry, ground marks first.
void RenderFrame::AppendDynamicGeometry(World& world) {
    dynamic.cameraPosition = cameraPosition;
    // The rows of the view rotation are the camera's axes in world space. They are set before the
    // AppendTo calls so that geometry facing the camera can use them.
    dynamic.cameraRight = glm::vec3(view[0][0], view[1][0], view[2][0]);
    dynamic.cameraUp = glm::vec3(view[0][1], view[1][1], view[2][1]);
    Drawn<SkidMarks>::ForEach(world, [&](SkidMarks* s) { s->AppendTo(dynamic); });
    Drawn<DecalProjector>::ForEach(world, [&](DecalProjector* d) { d->AppendTo(dynamic); });
    if (RenderSettings::BlobShadows()) Drawn<BlobShadow>::ForEach(world, [&](BlobShadow* b) { b->AppendTo(dynamic); });
    Drawn<LineRenderer>::ForEach(world, [&](LineRenderer* l) { l->AppendTo(dynamic); });
    Drawn<TrailRenderer>::ForEach(world, [&](TrailRenderer* t) { t->AppendTo(dynamic); });
    Drawn<ParticleSystem>::ForEach(world, [&](ParticleSystem* p) { p->AppendTo(dynamic); });
}

// The draw calls the GL renderer makes for this frame (the null renderer reports the same).
void RenderFrame::CountDrawCalls() {
    stats.drawCalls = 1; // sky
    for (const RenderBatch& b : batches) {
        // A batch seen only by the shadow pass adds no camera draw, so stats.batches can be below
        // batches.size().
        if (b.CameraCount() > 0) {
            ++stats.drawCalls;
            ++stats.batches;
            stats.instances += static_cast<int>(b.CameraCount());
            stats.triangles += static_cast<long long>(b.CameraCount() * b.mesh->TriangleCount());
        }
        if (shadows && b.ShadowCount() > 0) ++stats.shadowDrawCalls;
    }
    for (const DynamicBatch& d : dynamic.batches())
        if (d.count > 0) ++stats.drawCalls;
    // The total includes the shadow pass: the sky, 3 mesh batches, 2 dynamic ones and 2 shadow
    // draws make 8.
    stats.drawCalls += stats.shadowDrawCalls;
    stats.dynamicVertices = static_cast<int>(dynamic.vertices().size());
    stats.triangles += static_cast<long long>(dynamic.vertices().size() / 3);
}

} // namespace Engine
