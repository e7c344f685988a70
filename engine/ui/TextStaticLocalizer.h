#pragma once
// Puts the translation of one key into the Text of its object, and follows locale changes
// while active. Templates give it as {"type": "TextStaticLocalizer", "stringKey": "..."} next to
// the Text, whose authored text is the English one.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace Engine {

class TextStaticLocalizer : public ComponentT<TextStaticLocalizer> {
public:
    static constexpr const char* c_TypeName = "TextStaticLocalizer";
    std::string stringKey;
    bool autosync = true;

    static const Engine::FieldTable& FieldList();
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void RefreshText();
    void OnLocaleDidChange(const std::string& locale);

private:
    Subscription m_sub;
    bool m_warned = false;
};

} // namespace Engine
