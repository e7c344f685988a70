#pragma once
// Tyre marks on the ground: dark strips made of mark points. A wheel adds a point every
// frame it slides, passing the index the previous call returned so the strip continues;
// -1 starts a new strip. Older marks are overwritten once maxMarks are down.
//   { "type": "SkidMarks", "maxMarks": 2048, "width": 0.35, "color": "#20202080" }
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Drawn.h"

namespace Engine {

class DynamicGeometry;

class SkidMarks : public ComponentT<SkidMarks>, public Drawn<SkidMarks> {
public:
    static constexpr const char* c_TypeName = "SkidMarks";
    // False in a run that draws nothing (the match simulator): the cars lay no marks there.
    static bool Laid() { return s_laid; }
    static void SetLaid(bool laid) { s_laid = laid; }
    // Drawn only while enabled (see Drawn).
    void OnEnable() override { JoinFrames(); }
    void OnDisable() override { LeaveFrames(); }
    void Deserialize(const Fields& f) override;
    static const Engine::FieldTable& FieldList();

    int maxMarks = 2048;
    float width = 0.35f; // metres
    glm::vec4 color{0.12f, 0.12f, 0.12f, 0.55f};
    float groundOffset = 0.02f; // lifted off the surface along its normal
    float maxSegment = 2.0f;    // metres; a longer gap starts a new strip (a reused slot, a jump)

    // Adds a point at a world position on a surface with that normal; intensity 0..1 sets the
    // opacity. Returns the point's index for the next call of the same wheel.
    int AddSkidMark(const glm::vec3& position, const glm::vec3& normal, float intensity, int lastIndex);
    void Clear();
    size_t MarkCount() const { return m_count; }
    void AppendTo(DynamicGeometry& out) const;

private:
    struct Mark {
        glm::vec3 position;
        glm::vec3 normal;
        float intensity;
        int previous;            // -1: starts a strip
        unsigned previousSerial; // the previous point's serial (its slot may be reused since)
        unsigned serial;
        // The segment from the previous point, worked out once when the point is laid (both
        // ends stay where they are while the previous point lives): unit vectors across it at
        // either end; false when the two points are too close to draw between.
        bool segment;
        glm::vec3 acrossPrevious, acrossHere;
    };
    std::vector<Mark> m_marks;
    size_t m_next = 0;
    size_t m_count = 0;
    unsigned m_serial = 0;
    static inline bool s_laid = true;
};

} // namespace Engine
