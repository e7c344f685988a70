#pragma once
// Base of everything the UI draws (images, text, particles). A graphic describes itself as
// quads in its rectangle's local space; the canvas renderer places them on screen. It is also
// what pointer raycasts hit.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITexture.h"

namespace Engine {

struct UIVertex {
    glm::vec2 position; // local space, then screen pixels once placed
    glm::vec2 uv;
    glm::vec4 color;
};

// Quads of one texture. Vertices in groups of four (BL, TL, TR, BR).
struct UIMesh {
    std::vector<UIVertex> vertices;
    const UITexture* texture = nullptr;
    bool alphaTexture = false; // coverage in the red channel (font atlas)
    void Clear() {
        vertices.clear();
        texture = nullptr;
        alphaTexture = false;
    }
    void AddQuad(glm::vec2 min, glm::vec2 max, glm::vec4 uv, glm::vec4 color);
    void AddQuad(const glm::vec2 p[4], const glm::vec2 uv[4], glm::vec4 color);
};

class Canvas;

class Graphic : public Component {
public:
    glm::vec4 color() const { return m_color; }
    void SetColor(glm::vec4 c) { m_color = c; }
    float alpha() const { return m_color.a; }
    void SetAlpha(float a) { m_color.a = a; }
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool r) { m_raycastTarget = r; }
    // Drawn desaturated (the grey-out effect).
    bool greyscale() const { return m_greyscale; }
    void SetGreyscale(bool g) { m_greyscale = g; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // Fills the mesh in local space. May use several textures: it adds one mesh per texture.
    virtual void PopulateMesh(std::vector<UIMesh>& out) = 0;
    // Whether a local point counts as a hit (after the rectangle test).
    virtual bool HitTest(glm::vec2 /*local*/) const { return true; }
    // Content size for layout (-1 where the graphic has no opinion).
    virtual glm::vec2 PreferredSize() { return {-1.0f, -1.0f}; }

    // The content size changed: layout runs again if it measures this graphic.
    void NoteContentChanged();

    // The colour multiplied by every canvas group above (alpha).
    float InheritedAlpha() const;

    void Deserialize(const Fields& f) override;

    static const Engine::FieldTable& FieldList();

protected:
    glm::vec4 m_color{1.0f};
    bool m_raycastTarget = true;
    bool m_greyscale = false;

private:
    mutable Handle<RectTransform> m_rectTransform; // looked up once: it lives as long as the node
};

} // namespace Engine
