#pragma once
// Children in a grid of equal cells, filled row by row from the top-left.
#include "engine/ui/LayoutGroup.h"

namespace Engine {

class GridLayoutGroup : public ComponentT<GridLayoutGroup, LayoutGroup> {
public:
    static constexpr const char* c_TypeName = "GridLayoutGroup";
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    glm::vec2 m_cellSize{100.0f, 100.0f};
    glm::vec2 m_spacing{0.0f};
    Constraint m_constraint = Constraint::Flexible;
    int m_constraintCount = 2;

    void Arrange(RectTransform* self) override;
    glm::vec2 PreferredSize(RectTransform* self) override;
    static const Engine::FieldTable& FieldList();
    // Columns and rows for n children in a rectangle of that width.
    glm::ivec2 GridSize(int n, float width) const;
};

} // namespace Engine
