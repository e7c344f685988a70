#pragma once
// Base of every pooled object: its kind (pool id) and the hooks run when it is taken from
// and returned to the pool.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Template.h"

namespace Veko::Tools::Pool {

class Poolable : public Engine::Component {
public:
    std::string m_poolId;

    void Deserialize(const Engine::Fields& f) override { f.Get("poolId", m_poolId); }
    virtual std::string GetPoolId() const { return m_poolId; }
    // Each time the object is taken.
    virtual void PoolInit() {}
    // Each time it is returned.
    virtual void PoolRelease() {}
};

// A pooled object with no behaviour of its own (sparks, scorch marks).
class PooledObject : public Engine::ComponentT<PooledObject, Poolable> {
public:
    static constexpr const char* c_TypeName = "Poolable";
};

} // namespace Veko::Tools::Pool

using Veko::Tools::Pool::Poolable;
