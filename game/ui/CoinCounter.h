#pragma once
// The wallet header's coin counter: shows the coin balance ("12.3k" past 9999), counts up or
// down to a new balance a quarter of the way per frame with a pulse, holds still while the
// reward screen is up (so a gift lands in front of the player) and opens the shop on a tap.
// The header calls Show when it opens and Hide when it closes; it listens only in between.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Text;
}

class CoinCounter : public Engine::ComponentT<CoinCounter> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "CoinCounter";
    // Frames between two flips of the pulse while counting (2: every third frame).
    float m_frameSkip = 2.0f;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    // What the label reads for a balance: the whole number up to 9999, then tenths of
    // thousands in the language's short form ("10k", "10.2k" in English, "10,2 k" in
    // French); halves go to the even neighbour at both steps (Engine::Formats::Compact).
    static std::string Format(double coins);

    float Target() const { return m_current; }
    float Shown() const { return m_tmp; }
    bool Listening() const { return m_currencySub.Connected(); }

private:
    void Repaint();
    Engine::Handle<Engine::Text> m_label;
    float m_current = 0.0f; // the balance to reach
    float m_tmp = 0.0f;     // the balance shown
    int m_frames = 0;
    bool m_scaledUp = false;
    Engine::Subscription m_currencySub, m_clickSub;
};
