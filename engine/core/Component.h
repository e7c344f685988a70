#pragma once
// Behaviour attached to a GameObject. The World calls the hooks in this order of a frame's
// life: Awake (creation), OnEnable, Start (before the first frame, after every object of the
// same instantiation has had Awake), FixedUpdate (every 0.02 s physics step), contact and
// trigger hooks, Update, routines, LateUpdate, OnDisable, OnDestroy. Inactive objects and
// disabled components get no calls. Before Awake comes BindNodes, where a component looks up
// the nodes it needs from its template (RequireChild).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace Engine {

class GameObject;
class Transform;
class Fields;
class FieldTable;
struct Collision;
class Collider;

class Component : public Object {
public:
    // Hook bits (MayOverride).
    static constexpr unsigned c_HookFixedUpdate = 1, c_HookUpdate = 2, c_HookLateUpdate = 4;
    static constexpr unsigned c_HookCollisionEnter = 8, c_HookCollisionStay = 16, c_HookCollisionExit = 32;
    static constexpr unsigned c_HookTriggerEnter = 64, c_HookTriggerStay = 128, c_HookTriggerExit = 256;

    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;
    const std::string& name() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Looks up the nodes this component needs below its object, with RequireChild. Called
    // once, just before Awake; the start-up check of every template (Templates::Validate)
    // calls it too, and nothing else, so it only looks nodes up and keeps them. A renamed node
    // is then a content error when the game starts, not a null in the middle of a match.
    virtual void BindNodes() {}

    // The node at path below this object ("SafeArea/Header/Coins") with a T on it (T may be
    // Transform or GameObject for the bare node). Throws ContentError naming the template
    // this component comes from, its place there and the path when the node or its T is
    // missing. Defined in GameObject.h.
    template <class T>
    T* RequireChild(std::string_view path) const;
    // The same for the first node of that name anywhere below this object.
    template <class T>
    T* RequireDescendant(std::string_view name) const;

    // Where the component was declared: the template file and the JSON place of its entry
    // (both empty for a component added by code). Set by the template builder.
    const std::string& sourceFile() const { return m_sourceFile; }
    const std::string& sourcePlace() const { return m_sourcePlace; }
    void SetSource(std::string file, std::string place);

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The three per-frame hooks. A component that does not override one reaches this default,
    // which notes it, and the World stops calling that hook on it (its frame lists hold only the
    // components that do something there).
    virtual void FixedUpdate() { m_noHooks |= c_HookFixedUpdate; }
    virtual void Update() { m_noHooks |= c_HookUpdate; }
    virtual void LateUpdate() { m_noHooks |= c_HookLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The object was given another parent or another place among its siblings.
    virtual void OnHierarchyChanged() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Physics hooks (called during the fixed step by the physics layer).
    // The defaults note that they were reached, as the frame hooks do, so the physics layer
    // stops gathering and delivering those contacts to this component.
    virtual void OnCollisionEnter(const Collision&) { m_noHooks |= c_HookCollisionEnter; }
    virtual void OnCollisionStay(const Collision&) { m_noHooks |= c_HookCollisionStay; }
    virtual void OnCollisionExit(const Collision&) { m_noHooks |= c_HookCollisionExit; }
    virtual void OnTriggerEnter(Collider*) { m_noHooks |= c_HookTriggerEnter; }
    virtual void OnTriggerStay(Collider*) { m_noHooks |= c_HookTriggerStay; }
    virtual void OnTriggerExit(Collider*) { m_noHooks |= c_HookTriggerExit; }
    // False once the hook (c_Hook...) was found to be the default one.
    bool MayOverride(unsigned hook) const { return (m_noHooks & hook) == 0; }
    // The layers (bit per layer) whose collision contacts the component's collision hooks want
    // to hear of; contacts with colliders on other layers are not delivered to it. A pair of
    // colliders that the solver moves neither of (static or kinematic, no trigger) is not
    // even tested when no component on either side wants the other's layer.
    virtual uint32_t ContactLayers() const { return ~0u; }
    // The hooks (c_Hook...) that the component's class is known not to override, so that they
    // are noted before the component is first called (one inactive or not started yet would
    // otherwise stay in the World's frame lists until it runs). ComponentT tells.
    virtual unsigned DefaultHooks() const { return 0; }

    // The fields the component's class reads from its template entry (FieldTable.h), or
    // nullptr for a class that has none; ComponentT tells.
    virtual const FieldTable* DeclaredFields() const { return nullptr; }
    // Called by the template builder after the table's fields were read: what a plain copy
    // of a field cannot do (checks across fields, lookups, keys read in two shapes).
    virtual void Deserialize(const Fields&) {}
    // Copy used by Instantiate of a live object; ComponentT provides it.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // The registered type name ("StateManager").
    virtual const char* TypeName() const = 0;

    // Routines.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // Named delayed calls on game time. Rescheduling does not cancel: cancel by name first.
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Destroys an object or component at the end of the frame.
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);

    bool awoken() const { return m_awoken; }
    bool started() const { return m_started; }

protected:
    // RequireChild's untyped half: the node at path (deep: the first of that name below), or
    // the ContentError; then the T on it.
    Transform* RequireNode(std::string_view path, bool deep) const;
    template <class T>
    T* RequireOn(Transform* node, std::string_view path) const;
    [[noreturn]] void FailRequiredChild(std::string_view path, const std::string& reason) const;

private:
    friend class GameObject;
    friend class World;
    unsigned m_noHooks = 0; // hooks found not overridden (c_Hook...)
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enabledCalled = false; // OnEnable ran without a matching OnDisable
    bool m_destroyQueued = false;
    bool m_startQueued = false;
    // Where the World lists the component (all components, then the three frame-hook lists),
    // so that forgetting one needs no search; c_NotListed when not listed.
    static constexpr uint32_t c_NotListed = UINT32_MAX;
    uint32_t m_worldIndex = c_NotListed;
    uint32_t m_hookIndex[3] = {c_NotListed, c_NotListed, c_NotListed};
    std::string m_sourceFile, m_sourcePlace;
};

// CRTP helper: gives a component its Clone and its type name (the derived class's c_TypeName).
//   class Spinner : public Engine::ComponentT<Spinner> {
//   public:
//       static constexpr const char* c_TypeName = "Spinner";
//       ...
//   };
template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    const char* TypeName() const override { return Derived::c_TypeName; }
    // The class's FieldList(), its own or its nearest base's.
    const FieldTable* DeclaredFields() const override {
        if constexpr (requires { Derived::FieldList(); })
            return &Derived::FieldList();
        else
            return nullptr;
    }
    // A hook whose pointer still names Component was declared by no class down to Derived.
    unsigned DefaultHooks() const override {
        unsigned hooks = 0;
        if constexpr (std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)()>)
            hooks |= Component::c_HookFixedUpdate;
        if constexpr (std::is_same_v<decltype(&Derived::Update), void (Component::*)()>)
            hooks |= Component::c_HookUpdate;
        if constexpr (std::is_same_v<decltype(&Derived::LateUpdate), void (Component::*)()>)
            hooks |= Component::c_HookLateUpdate;
        using OnCollision = void (Component::*)(const Collision&);
        using OnTrigger = void (Component::*)(Collider*);
        if constexpr (std::is_same_v<decltype(&Derived::OnCollisionEnter), OnCollision>)
            hooks |= Component::c_HookCollisionEnter;
        if constexpr (std::is_same_v<decltype(&Derived::OnCollisionStay), OnCollision>)
            hooks |= Component::c_HookCollisionStay;
        if constexpr (std::is_same_v<decltype(&Derived::OnCollisionExit), OnCollision>)
            hooks |= Component::c_HookCollisionExit;
        if constexpr (std::is_same_v<decltype(&Derived::OnTriggerEnter), OnTrigger>)
            hooks |= Component::c_HookTriggerEnter;
        if constexpr (std::is_same_v<decltype(&Derived::OnTriggerStay), OnTrigger>)
            hooks |= Component::c_HookTriggerStay;
        if constexpr (std::is_same_v<decltype(&Derived::OnTriggerExit), OnTrigger>)
            hooks |= Component::c_HookTriggerExit;
        return hooks;
    }
};

} // namespace Engine
