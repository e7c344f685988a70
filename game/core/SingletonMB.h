#pragma once
// Scene singleton: one live instance per manager class, found on first use and cached.
// A duplicate created later destroys its whole object. A manager derives as
//   class StateManager : public Engine::ComponentT<StateManager, SingletonMB<StateManager>>
// and starts its Awake with `if (!RegisterSingleton()) return;`.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"

namespace Veko::Core {

template <class T>
class SingletonMB : public Engine::Component {
public:
    // The live instance; when none is registered, the scene is searched for an active one.
    static T* Instance() {
        if (T* t = _instance.Get()) return t;
        Engine::World* w = Engine::World::Current();
        if (!w) return nullptr;
        T* found = w->template FindObjectOfType<T>();
        if (found) _instance.Reset(found);
        return found;
    }
    static bool HasInstance() { return Instance() != nullptr; }

    void Awake() override { RegisterSingleton(); }
    void Deserialize(const Engine::Fields& f) override { f.Get("persistAcrossScene", m_persistAcrossScene); }

    // When true the instance survives scene changes (it is moved to the scene root).
    bool m_persistAcrossScene = false;

protected:
    // Registers this component; false when another instance is already registered, in which
    // case this component's object is destroyed and nothing else may happen.
    bool RegisterSingleton() {
        T* self = static_cast<T*>(this);
        T* current = _instance.Get();
        if (current && current != self) {
            Engine::Component::Destroy(gameObject());
            return false;
        }
        _instance.Reset(self);
        if (m_persistAcrossScene) transform()->SetParent(nullptr, true);
        return true;
    }

    static inline Engine::Handle<T> _instance;
};

} // namespace Veko::Core

using Veko::Core::SingletonMB;
