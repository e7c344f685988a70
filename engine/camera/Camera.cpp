/*
 * Builds view and projection matrices from a camera's transform and lens fields, converts points
 * between world and viewport with them, and picks the main camera. The two conversions undo each
 * other only when given the same aspect. Awake adds a handle to a shared list that Main prunes and
 * searches, so a camera is no candidate before its Awake.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"

namespace Engine {

REGISTER_COMPONENT(Camera)

const Engine::FieldTable& Camera::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("fieldOfView", &Camera::fieldOfView),
        Engine::Field("nearClipPlane", &Camera::nearClipPlane),
        Engine::Field("farClipPlane", &Camera::farClipPlane),
        Engine::Field("depth", &Camera::depth),
    };
    return table;
}

void Camera::Deserialize(const Fields& f) {
    // Reads the members rather than f, so they must hold their loaded values by now. Both limits
    // are excluded: 1 and 179 fail.
    if (fieldOfView <= 1.0f || fieldOfView >= 179.0f) f.Fail("fieldOfView", "must be between 1 and 179 degrees");
    if (nearClipPlane <= 0.0f) f.Fail("nearClipPlane", "must be above 0");
    if (farClipPlane <= nearClipPlane) f.Fail("farClipPlane", "must be beyond nearClipPlane");
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform* t = transform();
    glm::vec3 p = t->position();
    return glm::lookAtLH(p, p + t->forward(), t->up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // An aspect of zero or less becomes 1. NO puts depth in -1..1, which ViewportPointToRay counts
    // on.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0.0f ? aspect : 1.0f, nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world, float aspect) const {
    glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 clip = ProjectionMatrix(aspect) * view;
    // w is near 0 for points in the camera's own plane, where the divide would blow up; they
    // report the centre.
    if (std::abs(clip.w) < 1e-6f) return {0.5f, 0.5f, view.z};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

void Camera::ViewportPointToRay(const glm::vec2& vp, float aspect, glm::vec3& origin, glm::vec3& direction) const {
    glm::mat4 inv = glm::inverse(ViewProjection(aspect));
    // Unprojects the point at the near (-1) and far (1) depths, so the origin lies on the near
    // plane, not at the camera.
    glm::vec4 a = inv * glm::vec4(vp.x * 2 - 1, vp.y * 2 - 1, -1, 1);
    glm::vec4 b = inv * glm::vec4(vp.x * 2 - 1, vp.y * 2 - 1, 1, 1);
    origin = glm::vec3(a) / a.w;
    direction = glm::normalize(glm::vec3(b) / b.w - origin);
}

namespace {
// Every camera made, in the order made: the main camera is asked for every frame, and a walk
// over all the scene's components to find the few cameras cost as much as a car's physics.
std::vector<Handle<Camera>>& Registry() {
    static std::vector<Handle<Camera>> all;
    return all;
}
} // namespace

void Camera::Awake() { Registry().emplace_back(this); }

Camera* Camera::Main() {
    World* w = World::Current();
    if (!w) return nullptr;
    auto& all = Registry();
    // Dead handles must go first: the loop below uses Get() unchecked.
    all.erase(std::remove_if(all.begin(), all.end(), [](const Handle<Camera>& h) { return !h.Get(); }), all.end());
    Camera* best = nullptr;
    bool bestTagged = false;
    for (const Handle<Camera>& h : all) {
        Camera* c = h.Get();
        if (c->gameObject()->world() != w || !c->isActiveAndEnabled()) continue;
        bool tagged = c->gameObject()->tag() == "MainCamera";
        // The tag outranks depth: tagged at depth 0 beats untagged at 5. On a full tie the earlier
        // made stays.
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && c->depth > best->depth)) {
            best = c;
            bestTagged = tagged;
        }
    }
    return best;
}

} // namespace Engine
