/*
 * Small helpers for the transform tree, each doing nothing when given null.
 */
#include "game/core/TransformUtils.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Veko::Core {

void TransformUtils::Clear(Engine::Transform* node) {
    if (!node) return;
    // Plain auto copies the list, so the loop does not depend on the node's own list while
    // children are destroyed.
    auto kids = node->children();
    for (Engine::Transform* c : kids) Engine::Component::Destroy(c->gameObject());
}

void TransformUtils::Reset(Engine::Transform* node) {
    if (!node) return;
    node->SetLocalPosition(glm::vec3(0.0f));
    // glm::quat takes w first, so this is the identity.
    node->SetLocalRotation(glm::quat(1, 0, 0, 0));
    node->SetLocalScale(glm::vec3(1.0f));
}

void TransformUtils::SetLayerRecursively(Engine::GameObject* object, int layer) {
    if (!object) return;
    object->SetLayer(layer);
    for (Engine::Transform* c : object->transform()->children()) SetLayerRecursively(c->gameObject(), layer);
}

} // namespace Veko::Core
