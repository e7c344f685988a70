/*
 * Writes the translation of stringKey into the Text on the same object, on every enable and, with
 * autosync on, at locale changes while enabled. Both routes end in RefreshText. An empty key or an
 * absent Text leaves everything as it is, and m_warned limits the component to one warning for
 * either cause.
 */
#include "engine/ui/TextStaticLocalizer.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/localize/Localizer.h"
#include "engine/ui/Text.h"

namespace Engine {

REGISTER_COMPONENT(TextStaticLocalizer)

const Engine::FieldTable& TextStaticLocalizer::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("stringKey", &TextStaticLocalizer::stringKey),
        Engine::Field("autosync", &TextStaticLocalizer::autosync),
    };
    return table;
}

void TextStaticLocalizer::OnEnable() {
    m_sub = Localizer::Instance().OnLocaleDidChange.Subscribe([this](const std::string& l) { OnLocaleDidChange(l); });
    // Written on every enable: the first one, and a label shown again after a locale change.
    RefreshText();
}

void TextStaticLocalizer::Start() {
    if (stringKey.empty() && !m_warned) {
        m_warned = true;
        Log::Warning("[TextStaticLocalizer] " + gameObject()->name() + ": no string key to localize.");
    }
}

// The callback holds this, so the subscription ends here; locale changes missed while disabled are
// made up for by the refresh in OnEnable.
void TextStaticLocalizer::OnDisable() { m_sub.Reset(); }

void TextStaticLocalizer::RefreshText() {
    // Silent here, since Start reports the empty key.
    if (stringKey.empty()) return;
    if (Text* t = gameObject()->GetComponent<Text>()) {
        t->SetText(Localizer::Localize(stringKey));
        return;
    }
    if (!m_warned) {
        m_warned = true;
        Log::Warning("[TextStaticLocalizer] No supported text component to localize.");
    }
}

void TextStaticLocalizer::OnLocaleDidChange(const std::string&) {
    if (autosync) RefreshText();
}

} // namespace Engine
