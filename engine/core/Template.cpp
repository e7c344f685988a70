/*
 * Builds GameObject trees from JSON templates. Instantiate takes the parsed node from a cache,
 * BuildNode creates the object or first builds the template it names, and ApplyNode then lays the
 * node's own keys, components and children over it. Components come from a registry of factories
 * and take their values through Fields, which records the keys read so that leftover ones can be
 * reported. Bad content throws ContentError with the file and the place in it. The registry,
 * cache, layer names, build depth and old-key records are shared by the whole process and have no
 * locking.
 */
#include "engine/core/Template.h"

#include <cmath>

#include <map>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

// ------------------------------------------------------------------ Fields

Fields::Fields(const Json& node, std::string file, std::string place)
    : m_node(node), m_file(std::move(file)), m_place(std::move(place)) {}

namespace {
// Old keys read from each file since the last flush, and the files already warned about.
std::map<std::string, std::set<std::string>>& OldKeysRead() {
    static std::map<std::string, std::set<std::string>> m;
    return m;
}
// Never emptied here, so a file is warned about at most once per run, even when its templates are
// parsed again.
std::set<std::string>& FilesWarned() {
    static std::set<std::string> s;
    return s;
}
} // namespace

// An entry set with SetOldKey wins, and an empty one turns the old spelling off. Otherwise "speed"
// gives "m_speed", and a name that already starts with "m_" has no older form.
std::string Fields::OldKeyOf(const char* name) const {
    for (auto& [n, old] : m_oldKeys)
        if (n == name) return old;
    if (name[0] == 'm' && name[1] == '_') return {};
    return std::string("m_") + name;
}

// Replaces an earlier entry for the same name, so the last call counts. It has to run before the
// field is read, because Lookup asks for the old key on each call.
void Fields::SetOldKey(const std::string& name, const std::string& oldKey) const {
    for (auto& [n, old] : m_oldKeys)
        if (n == name) {
            old = oldKey;
            return;
        }
    m_oldKeys.emplace_back(name, oldKey);
}

// Finds the value under the current or the old key and refuses a node that has both, since neither
// could be preferred silently. An old key found here counts as read at once; the current name is
// marked only by Raw. A field that is merely tested with Has therefore still fails CheckAllRead.
const Json* Fields::Lookup(const char* name) const {
    const Json* now = m_node.Find(name);
    const std::string old = OldKeyOf(name);
    const Json* was = old.empty() ? nullptr : m_node.Find(old);
    if (!was) return now;
    if (now)
        throw ContentError(m_file, m_place + "/" + old,
                           "both '" + old + "' and '" + name + "' are given: keep only '" + name + "'");
    m_read.insert(old);
    if (!FilesWarned().count(m_file)) OldKeysRead()[m_file].insert(old);
    return was;
}

void Fields::FlushOldKeyWarnings() {
    for (auto& [file, keys] : OldKeysRead()) {
        // The insert fails for a file already warned about, so one line both tests and records it.
        if (!FilesWarned().insert(file).second) continue;
        std::string text = "[Templates] " + file + " uses old field keys (";
        for (const std::string& k : keys) {
            // The text still ends in the opening bracket only before the first key, which is how
            // the comma is left out there.
            if (text.back() != '(') text += ", ";
            text += k;
        }
        text += "), still read for now: write them without the m_ prefix (tools/content/migrate_field_keys.py)";
        Log::Warning(text);
    }
    OldKeysRead().clear();
}

bool Fields::Has(const char* name) const { return Lookup(name) != nullptr; }

// Gives the key as the file spells it, so an error points at "m_speed" when that is what was
// written. It searches the node directly rather than through Lookup, which would record a read and
// could throw while an error is being reported.
std::string Fields::Place(const char* name) const {
    const std::string old = OldKeyOf(name);
    if (!m_node.Find(name) && !old.empty() && m_node.Find(old)) return m_place + "/" + old;
    return m_place + "/" + name;
}

void Fields::Fail(const char* name, const std::string& reason) const {
    throw ContentError(m_file, Place(name), reason);
}

// Marks the name as read even when it is absent. The shared empty value lets a reference be
// returned in that case, so callers that treat absence as normal must ask Has first.
const Json& Fields::Raw(const char* name) const {
    static const Json c_Absent;
    m_read.insert(name);
    const Json* j = Lookup(name);
    return j ? *j : c_Absent;
}

// The pattern of all Get overloads: an absent key leaves out untouched, so the caller's default
// stands, and a value of the wrong type ends in Fail, which throws. The lines after a check can
// thus rely on it.
void Fields::Get(const char* name, bool& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsBool()) Fail(name, std::string("expected a boolean, found ") + j.TypeName());
    out = j.AsBool();
}

void Fields::Get(const char* name, int& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    // A number not stored as an integer passes when it has no fraction: 3.0 is accepted, 3.5 is
    // not.
    if (!j.IsNumber() || (!j.IsInt() && j.AsDouble() != std::floor(j.AsDouble())))
        Fail(name, std::string("expected a whole number, found ") + j.TypeName());
    // The range is checked on the value as written, before any conversion.
    if (j.IsInt() ? (j.AsInt64() < INT32_MIN || j.AsInt64() > INT32_MAX)
                  : !(j.AsDouble() >= INT32_MIN && j.AsDouble() <= INT32_MAX))
        Fail(name, "number out of range (a whole number from -2147483648 to 2147483647)");
    out = static_cast<int>(j.AsInt64());
}

void Fields::Get(const char* name, float& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsNumber()) Fail(name, std::string("expected a number, found ") + j.TypeName());
    if (!Fields::Plausible(j.AsDouble())) Fail(name, Fields::c_RangeError);
    out = j.AsFloat();
}

void Fields::Get(const char* name, double& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsNumber()) Fail(name, std::string("expected a number, found ") + j.TypeName());
    if (!Fields::Plausible(j.AsDouble())) Fail(name, Fields::c_RangeError);
    out = j.AsDouble();
}

void Fields::Get(const char* name, std::string& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsString()) Fail(name, std::string("expected a string, found ") + j.TypeName());
    out = j.AsString();
}

namespace {
// Needs exactly N numbers and room for N consecutive floats at out, which callers provide through
// a glm vector's x. Elements are written as they are checked, so a bad third number throws after
// the first two were stored.
template <int N>
void ReadVec(const Fields& f, const char* name, const Json& j, float* out) {
    if (!j.IsArray() || j.size() != N) f.Fail(name, "expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[static_cast<size_t>(i)].IsNumber())
            f.Fail(name, "expected an array of " + std::to_string(N) + " numbers");
        if (!Fields::Plausible(j[static_cast<size_t>(i)].AsDouble())) f.Fail(name, Fields::c_RangeError);
        out[i] = j[static_cast<size_t>(i)].AsFloat();
    }
}

// Reads two hex digits per channel and scales them to 0..1. "#ff8000" gives 255, 128, 0 and the
// preset alpha 255, so about (1, 0.5, 0, 1). out is written only on success.
bool ParseHexColor(const std::string& s, glm::vec4& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        std::string byte = s.substr(1 + i * 2, 2);
        char* end = nullptr;
        unsigned long b = std::strtoul(byte.c_str(), &end, 16);
        // strtoul stops at the first character that is no hex digit; anything left over rejects
        // the colour.
        if (*end) return false;
        v[i] = static_cast<unsigned>(b);
    }
    out = glm::vec4(v[0], v[1], v[2], v[3]) / 255.0f;
    return true;
}
} // namespace

void Fields::Get(const char* name, glm::vec2& out) const {
    if (!Has(name)) return;
    ReadVec<2>(*this, name, Raw(name), &out.x);
}
void Fields::Get(const char* name, glm::vec3& out) const {
    if (!Has(name)) return;
    ReadVec<3>(*this, name, Raw(name), &out.x);
}
// Accepts a hex colour string, three numbers with alpha taken as 1, or four numbers. Other shapes
// fall through to ReadVec<4>, which reports them.
void Fields::Get(const char* name, glm::vec4& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (j.IsString()) {
        if (!ParseHexColor(j.AsString(), out)) Fail(name, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        return;
    }
    if (j.IsArray() && j.size() == 3) {
        glm::vec3 v;
        ReadVec<3>(*this, name, j, &v.x);
        out = glm::vec4(v, 1.0f);
        return;
    }
    ReadVec<4>(*this, name, j, &out.x);
}
// Written in files as three Euler angles and converted here; a quaternion's four numbers are
// refused by the length check.
void Fields::Get(const char* name, glm::quat& out) const {
    if (!Has(name)) return;
    glm::vec3 e;
    ReadVec<3>(*this, name, Raw(name), &e.x);
    out = EulerToQuat(e);
}

void Fields::Get(const char* name, std::vector<std::string>& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsArray()) Fail(name, "expected an array of strings");
    // The file's list replaces the default instead of adding to it, so an empty array empties the
    // list while an absent key keeps it. The other list overloads do the same.
    out.clear();
    for (auto& e : j.items()) {
        if (!e.IsString()) Fail(name, "expected an array of strings");
        out.push_back(e.AsString());
    }
}
void Fields::Get(const char* name, std::vector<int>& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsArray()) Fail(name, "expected an array of whole numbers");
    out.clear();
    for (auto& e : j.items()) {
        // Stricter than the single int above: an element must be stored as an integer, with no
        // allowance for a whole value held as a double.
        if (!e.IsInt()) Fail(name, "expected an array of whole numbers");
        if (e.AsInt64() < INT32_MIN || e.AsInt64() > INT32_MAX) Fail(name, "number out of range");
        out.push_back(e.AsInt());
    }
}
void Fields::Get(const char* name, std::vector<float>& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsArray()) Fail(name, "expected an array of numbers");
    out.clear();
    for (auto& e : j.items()) {
        if (!e.IsNumber()) Fail(name, "expected an array of numbers");
        if (!Fields::Plausible(e.AsDouble())) Fail(name, Fields::c_RangeError);
        out.push_back(e.AsFloat());
    }
}
void Fields::Get(const char* name, std::vector<glm::vec3>& out) const {
    if (!Has(name)) return;
    const Json& j = Raw(name);
    if (!j.IsArray()) Fail(name, "expected an array of [x,y,z] points");
    out.clear();
    for (auto& e : j.items()) {
        glm::vec3 v;
        // ReadVec gets the field's name, so a bad point is reported at the whole array and not at
        // its index.
        ReadVec<3>(*this, name, e, &v.x);
        out.push_back(v);
    }
}

// The parent counts only the child's own key as read. The returned Fields tracks the keys inside
// separately, so unknown ones there are found only if CheckAllRead is called on it too.
Fields Fields::Child(const char* name) const {
    const Json& j = Raw(name);
    if (!j.IsObject()) Fail(name, "expected an object");
    return Fields(j, m_file, Place(name));
}

// An absent key gives an empty list. Each element becomes its own Fields with its index in the
// place: element 2 of "steps" under "/components/0" reports as "/components/0/steps/2".
std::vector<Fields> Fields::Array(const char* name) const {
    std::vector<Fields> out;
    if (!Has(name)) return out;
    const Json& j = Raw(name);
    if (!j.IsArray()) Fail(name, "expected an array of objects");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].IsObject()) Fail(name, "element " + std::to_string(i) + " is not an object");
        out.emplace_back(j[i], m_file, Place(name) + "/" + std::to_string(i));
    }
    return out;
}

// Call it after everything has been read, as any key not yet asked for counts as unknown. It
// throws at the first such key; known only adds the list of valid fields to the message.
void Fields::CheckAllRead(const std::set<std::string>& ignore, const std::string& known) const {
    for (auto& [k, v] : m_node.members()) {
        if (ignore.count(k) || m_read.count(k)) continue;
        std::string reason = "unknown field '" + k + "'";
        if (!known.empty()) reason += " (the fields here: " + known + ")";
        throw ContentError(m_file, m_place + "/" + k, reason);
    }
}

// ------------------------------------------------------------------ field tables

FieldTable::FieldTable(std::initializer_list<Entry> entries) : m_entries(entries) {}

// Returns an extended copy and leaves this table as it was. The added entries come last, so Read
// applies them after the existing ones, while Find returns the earlier entry if a key occurs
// twice.
FieldTable FieldTable::With(std::initializer_list<Entry> entries) const {
    FieldTable out(*this);
    out.m_entries.insert(out.m_entries.end(), entries.begin(), entries.end());
    return out;
}

void FieldTable::Read(Component& c, const Fields& f) const {
    for (const Entry& e : m_entries) {
        // Only an old key that differs from the default "m_" form needs registering, and it must
        // happen before e.read, which looks the value up.
        if (e.oldKey != "m_" + e.key) f.SetOldKey(e.key, e.oldKey);
        e.read(c, f);
    }
}

const FieldTable::Entry* FieldTable::Find(std::string_view key) const {
    for (const Entry& e : m_entries)
        if (e.key == key) return &e;
    return nullptr;
}

std::string FieldTable::KeyList() const {
    std::string out;
    for (const Entry& e : m_entries) out += (out.empty() ? "" : ", ") + e.key;
    return out;
}

// ------------------------------------------------------------------ registry

namespace {
// A static inside a function is built on first use, so Register also works from static
// initialisers in other source files, whatever order they run in.
std::map<std::string, ComponentRegistry::Factory>& Registry() {
    static std::map<std::string, ComponentRegistry::Factory> r;
    return r;
}
std::map<std::string, Json>& Cache() {
    static std::map<std::string, Json> c;
    return c;
}
bool s_transient = false;
// Number of BuildScopes now open. Template references may be held while it is above zero, so
// transient templates are dropped only at zero.
int s_buildDepth = 0;
std::vector<std::string> s_transientNames; // parsed while transient, to be dropped
std::vector<std::string>& LayerNames() {
    static std::vector<std::string> n{"Default"};
    return n;
}
} // namespace

// Registering a type name again replaces the earlier factory.
void ComponentRegistry::Register(const std::string& type, Factory factory) { Registry()[type] = std::move(factory); }
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) {
    auto it = Registry().find(type);
    return it == Registry().end() ? nullptr : it->second();
}
bool ComponentRegistry::Has(const std::string& type) { return Registry().count(type) > 0; }
std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Registry()) out.push_back(k);
    return out;
}

// ------------------------------------------------------------------ templates

const Json& Templates::Get(const std::string& name) {
    // The returned reference points into the cache. Inserting into a std::map does not move its
    // elements, so it stays valid while nested templates are loaded, and ends when the entry is
    // erased.
    auto it = Cache().find(name);
    if (it != Cache().end()) return it->second;
    std::string res = "templates/" + name;
    // The name is checked before it is used to reach a file.
    if (!Resources::IsSafeName(name)) throw ContentError(res, "", "not a valid template name");
    auto j = Resources::LoadJson(res);
    if (!j) throw ContentError(res + ".json", "", "template not found");
    if (!j->IsObject()) throw ContentError(res + ".json", "/", "a template must be a JSON object");
    // Only templates parsed while the mode is on are noted; those cached earlier survive
    // DropTransient. A load that throws is neither noted nor cached, so the next Get tries again.
    if (s_transient) s_transientNames.push_back(name);
    return Cache()[name] = std::move(*j);
}

bool Templates::Exists(const std::string& name) { return Resources::Exists("templates/" + name, {".json"}); }

// Ends every reference handed out by Get, so it must not run while a build is using one.
void Templates::ClearCache() { Cache().clear(); }

namespace {

void DropTransient() {
    for (const std::string& name : s_transientNames) Cache().erase(name);
    s_transientNames.clear();
}

// One build in progress; the outermost one drops the transient templates when it ends.
struct BuildScope {
    BuildScope() { ++s_buildDepth; }
    // Runs on exceptions too, so a failed build also drops its transient templates and reports old
    // keys. Inner builds return early because the outer one may still be reading cached nodes.
    ~BuildScope() {
        if (--s_buildDepth != 0) return;
        if (s_transient) DropTransient();
        Fields::FlushOldKeyWarnings();
    }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};
} // namespace

void Templates::SetTransient(bool on) {
    s_transient = on;
    // During a build nothing is erased here, since BuildNode may be holding references to these
    // entries.
    if (!on && s_buildDepth == 0) DropTransient();
}

namespace {
// The keys a node may have. "comment" is accepted and otherwise ignored, and "template" is handled
// by BuildNode before ApplyNode runs.
const std::set<std::string> c_NodeKeys{"name",  "active",     "layer",    "tag",      "position", "rotation",
                                       "scale", "components", "children", "template", "comment"};

void ApplyNode(GameObject* obj, const Json& node, const std::string& file, const std::string& place, int depth);

GameObject* BuildNode(const Json& node, const std::string& file, const std::string& place, Transform* parent,
                      int depth) {
    // Depth grows by one for each child level and for each template reference, so a template that
    // includes itself stops here with an error instead of exhausting the stack.
    if (depth > 32) throw ContentError(file, place, "templates nest too deep (a template including itself?)");
    if (!node.IsObject()) throw ContentError(file, place, "a node must be an object");
    World* world = World::Current();
    GameObject* obj = nullptr;
    if (const Json* t = node.Find("template")) {
        if (!t->IsString()) throw ContentError(file, place + "/template", "expected a template name");
        const Json& inner = Templates::Get(t->AsString());
        // The named template is built completely first, with errors reported against its own file.
        // ApplyNode below then overrides its name or position and adds to its components and
        // children: an inner node with two components and an outer one with one make three.
        obj = BuildNode(inner, "templates/" + t->AsString() + ".json", "", parent, depth + 1);
    } else {
        obj = world->CreateObject("GameObject", parent);
    }
    ApplyNode(obj, node, file, place, depth);
    return obj;
}

// A node's "layer": a layer's name or its number.
int ReadLayer(const Json& l, const std::string& file, const std::string& place) {
    if (l.IsString()) {
        int idx = Layers::NameToLayer(l.AsString());
        if (idx < 0) throw ContentError(file, place + "/layer", "unknown layer '" + l.AsString() + "'");
        return idx;
    }
    // The limit of 32 matches the bits of the int that Layers::Mask fills.
    if (l.IsInt() && l.AsInt() >= 0 && l.AsInt() < 32) return l.AsInt();
    throw ContentError(file, place + "/layer", "expected a layer name or a number from 0 to 31");
}

// A node's "scale": one number for all three axes, or a vector.
glm::vec3 ReadScale(const Fields& f, const Json& s, const std::string& file, const std::string& place) {
    // A single 2 becomes (2, 2, 2).
    if (s.IsNumber()) {
        if (!Fields::Plausible(s.AsDouble())) throw ContentError(file, place + "/scale", Fields::c_RangeError);
        return glm::vec3(s.AsFloat());
    }
    // Left unset until Get fills it, which relies on the caller having checked that "scale" is
    // present.
    glm::vec3 sc;
    f.Get("scale", sc);
    return sc;
}

// One element of a node's "components": made by its type's name and read from its fields.
void AddComponentNode(GameObject* obj, const Json& cj, const std::string& file, const std::string& cplace) {
    // The component stays unattached until its fields are read and checked. An error before that
    // destroys it through the unique_ptr, and the object never holds a half-read component.
    if (!cj.IsObject()) throw ContentError(file, cplace, "a component must be an object");
    const Json& type = cj.At("type");
    if (!type.IsString()) throw ContentError(file, cplace + "/type", "missing component type");
    std::unique_ptr<Component> c = ComponentRegistry::Create(type.AsString());
    if (!c) throw ContentError(file, cplace + "/type", "unknown component type '" + type.AsString() + "'");
    Fields cf(cj, file, cplace);
    // The entry's own switch; "m_enabled" is not another spelling of it.
    cf.SetOldKey("enabled", "");
    bool enabled = true;
    cf.Get("enabled", enabled);
    const FieldTable* table = c->DeclaredFields();
    // Declared fields are read first, so Deserialize runs with them already set and may read
    // further keys. Only after both can leftover keys be called unknown.
    if (table) table->Read(*c, cf);
    c->Deserialize(cf);
    cf.CheckAllRead({"type", "comment"}, table ? table->KeyList() : std::string());
    c->SetSource(file, cplace);
    // Ownership moves to the object, so the raw pointer is kept for the switch below.
    Component* raw = obj->AddComponent(std::move(c));
    if (!enabled) raw->SetEnabled(false);
}

void ApplyNode(GameObject* obj, const Json& node, const std::string& file, const std::string& place, int depth) {
    // Checked before any value is applied. This also rejects "m_" spellings such as "m_layer", so
    // when f.Has("layer") is true below, node.At("layer") finds the current key.
    for (auto& [k, v] : node.members()) {
        if (c_NodeKeys.count(k)) continue;
        const std::string where = std::string(place).append("/").append(k);
        throw ContentError(file, where, "unknown node key '" + k + "'");
    }
    Fields f(node, file, place);
    // Name, tag and position start from what the object already has, so a node that omits them
    // keeps the values of the template it is based on.
    std::string name = obj->name();
    f.Get("name", name);
    obj->SetName(name);
    std::string tag = obj->tag();
    f.Get("tag", tag);
    obj->SetTag(tag);
    if (f.Has("layer")) obj->SetLayer(ReadLayer(node.At("layer"), file, place));
    Transform* t = obj->transform();
    glm::vec3 pos = t->localPosition();
    f.Get("position", pos);
    t->SetLocalPosition(pos);
    // Set only when given, for the same reason; q has no value of its own to fall back on.
    if (f.Has("rotation")) {
        glm::quat q;
        f.Get("rotation", q);
        t->SetLocalRotation(q);
    }
    if (f.Has("scale")) t->SetLocalScale(ReadScale(f, node.At("scale"), file, place));
    bool active = true;
    f.Get("active", active);
    // Without the key nothing is called, so an inner template that switched itself off is not
    // switched on by the default above.
    if (f.Has("active")) obj->SetActive(active);

    if (const Json* comps = node.Find("components")) {
        if (!comps->IsArray()) throw ContentError(file, place + "/components", "expected an array");
        for (size_t i = 0; i < comps->size(); ++i)
            AddComponentNode(obj, (*comps)[i], file, place + "/components/" + std::to_string(i));
    }
    if (const Json* kids = node.Find("children")) {
        if (!kids->IsArray()) throw ContentError(file, place + "/children", "expected an array");
        // Children hang under this node's transform and are built after its components. Each one's
        // index goes into its place, as in "/children/1/components/0".
        for (size_t i = 0; i < kids->size(); ++i)
            BuildNode((*kids)[i], file, place + "/children/" + std::to_string(i), t, depth + 1);
    }
}
} // namespace

GameObject* Templates::Instantiate(const Json& node, const std::string& file, Transform* parent) {
    BuildScope scope;
    World* world = World::Current();
    if (!world) throw ContentError(file, "", "no scene to build the template in");
    // Taken before anything is built, because AbortBuild needs it to know how far to undo.
    size_t mark = world->BuildMark();
    world->BeginBuild(nullptr);
    GameObject* root = nullptr;
    try {
        root = BuildNode(node, file, "", parent, 0);
    } catch (...) {
        // Drop whatever was built: a failed template leaves nothing behind.
        world->AbortBuild(mark);
        throw;
    }
    // A separate step from the building above: once EndBuild has started, a failed tree is removed
    // with Destroy and no longer with AbortBuild.
    try {
        world->EndBuild(root);
    } catch (const ContentError&) {
        // A node a component needs is missing (see Component::BindNodes): the half-woken
        // tree goes too.
        Component::Destroy(root);
        throw;
    }
    return root;
}

GameObject* Templates::Instantiate(const std::string& name, Transform* parent) {
    // Opened before Get so that node outlives the call below: the scope inside that call only
    // brings the depth back to 1, and a transient template is not dropped while still being read.
    BuildScope scope;
    const Json& node = Get(name);
    return Instantiate(node, "templates/" + name + ".json", parent);
}

// Builds the template in a world of its own that ends with this function, so nothing is left in
// the running scene. It returns normally when the template is sound and throws otherwise.
void Templates::Validate(const std::string& name) {
    BuildScope scope;
    World scratch;
    GameObject* root = nullptr;
    {
        const Json& node = Get(name);
        scratch.BeginBuild(nullptr);
        try {
            root = BuildNode(node, "templates/" + name + ".json", "", nullptr, 0);
        } catch (...) {
            scratch.AbortBuild(0);
            throw;
        }
        // Not woken: validation checks structure and fields, it runs no behaviour. It does
        // bind every component's nodes, so a node a component needs must be there.
        scratch.EndBuild(nullptr);
    }
    // Visits the whole tree with an explicit stack, each parent before its children, so that every
    // component binds its nodes.
    std::vector<Transform*> stack{root->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (auto& c : t->gameObject()->components()) c->BindNodes();
        for (Transform* ch : t->children()) stack.push_back(ch);
    }
}

GameObject* Instantiate(GameObject* original, Transform* parent, bool keepWorldPose) {
    if (!original) return nullptr;
    // The copy is made in the original's own world, not in World::Current().
    return original->world()->Clone(original, parent, keepWorldPose);
}

// ------------------------------------------------------------------ layers

void Layers::Set(std::vector<std::string> names) {
    // Keeps the list between 1 and 32 names. Extra names are cut off without an error here,
    // whereas Load refuses such a file before calling this.
    if (names.empty()) names.push_back("Default");
    if (names.size() > 32) names.resize(32);
    LayerNames() = std::move(names);
}

void Layers::Load() {
    auto j = Resources::LoadJson("settings/layers");
    if (!j) throw ContentError("settings/layers.json", "", "file not found (the layer names are needed)");
    const Json& arr = j->At("layers");
    if (!arr.IsArray()) throw ContentError("settings/layers.json", "/layers", "expected an array of layer names");
    std::vector<std::string> names;
    for (size_t i = 0; i < arr.size(); ++i) {
        if (!arr[i].IsString())
            throw ContentError("settings/layers.json", "/layers/" + std::to_string(i), "expected a name");
        names.push_back(arr[i].AsString());
    }
    if (names.size() > 32) throw ContentError("settings/layers.json", "/layers", "at most 32 layers");
    Set(std::move(names));
}

int Layers::NameToLayer(const std::string& name) {
    auto& n = LayerNames();
    // A name's position is its layer number. With duplicate names the first one is found; -1 means
    // unknown.
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return -1;
}

std::string Layers::LayerToName(int layer) {
    auto& n = LayerNames();
    // Numbers below zero or past the last name give an empty string.
    return layer >= 0 && static_cast<size_t>(layer) < n.size() ? n[static_cast<size_t>(layer)] : "";
}

// Sets one bit per layer: names at positions 0 and 4 give 1 + 16 = 17. Unknown names are skipped
// without an error, so a mask of only unknown names is 0.
int Layers::Mask(std::initializer_list<const char*> names) {
    int m = 0;
    for (const char* n : names) {
        int l = NameToLayer(n);
        if (l >= 0) m |= 1 << l;
    }
    return m;
}

} // namespace Engine
