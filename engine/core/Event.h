#pragma once
// Multicast, synchronous events. Handlers run in subscription order; subscribing or
// unsubscribing from inside a handler is safe (a handler added during a dispatch runs from
// the next dispatch on, one removed during a dispatch is not called afterwards).
// Subscribe returns a Subscription token: the handler stays connected while the token lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<void> state, void (*unsub)(void*, uint64_t), uint64_t id)
        : m_state(std::move(state)), m_unsub(unsub), m_id(id) {}
    ~Subscription() { Reset(); }
    // Copies are empty: a copied component does not inherit its original's subscriptions.
    Subscription(const Subscription&) {}
    Subscription& operator=(const Subscription& o) {
        if (this != &o) Reset();
        return *this;
    }
    Subscription(Subscription&& o) noexcept : m_state(std::move(o.m_state)), m_unsub(o.m_unsub), m_id(o.m_id) {
        o.m_unsub = nullptr;
    }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            m_state = std::move(o.m_state);
            m_unsub = o.m_unsub;
            m_id = o.m_id;
            o.m_unsub = nullptr;
        }
        return *this;
    }
    void Reset() {
        if (m_unsub) {
            if (auto s = m_state.lock()) m_unsub(s.get(), m_id);
        }
        m_unsub = nullptr;
        m_state.reset();
    }
    bool Connected() const { return m_unsub && !m_state.expired(); }

private:
    std::weak_ptr<void> m_state;
    void (*m_unsub)(void*, uint64_t) = nullptr;
    uint64_t m_id = 0;
};

// Keeps several subscriptions for one owner.
class SubscriptionSet {
public:
    void Add(Subscription s) { m_subs.push_back(std::move(s)); }
    void Clear() { m_subs.clear(); }
    size_t Size() const { return m_subs.size(); }

private:
    std::vector<Subscription> m_subs;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : m_state(std::make_shared<State>()) {}
    // An event belongs to its owner: copies start with no handlers.
    Event(const Event&) : m_state(std::make_shared<State>()) {}
    Event& operator=(const Event&) { return *this; }

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        uint64_t id = ++m_state->nextId;
        m_state->slots.push_back({id, std::move(handler), true});
        return Subscription(std::weak_ptr<void>(m_state), &State::Unsubscribe, id);
    }

    void Invoke(Args... args) const {
        std::shared_ptr<State> keep = m_state;
        keep->depth++;
        const size_t count = keep->slots.size();
        for (size_t i = 0; i < count && i < keep->slots.size(); ++i) {
            if (!keep->slots[i].alive) continue;
            Handler h = keep->slots[i].fn; // copy: the slot vector may grow during the call
            h(args...);
        }
        keep->depth--;
        if (keep->depth == 0) keep->Compact();
    }
    void operator()(Args... args) const { Invoke(args...); }

    size_t HandlerCount() const {
        size_t n = 0;
        for (auto& s : m_state->slots) n += s.alive ? 1 : 0;
        return n;
    }
    void Clear() {
        for (auto& s : m_state->slots) s.alive = false;
        if (m_state->depth == 0) m_state->Compact();
    }

private:
    struct Slot {
        uint64_t id;
        Handler fn;
        bool alive;
    };
    struct State {
        std::vector<Slot> slots;
        uint64_t nextId = 0;
        int depth = 0;
        void Compact() {
            std::erase_if(slots, [](const Slot& s) { return !s.alive; });
        }
        static void Unsubscribe(void* p, uint64_t id) {
            auto* st = static_cast<State*>(p);
            for (auto& s : st->slots)
                if (s.id == id) s.alive = false;
            if (st->depth == 0) st->Compact();
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace Engine
