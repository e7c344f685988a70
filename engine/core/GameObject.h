#pragma once
// Scene objects: a name, an active flag (own and in hierarchy), a layer, a Transform and the
// components it owns. Objects belong to the World; Destroy is deferred to the end of the
// frame and deactivates the object at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Engine {

class Component;
class World;

// The cast of a component to T, as dynamic_cast<T*> gives it, worked out once per class of
// component: each T keeps, for every component class it was asked about, where its T part
// lies in it (or that it has none). The look-ups of a frame then cost a type id and a short
// search instead of a walk of the class hierarchy with name compares. Component itself needs
// no look-up (its list of classes would hold every class of the game).
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        struct Known {
            const std::type_info* type;
            std::ptrdiff_t offset; // c_None: no T in that class
        };
        static constexpr std::ptrdiff_t c_None = PTRDIFF_MIN;
        static std::vector<Known> known;
        const std::type_info* type = &typeid(*c);
        auto cast = [c](const Known& k) {
            return k.offset == c_None ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + k.offset);
        };
        // The same type object first; names are compared only for a class not met that way.
        for (const Known& k : known)
            if (k.type == type) return cast(k);
        for (const Known& k : known)
            if (*k.type == *type) return cast(k);
        T* t = dynamic_cast<T*>(c);
        known.push_back({type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : c_None});
        return t;
    }
}

class GameObject : public Object {
public:
    GameObject(World* world, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    int layer() const { return m_layer; }
    void SetLayer(int layer) {
        if (layer == m_layer) return;
        m_layer = layer;
        m_transform.NoteLayerChanged(); // the physics mirrors layers too
    }

    Transform* transform() { return &m_transform; }
    const Transform* transform() const { return &m_transform; }
    World* world() const { return m_world; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool IsDestroyed() const { return m_destroyed; }

    // Adds a component; it is woken (Awake, OnEnable) at once when the object is active,
    // unless the object is being built from a template.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        // Taken before the move, because c is empty once Attach has the component.
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // This object and its descendants, depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || m_activeInHierarchy)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : m_transform.children())
            if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &m_transform; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || m_activeInHierarchy)
            for (auto& c : m_components)
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        for (Transform* ch : m_transform.children()) ch->gameObject()->CollectInChildren<T>(out, includeInactive);
    }
    Component* Attach(std::unique_ptr<Component> c);
    void OnParentChanged();
    void OnSiblingOrderChanged();
    void RefreshActiveInHierarchy(bool wake);

    World* m_world;
    std::string m_name;
    std::string m_tag;
    int m_layer = 0;
    // Held by value, so pointers from transform() stay valid as long as the object lives.
    Transform m_transform;
    // Growth of the vector moves only the owning pointers, so raw component pointers given out
    // earlier stay valid.
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    // Own flag combined with the parent's cached one: a child with m_activeSelf true under an
    // inactive parent has false here.
    bool m_activeInHierarchy = true;
    // While set, SetActive(true) is refused and a refresh computes the object as inactive.
    bool m_destroyed = false;
    bool m_building = false; // inside template instantiation: wake later
};

template <class T>
T* Component::RequireChild(std::string_view path) const {
    return RequireOn<T>(RequireNode(path, false), path);
}

template <class T>
T* Component::RequireDescendant(std::string_view name) const {
    return RequireOn<T>(RequireNode(name, true), name);
}

template <class T>
T* Component::RequireOn(Transform* t, std::string_view path) const {
    // A Transform is not in the component list and a GameObject is no component, so both are
    // answered without GetComponent.
    if constexpr (std::is_same_v<T, Transform>) {
        return t;
    } else if constexpr (std::is_same_v<T, GameObject>) {
        return t->gameObject();
    } else {
        T* c = t->gameObject()->template GetComponent<T>();
        if (!c) {
            // The requires test lets types without c_TypeName compile and get the general message.
            if constexpr (requires { T::c_TypeName; })
                FailRequiredChild(path, std::string("it has no ") + T::c_TypeName);
            else
                FailRequiredChild(path, "it lacks the component needed there");
        }
        return c;
    }
}

} // namespace Engine
