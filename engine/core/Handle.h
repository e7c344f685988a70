#pragma once
// Weak references to scene objects and components. A Handle reads as empty once its target
// has been destroyed, so a car that keeps its last attacker never touches freed memory.
#include <memory>

namespace Engine {

struct LifeToken {
    bool alive = true;
};

// Base of everything a Handle can point at.
class Object {
public:
    Object() : m_life(std::make_shared<LifeToken>()) {}
    Object(const Object&) : m_life(std::make_shared<LifeToken>()) {}
    // An assigned object keeps its own token: handles follow the object, not its value (so
    // assigning to itself has nothing to guard either).
    Object& operator=(const Object&) { return *this; } // NOLINT(bugprone-unhandled-self-assignment)
    virtual ~Object() { m_life->alive = false; }
    const std::shared_ptr<LifeToken>& Life() const { return m_life; }

private:
    std::shared_ptr<LifeToken> m_life;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { Reset(target); }
    template <class U>
    Handle(const Handle<U>& other) : m_ptr(other.m_ptr), m_life(other.m_life) {}

    void Reset(T* target = nullptr) {
        m_ptr = target;
        m_life = target ? static_cast<const Object*>(target)->Life() : nullptr;
    }
    T* Get() const { return (m_life && m_life->alive) ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    template <class U>
    friend class Handle;
    T* m_ptr = nullptr;
    std::shared_ptr<LifeToken> m_life;
};

} // namespace Engine
