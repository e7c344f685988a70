#pragma once
// Templates: JSON trees of named nodes with components and their editor fields, built
// through a registry of component types. Arenas, cars, crates, views and the main scene are
// templates in content/templates. A node:
//   { "name": "Car", "active": true, "layer": "Car", "tag": "", "position": [0,0,0],
//     "rotation": [0,90,0] (Euler degrees), "scale": [1,1,1] or 2,
//     "template": "cars/base"            (optional: build that template here, then apply this node)
//     "components": [ { "type": "Car", "enabled": true, "maxVelocity": 20 } ],
//     "children": [ ... ] }
// Anything that does not fit (an unknown key, component type or field, a wrong value type)
// is a ContentError naming the file and the JSON path of the place.
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Json.h"
#include "engine/core/Resources.h"

namespace Engine {

class GameObject;
class Transform;

// Read access to one component's fields, with the place of each for error messages.
// Keys are the field's name ("viewId"). The older spelling with the member's prefix
// ("viewId") is still read in its place, noted for one warning line per file
// (FlushOldKeyWarnings); a node giving both spellings of one field is an error.
class Fields {
public:
    Fields(const Json& node, std::string file, std::string place);

    // Numbers of content are sizes, speeds, forces and prices: one past ±1e7 (or one a float
    // cannot hold) is a typing slip or a hostile file, refused as out of range.
    static constexpr double c_MaxMagnitude = 1e7;
    static constexpr const char* c_RangeError = "number out of range (at most 10000000 either way)";
    static bool Plausible(double v) { return v >= -c_MaxMagnitude && v <= c_MaxMagnitude; }

    bool Has(const char* name) const;
    // Each Get leaves out untouched when the field is absent and throws ContentError when it
    // has the wrong type.
    void Get(const char* name, bool& out) const;
    void Get(const char* name, int& out) const;
    void Get(const char* name, float& out) const;
    void Get(const char* name, double& out) const;
    void Get(const char* name, std::string& out) const;
    void Get(const char* name, glm::vec2& out) const;
    void Get(const char* name, glm::vec3& out) const;
    void Get(const char* name, glm::vec4& out) const; // also "#rrggbb" / "#rrggbbaa" colours
    void Get(const char* name, glm::quat& out) const; // Euler degrees [x,y,z]
    void Get(const char* name, std::vector<std::string>& out) const;
    void Get(const char* name, std::vector<int>& out) const;
    void Get(const char* name, std::vector<float>& out) const;
    void Get(const char* name, std::vector<glm::vec3>& out) const;
    template <class E>
    void GetEnum(const char* name, E& out, std::initializer_list<std::pair<const char*, E>> names) const {
        GetEnumOf(name, out, names);
    }
    template <class E>
    void GetEnum(const char* name, E& out, const std::vector<std::pair<const char*, E>>& names) const {
        GetEnumOf(name, out, names);
    }
    template <class E, class List>
    void GetEnumOf(const char* name, E& out, const List& names) const {
        if (!Has(name)) return;
        const Json& j = Raw(name);
        if (!j.IsString()) Fail(name, "expected one of the names of this setting");
        for (auto& [n, v] : names)
            if (j.AsString() == n) {
                out = v;
                return;
            }
        Fail(name, "unknown value '" + j.AsString() + "'");
    }

    // A nested object, or an array of objects.
    Fields Child(const char* name) const;
    std::vector<Fields> Array(const char* name) const;
    // The raw value (null when absent); marks the field as read.
    const Json& Raw(const char* name) const;
    const Json& node() const { return m_node; }
    const std::string& file() const { return m_file; }
    std::string Place(const char* name) const;
    [[noreturn]] void Fail(const char* name, const std::string& reason) const;
    // Throws for any member that no Get/Raw/Child read (typos in content); known, when given,
    // lists the keys the node may have, for the message.
    void CheckAllRead(const std::set<std::string>& ignore = {}, const std::string& known = {}) const;

    // The old key read in place of name when name is absent ("m_" + name unless set here).
    void SetOldKey(const std::string& name, const std::string& oldKey) const;
    // Logs, once per file, the old keys read from each file since the last call: one warning
    // line per file. The template builder calls it when a build ends.
    static void FlushOldKeyWarnings();

private:
    // The value of name, or of its old key (noted), or nullptr.
    const Json* Lookup(const char* name) const;
    std::string OldKeyOf(const char* name) const;

    const Json& m_node;
    std::string m_file, m_place;
    mutable std::set<std::string> m_read;
    mutable std::vector<std::pair<std::string, std::string>> m_oldKeys; // name, old key
};

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static void Register(const std::string& type, Factory factory);
    static std::unique_ptr<Component> Create(const std::string& type);
    static bool Has(const std::string& type);
    static std::vector<std::string> Names();
};

template <class T>
struct ComponentRegistrar {
    ComponentRegistrar() {
        ComponentRegistry::Register(T::c_TypeName, [] { return std::make_unique<T>(); });
    }
};

#define ENGINE_CAT2(a, b) a##b
#define ENGINE_CAT(a, b) ENGINE_CAT2(a, b)
// Registers a component type under its c_TypeName; put it in the type's .cpp file.
#define REGISTER_COMPONENT(T) static ::Engine::ComponentRegistrar<T> ENGINE_CAT(s_componentRegistrar_, __COUNTER__);

class Templates {
public:
    // The parsed template "name" (content/templates/<name>.json), cached. Throws ContentError
    // when it is missing or malformed.
    static const Json& Get(const std::string& name);
    static bool Exists(const std::string& name);
    // Builds a template under parent (nullptr: scene root). Every component gets Awake and
    // OnEnable after the whole tree is built; Start comes before the next frame.
    static GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);
    static GameObject* Instantiate(const Json& node, const std::string& file, Transform* parent);
    // Builds and discards a template in a scratch world: the load check used at start-up.
    static void Validate(const std::string& name);
    static void ClearCache();
    // While on, a template parsed by a build (Instantiate, Validate) is dropped from the cache
    // again when the outermost build ends, and all of them when it is switched off: a check
    // that builds every template once (start-up's) keeps no more than one parsed at a time.
    static void SetTransient(bool on);
};

// Copies a live object and its children; see World::Clone.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr, bool keepWorldPose = false);

// Named layers (content/settings/layers.json: {"layers": ["Default", ...]}), up to 32.
class Layers {
public:
    static void Load();
    static int NameToLayer(const std::string& name); // -1 when unknown
    static std::string LayerToName(int layer);
    static int Mask(std::initializer_list<const char*> names);
    static void Set(std::vector<std::string> names);
};

} // namespace Engine
