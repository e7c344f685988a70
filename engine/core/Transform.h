#pragma once
// Position, rotation and scale in a parent/child hierarchy. Left-handed frame: X right,
// Y up, Z forward; a positive angle about Y turns right (clockwise seen from above).
// Euler angles are degrees, applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class GameObject;
class Transform;

// A mirror of one Transform kept elsewhere (the physics world's copy of a body or collider).
// When the Transform or an ancestor moves, or its object's layer changes, the watch is put
// on its queue once; the mirror drains the queue at its own pace and clears `queued`, so a
// scene where little moves costs little however much it holds.
struct TransformWatch {
    Transform* transform = nullptr;
    TransformWatch* next = nullptr;                // the next watch on the same Transform
    std::vector<TransformWatch*>* queue = nullptr; // where a change puts this watch
    bool queued = false;
};

class Transform {
public:
    explicit Transform(GameObject* owner) : m_gameObject(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return m_gameObject; }

    // Hierarchy.
    Transform* parent() const { return m_parent; }
    // Re-parents; with worldPositionStays the world placement is kept, otherwise the local
    // values are kept. nullptr moves to the scene root.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return m_children.size(); }
    Transform* GetChild(size_t index) const { return m_children[index]; }
    const std::vector<Transform*>& children() const { return m_children; }
    // Direct child by name, or a path of names separated by '/' ("Model/Wheels/WheelFrontL").
    Transform* Find(std::string_view path) const;
    // Depth-first search of all descendants by name.
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Path from the root ("Arena/Spawner/P0").
    std::string Path() const;

    // Local values (relative to the parent).
    const glm::vec3& localPosition() const { return m_localPosition; }
    const glm::quat& localRotation() const { return m_localRotation; }
    const glm::vec3& localScale() const { return m_localScale; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World values.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    // Unit direction vectors in world space (kept with the world matrix until a move).
    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    void SetForward(const glm::vec3& dir);

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

    void Translate(const glm::vec3& delta, bool worldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Changes whenever this transform or an ancestor moves (or it is re-parented); renderers
    // and physics use it to skip unchanged objects. Each transform keeps the count of its own
    // moves and the version is their sum up the hierarchy, so a move costs no walk over the
    // subtree to bump it.
    unsigned version() const {
        unsigned v = 0;
        for (const Transform* t = this; t; t = t->m_parent) v += t->m_ownMoves;
        return v;
    }
    // Watches (see TransformWatch): a watch stays on until removed, and is taken off its
    // queue when removed. A Transform destroyed first leaves its watches with no transform.
    void AddWatch(TransformWatch* w);
    static void RemoveWatch(TransformWatch* w);
    // The object's layer changed: its watches hear of it (nothing moved).
    void NoteLayerChanged();
    // Bumped by each layer change of a watched transform's object: a mirror holding watches
    // back (queued, so not told again) learns that it must look at their layers.
    static unsigned long long WatchedLayerChanges() { return s_watchedLayerChanges; }

private:
    friend class GameObject;
    friend class World;
    void MarkDirty();
    // An ancestor moved: world matrices below go stale and watches below hear of it.
    void MarkAncestorMoved();
    void NotifyWatches();
    void DetachFromParent();
    static void AddWatchedBelow(unsigned n, Transform* from);
    bool Unchanged(const void* a, const void* b, size_t n) const;
    // The local values that put this transform at a world position / rotation.
    glm::vec3 LocalPositionFor(const glm::vec3& worldPosition) const;
    glm::quat LocalRotationFor(const glm::quat& worldRotation) const;
    // Brings the world matrix up to date (the parent's first); the rotation and axes are
    // worked out again when next asked.
    void Refresh() const;
    const glm::quat& WorldRotation() const;

    GameObject* m_gameObject;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
    mutable glm::mat4 m_world{1.0f};
    // The world rotation, worked out when first asked after a rebuild of the matrix: the local
    // rotations multiplied up the parents from this one (the order a walk up the hierarchy
    // multiplies them in, so the value is the one such a walk gives, bit for bit).
    mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // The world axes, worked out from the world rotation when first asked after a rebuild.
    enum AxisBit : unsigned char { c_Forward = 1, c_Right = 2, c_Up = 4, c_Rotation = 8 };
    mutable unsigned char m_axesKnown = 0;
    mutable glm::vec3 m_forward{0.0f, 0.0f, 1.0f};
    mutable glm::vec3 m_right{1.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_up{0.0f, 1.0f, 0.0f};
    // Stale world matrix. A stale transform has only stale descendants (a matrix is rebuilt
    // from its parent's, which is rebuilt first), so a move stops marking where it meets one.
    mutable bool m_dirty = true;
    unsigned m_ownMoves = 0;
    TransformWatch* m_watch = nullptr;
    // Watches on this transform and all below it: a move must reach each of them even
    // through stale transforms.
    unsigned m_watchedBelow = 0;
    static inline unsigned long long s_watchedLayerChanges = 0;
};

// Euler helpers in the engine's convention (degrees, Z then X then Y).
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

} // namespace Engine
