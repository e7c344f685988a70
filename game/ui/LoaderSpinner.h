#pragma once
// Turns its object about the screen axis while active, on real time (the loaders of the
// online screens keep turning under a paused game).
#include "engine/core/Component.h"

class LoaderSpinner : public Engine::ComponentT<LoaderSpinner> {
public:
    static constexpr const char* c_TypeName = "LoaderSpinner";
    float m_degreesPerSecond = -240.0f; // negative: clockwise
    static const Engine::FieldTable& FieldList();
    void Update() override;
};
