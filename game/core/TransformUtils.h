#pragma once
namespace Engine {
class Transform;
class GameObject;
} // namespace Engine

namespace Veko::Core {

struct TransformUtils {
    // Destroys every direct child object of a node.
    static void Clear(Engine::Transform* node);
    // Local position zero, rotation identity, scale one.
    static void Reset(Engine::Transform* node);
    // Sets the layer of the object and, depth first, of all its descendants.
    static void SetLayerRecursively(Engine::GameObject* object, int layer);
};

} // namespace Veko::Core

using Veko::Core::TransformUtils;
