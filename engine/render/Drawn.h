#pragma once
// The enabled components of one drawn kind (mesh renderers, particle systems, skid marks...),
// in the order they were made. Building a frame walks these lists instead of asking the World
// for every component of a type: a match holds thousands of components (the interface, the
// cars' parts, the game's logic) and the type test over all of them, once per drawn kind,
// cost more than the frame's drawing itself. Only enabled ones are listed because a match
// also keeps thousands of renderers switched off (pools, the other screens' scenery), and
// visiting each of them costs a cache miss or two per frame.
//   class ParticleSystem : public ComponentT<ParticleSystem>, public Drawn<ParticleSystem>
//   void ParticleSystem::OnEnable() { JoinFrames(); ... }   void OnDisable() { LeaveFrames(); }
// The World calls OnEnable when a component becomes active and enabled (after its Awake) and
// OnDisable when it stops being so or is destroyed, so the list holds what
// World::FindObjectsOfType finds, in its order (components join the World as they are made:
// templates and clones attach each component right after making it), and the batches and the
// blended geometry come out in the same order as before.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

class World;

template <class T>
class Drawn {
public:
    // Calls f(T*) for every active and enabled T of world, oldest first. f must not make,
    // enable, disable or destroy components of this kind.
    template <class F>
    static void ForEach(const World& world, F&& f) {
        for (Drawn* d : s_enabled) {
            T* t = static_cast<T*>(d);
            const GameObject* go = t->gameObject();
            if (go && go->world() == &world && t->isActiveAndEnabled()) f(t);
        }
    }
    // The oldest active and enabled T of world, or nullptr.
    static T* First(const World& world) {
        for (Drawn* d : s_enabled) {
            T* t = static_cast<T*>(d);
            const GameObject* go = t->gameObject();
            if (go && go->world() == &world && t->isActiveAndEnabled()) return t;
        }
        return nullptr;
    }

protected:
    Drawn() : m_serial(++s_made) {}
    Drawn(const Drawn&) : Drawn() {} // a clone is a new component, made now
    Drawn& operator=(const Drawn&) { return *this; }
    ~Drawn() { LeaveFrames(); }

    // From OnEnable and OnDisable of T.
    void JoinFrames() {
        if (m_listed) return;
        m_listed = true;
        auto at = std::upper_bound(s_enabled.begin(), s_enabled.end(), m_serial,
                                   [](uint64_t serial, const Drawn* d) { return serial < d->m_serial; });
        s_enabled.insert(at, this);
    }
    void LeaveFrames() {
        if (!m_listed) return;
        m_listed = false;
        auto at = std::lower_bound(s_enabled.begin(), s_enabled.end(), m_serial,
                                   [](const Drawn* d, uint64_t serial) { return d->m_serial < serial; });
        if (at != s_enabled.end() && *at == this) s_enabled.erase(at);
    }

private:
    uint64_t m_serial;
    bool m_listed = false;
    static inline uint64_t s_made = 0;
    static inline std::vector<Drawn*> s_enabled; // sorted by m_serial
};

} // namespace Engine
