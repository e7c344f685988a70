#pragma once
// The fields a component class reads from its template entry, declared once: each entry names
// the content key and the member it fills, and the member's C++ type decides how the value is
// read and checked (Fields::Get). A class lists its table in a static FieldList():
//   const Engine::FieldTable& Skybox::FieldList() {
//       static const Engine::FieldTable table{
//           Engine::Field("turnSpeed", &Skybox::m_turnSpeed),
//           Engine::EnumField("mode", &Skybox::m_mode, {{"Day", Mode::Day}, {"Night", Mode::Night}}),
//       };
//       return table;
//   }
// A class derived from another with a table starts from it: Base::FieldList().With({...}).
// The template builder reads the table's fields into the new component, then calls its
// Deserialize, the hook for what a plain copy cannot do (a value checked against another,
// a sprite looked up, a key read in two shapes). Keys are written without the member's "m_";
// the old spelling is still read (see Fields).
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Template.h"

namespace Engine {

class FieldTable {
public:
    struct Entry {
        std::string key;
        // The old key still read in its place ("m_" + key unless the field was renamed).
        std::string oldKey;
        std::function<void(Component&, const Fields&)> read;
    };

    FieldTable(std::initializer_list<Entry> entries);
    // This table's fields (a base class's) and then these.
    FieldTable With(std::initializer_list<Entry> entries) const;

    // Reads every field present in f into c (a component of the table's class).
    void Read(Component& c, const Fields& f) const;
    const Entry* Find(std::string_view key) const;
    const std::vector<Entry>& entries() const { return m_entries; }
    // The keys, comma separated, for error messages.
    std::string KeyList() const;

private:
    std::vector<Entry> m_entries;
};

namespace FieldDetail {
inline std::string OldKey(const char* key) { return std::string("m_") + key; }
} // namespace FieldDetail

// A field read with Fields::Get into the member of the class C.
template <class C, class M>
FieldTable::Entry Field(const char* key, M C::*member) {
    return {key, FieldDetail::OldKey(key),
            [key, member](Component& c, const Fields& f) { f.Get(key, static_cast<C&>(c).*member); }};
}

// A field whose value is one of the given names.
template <class C, class E>
FieldTable::Entry EnumField(const char* key, E C::*member, std::initializer_list<std::pair<const char*, E>> names) {
    std::vector<std::pair<const char*, E>> list(names);
    return {key, FieldDetail::OldKey(key),
            [key, member, list](Component& c, const Fields& f) { f.GetEnum(key, static_cast<C&>(c).*member, list); }};
}

// A field renamed beyond its "m_": oldKey is still read for it.
inline FieldTable::Entry Renamed(FieldTable::Entry entry, const char* oldKey) {
    entry.oldKey = oldKey;
    return entry;
}

} // namespace Engine
