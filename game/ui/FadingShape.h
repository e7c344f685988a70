#pragma once
// The full-screen transition shape that hides state changes.
#include <functional>

#include "game/core/SingletonMB.h"

class FadingShape : public Engine::ComponentT<FadingShape, SingletonMB<FadingShape>> {
public:
    static constexpr const char* c_TypeName = "FadingShape";

    float m_duration = 0.35f; // seconds of real time per transition

    void Deserialize(const Engine::Fields& f) override;
    void Awake() override { RegisterSingleton(); }
    void Update() override;

    // Covers the screen, then calls back.
    void Close(bool instant = false, std::function<void()> onDone = nullptr);
    // Uncovers the screen, then calls back.
    void Open(bool instant = false, std::function<void()> onDone = nullptr);
    // 0 fully open (transparent), 1 fully closed.
    float Coverage() const { return m_coverage; }
    bool IsClosed() const { return m_coverage >= 1.0f && m_target >= 1.0f; }

private:
    float m_coverage = 1.0f; // the game starts covered by the loading view
    float m_target = 1.0f;
    std::function<void()> m_onDone;
};
