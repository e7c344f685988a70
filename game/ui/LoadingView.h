#pragma once
// The view shown at launch; it may close once it has been open for its minimum real time.
#include "game/ui/UIView.h"

class LoadingView : public Engine::ComponentT<LoadingView, UIView> {
public:
    static constexpr const char* c_TypeName = "LoadingView";

    float m_minDuration = 3.0f; // seconds of real time

    void Deserialize(const Engine::Fields& f) override;
    void OpenView() override;
    bool CanClose() const;

private:
    double m_openedAt = 0.0;
};
