/*
 * Keeps reusable objects in lists by pool id, filled from the items read in Deserialize once Awake
 * has loaded the id list. RegisterTemplate builds a template and hands it to RegisterObject, which
 * sends the advance copies through PoolObject, the same path a returned object takes. GetObject
 * removes an object from its list, so the pool keeps no record of what is in use. Separately,
 * ValidateScene checks a scene's pool setup by reading template JSON, without building objects.
 */
#include "game/core/Pool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Template.h"

namespace Veko::Tools::Pool {

REGISTER_COMPONENT(Pool)
REGISTER_COMPONENT(PooledObject)

void Pool::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    for (const Engine::Fields& item : f.Array("pooledItems")) {
        PoolItem p;
        item.Get("template", p.m_template);
        item.Get("amount", p.m_amount);
        if (p.m_template.empty()) item.Fail("template", "a pool item needs a template");
        if (p.m_amount < 0) item.Fail("amount", "must not be negative");
        item.CheckAllRead();
        m_pooledItems.push_back(p);
    }
}

Engine::Transform* Pool::TemplatesNode() {
    if (!m_templatesNode) {
        // Templates stay under an inactive node: they never wake, like stored assets.
        Engine::GameObject* node = gameObject()->world()->CreateObject("Templates", transform());
        node->SetActive(false);
        m_templatesNode.Reset(node);
    }
    return m_templatesNode->transform();
}

void Pool::Awake() {
    if (!RegisterSingleton()) return;
    if (!m_ids.LoadFromResources("PoolIds")) {
        Engine::Log::Error("PoolIds file not found in Resources");
        return;
    }
    m_pooledObjects.clear();
    m_indexClones = 0;
    // Must be set before the loop: RegisterObject does nothing while this is false, which is also
    // how a pool without its id list stays empty.
    m_ready = true;
    for (const PoolItem& item : m_pooledItems) RegisterTemplate(item.m_template, item.m_amount);
}

namespace {
// A component entry's field, under its key or its older "m_" one (see Engine::Fields).
const Engine::Json* FindField(const Engine::Json& component, const std::string& key) {
    if (const Engine::Json* j = component.Find(key)) return j;
    return component.Find("m_" + key);
}

// A function-local static is built on the first call, so DeclareUse works from static initialisers
// whatever order the source files are initialised in.
std::set<std::string>& Uses() {
    static std::set<std::string> uses;
    return uses;
}

// Every Pool component's item templates of a template tree (nested templates too).
void CollectPoolTemplates(const Engine::Json& node, std::vector<std::string>& out) {
    if (!node.IsObject()) return;
    if (const Engine::Json* comps = node.Find("components"))
        for (const Engine::Json& c : comps->items())
            if (const Engine::Json* type = c.Find("type"); type && type->IsString() && type->AsString() == "Pool")
                if (const Engine::Json* items = FindField(c, "pooledItems"))
                    for (const Engine::Json& item : items->items())
                        if (const Engine::Json* t = item.Find("template"); t && t->IsString())
                            out.push_back(t->AsString());
    if (const Engine::Json* nested = node.Find("template"); nested && nested->IsString())
        CollectPoolTemplates(Engine::Templates::Get(nested->AsString()), out);
    if (const Engine::Json* children = node.Find("children"))
        for (const Engine::Json& child : children->items()) CollectPoolTemplates(child, out);
}

// Looks only at the node's own components, not at children or nested templates; the first string
// id wins and "" means none.
std::string PoolIdOf(const Engine::Json& node) {
    if (const Engine::Json* comps = node.Find("components"))
        for (const Engine::Json& c : comps->items())
            if (const Engine::Json* id = FindField(c, "poolId"); id && id->IsString()) return id->AsString();
    return "";
}
} // namespace

bool Pool::DeclareUse(std::initializer_list<const char*> poolIds) {
    for (const char* id : poolIds) Uses().insert(id);
    return true;
}

const std::set<std::string>& Pool::DeclaredUses() { return Uses(); }

std::set<std::string> Pool::ValidateScene(const std::string& sceneTemplate) {
    const std::string file = "templates/" + sceneTemplate + ".json";
    std::vector<std::string> templates;
    CollectPoolTemplates(Engine::Templates::Get(sceneTemplate), templates);
    Veko::Core::PoolIds ids;
    ids.LoadFromResources("PoolIds");
    std::set<std::string> found;
    for (const std::string& t : templates) {
        std::string id = PoolIdOf(Engine::Templates::Get(t));
        if (id.empty())
            throw Engine::ContentError("templates/" + t + ".json", "/components", "a pooled template needs a poolId");
        if (!ids.Exists(id))
            throw Engine::ContentError("templates/" + t + ".json", "/components/poolId",
                                       "the pool id '" + id + "' is not in the PoolIds list");
        found.insert(id);
    }
    // The check runs one way: a declared kind without a template throws, while a registered kind
    // that was not declared passes and stays in the result.
    for (const std::string& used : Uses())
        if (!found.count(used))
            throw Engine::ContentError(file, "/Pool/m_pooledItems",
                                       "the game takes '" + used + "' from the pool but no template registers it");
    return found;
}

Poolable* Pool::RegisterTemplate(const std::string& templateName, int amount) {
    Engine::GameObject* obj = Engine::Templates::Instantiate(templateName, TemplatesNode());
    Poolable* p = obj->GetComponent<Poolable>();
    if (!p) {
        Engine::World* w = obj->world();
        // Destroyed before the throw, otherwise the unusable object would stay under the templates
        // node.
        w->DestroyImmediate(obj);
        throw Engine::ContentError("templates/" + templateName + ".json", "/components",
                                   "a pooled template needs a component derived from Poolable");
    }
    RegisterObject(p, amount);
    return p;
}

void Pool::RegisterObject(Poolable* objectTemplate, int amount) {
    if (!m_ready || !objectTemplate) return;
    const std::string id = objectTemplate->GetPoolId();
    auto& list = m_pooledObjects[id];
    // The template must enter a new list first, because slot 0 is its place and PoolObject
    // destroys copies whose id has no list. With amount 3 a new list ends up with four entries:
    // the template, then copies 0, 1 and 2.
    list.emplace_back(objectTemplate);
    for (int i = 0; i < amount; ++i) {
        Engine::GameObject* copy = Engine::Instantiate(objectTemplate->gameObject(), nullptr);
        copy->SetName(objectTemplate->gameObject()->name() + " " + std::to_string(i));
        copy->SetActive(true);
        PoolObject(copy->GetComponent<Poolable>());
    }
}

bool Pool::IsRegistered(const std::string& poolId) const { return m_pooledObjects.count(poolId) > 0; }

Poolable* Pool::GetObject(const std::string& id, bool onlyPooled) {
    auto it = m_pooledObjects.find(id);
    if (it == m_pooledObjects.end()) {
        Engine::Log::Error(id + " type is not registered in pool");
        return nullptr;
    }
    auto& list = it->second;
    // Drop idle entries that something destroyed behind the pool's back.
    list.erase(std::remove_if(list.begin() + 1, list.end(), [](auto& h) { return !h; }), list.end());
    Poolable* instance = nullptr;
    if (list.size() > 1) {
        instance = list[1].Get();
        list.erase(list.begin() + 1);
    } else {
        if (onlyPooled) return nullptr;
        Poolable* tmpl = list[0].Get();
        if (!tmpl) {
            Engine::Log::Error(id + " template was destroyed");
            return nullptr;
        }
        Engine::GameObject* copy = Engine::Instantiate(tmpl->gameObject(), nullptr);
        copy->SetActive(true);
        copy->SetName(copy->name() + " " + std::to_string(m_indexClones));
        ++m_indexClones;
        instance = copy->GetComponent<Poolable>();
    }
    // New and reused objects share these steps: leave the parent, become active, then PoolInit, so
    // the hook runs after the object has been detached and activated.
    instance->transform()->SetParent(nullptr, true);
    instance->gameObject()->SetActive(true);
    instance->PoolInit();
    return instance;
}

Poolable* Pool::GetTemplate(const std::string& id) const {
    auto it = m_pooledObjects.find(id);
    if (it == m_pooledObjects.end()) {
        Engine::Log::Error(id + " type is not registered in pool");
        return nullptr;
    }
    return it->second[0].Get();
}

// Finds the list by the id the object reports now, so an object must keep its id while in use.
// When that id has no list, as after DestroyPool, the object is destroyed instead of kept.
void Pool::PoolObject(Poolable* obj) {
    if (!obj) return;
    auto it = m_pooledObjects.find(obj->GetPoolId());
    if (it == m_pooledObjects.end()) {
        gameObject()->world()->DestroyImmediate(obj->gameObject());
        return;
    }
    auto& list = it->second;
    // Slot 0 is compared too, so passing the template itself changes nothing.
    for (auto& h : list)
        if (h.Get() == obj) return; // returning twice is harmless
    list.emplace_back(obj);
    // The release hook runs before the object is deactivated and moved, mirroring GetObject, where
    // PoolInit comes last.
    obj->PoolRelease();
    obj->gameObject()->SetActive(false);
    obj->transform()->SetParent(transform(), false);
}

// Destroys idle instances only. The loop's last pass has i = 2, which is slot 1, so the template's
// object is left alive; instances in use also live on until PoolObject finds no list for them.
void Pool::DestroyPool(const std::string& poolId) {
    auto it = m_pooledObjects.find(poolId);
    if (it == m_pooledObjects.end()) return;
    auto& list = it->second;
    for (size_t i = list.size(); i > 1; --i)
        if (Poolable* p = list[i - 1].Get()) gameObject()->world()->DestroyImmediate(p->gameObject());
    list.clear();
    m_pooledObjects.erase(it);
}

int Pool::IdleCount(const std::string& poolId) const {
    auto it = m_pooledObjects.find(poolId);
    if (it == m_pooledObjects.end()) return -1;
    int n = 0;
    // Skips dead handles without removing them, as this method is const: {template, A, destroyed,
    // B} counts 2.
    for (size_t i = 1; i < it->second.size(); ++i) n += it->second[i] ? 1 : 0;
    return n;
}

} // namespace Veko::Tools::Pool
