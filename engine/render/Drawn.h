#pragma once
// The live components of one drawn kind (mesh renderers, particle systems, skid marks...),
// in the order they were made. Building a frame walks these lists instead of asking the World
// for every component of a type: a match holds thousands of components (the interface, the
// cars' parts, the game's logic) and the type test over all of them, once per drawn kind,
// cost more than the frame's drawing itself.
//   class ParticleSystem : public ComponentT<ParticleSystem>, public Drawn<ParticleSystem>
// The order is the one World::FindObjectsOfType gives (components join the World as they
// are made: templates and clones attach each component right after making it), so the
// batches and the blended geometry come out in the same order as before.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

class World;

template <class T>
class Drawn {
public:
    // Calls f(T*) for every active and enabled T of world, oldest first. f must not make or
    // destroy components of this kind.
    template <class F>
    static void ForEach(const World& world, F&& f) {
        Compact();
        for (Drawn* d : s_list) {
            T* t = static_cast<T*>(d);
            const GameObject* go = t->gameObject();
            if (go && go->world() == &world && t->isActiveAndEnabled()) f(t);
        }
    }
    // The oldest active and enabled T of world, or nullptr.
    static T* First(const World& world) {
        Compact();
        for (Drawn* d : s_list) {
            T* t = static_cast<T*>(d);
            const GameObject* go = t->gameObject();
            if (go && go->world() == &world && t->isActiveAndEnabled()) return t;
        }
        return nullptr;
    }

protected:
    Drawn() { s_list.push_back(this); }
    Drawn(const Drawn&) : Drawn() {} // a clone is a new component: it joins the list
    Drawn& operator=(const Drawn&) { return *this; }
    ~Drawn() {
        // From the back: the short-lived ones (debris, effects) are the young ones.
        auto it = std::find(s_list.rbegin(), s_list.rend(), this);
        if (it != s_list.rend()) {
            *it = nullptr;
            ++s_holes;
        }
    }

private:
    static void Compact() {
        if (s_holes == 0) return;
        std::erase(s_list, nullptr);
        s_holes = 0;
    }
    static inline std::vector<Drawn*> s_list;
    static inline size_t s_holes = 0;
};

} // namespace Engine
