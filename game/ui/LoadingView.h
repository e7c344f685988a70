#pragma once
// The view shown at launch: title art, a spinning wheel, a progress bar that fills over the
// minimum time and rotating tips. It notes the real time at which it opened and may close once
// its minimum duration has passed.
#include <vector>

#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

namespace Engine {
class UIImage;
class Text;
class Transform;
}

class LoadingView : public Engine::ComponentT<LoadingView, UIView> {
public:
    static constexpr const char* c_TypeName = "LoadingView";

    float m_minDuration = 3.0f;      // seconds of real time
    std::vector<std::string> m_tips; // string keys, one picked per launch

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Open(std::any parameters = {}) override;
    void Update() override;
    bool CanClose() const;
    // 0..1 of the minimum time shown so far.
    float Progress() const;

private:
    double m_openedAt = 0.0;
    Engine::Handle<Engine::UIImage> m_fill, m_spinner;
    Engine::Handle<Engine::Text> m_label, m_tip;
    Engine::Transform* m_spinnerTransform = nullptr;
    Engine::Transform* m_car = nullptr;
    int m_tipIndex = -1;
};
