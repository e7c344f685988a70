/*
 * Turns the star buttons and "not now" into one Answer call, which closes the view and runs the
 * completion received by Open.
 */
#include "game/ui/ReviewView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ui/UIManager.h"

REGISTER_COMPONENT(ReviewView)

void ReviewView::BindNodes() {
    UIView::BindNodes();
    m_subs.clear();
    for (int i = 1; i <= 5; ++i) {
        auto* b = RequireChild<Engine::Button>("Panel/Stars/Star" + std::to_string(i));
        // i is captured by value, so each button keeps its own number.
        m_subs.push_back(b->onClick.Subscribe([this, i] { Answer(i); }));
    }
    auto* later = RequireChild<Engine::Button>("Panel/Later");
    m_subs.push_back(later->onClick.Subscribe([this] { Answer(0); }));
    m_subtitle.Reset(RequireChild<Engine::Text>("Panel/Text"));
}

void ReviewView::Open(std::any parameters) {
    // The pointer form of any_cast gives null for another type instead of throwing. It must come
    // before the move below.
    if (auto* f = std::any_cast<std::function<void(bool)>>(&parameters)) m_done = *f;
    UIView::Open(std::move(parameters));
}

void ReviewView::Answer(int stars) {
    m_lastAnswer = stars;
    if (stars > 0) Engine::Log::Info("[ReviewView] Rated " + std::to_string(stars) + " stars");
    if (UIManager* ui = Ctx().screens.Get()) ui->CloseView(Id());
    // The flow is complete whatever the answer: the rules wait for the next step of games.
    if (auto done = std::move(m_done)) done(true);
    // A moved-from std::function has no specified state, so it is emptied explicitly.
    m_done = nullptr;
}
