/*
 * Keeps the marks in a ring of maxMarks slots. AddSkidMark fills the next slot and links it to the
 * caller's previous point by index and serial, working out the strip's sideways directions once.
 * AppendTo later walks the slots and draws a quad for each link whose older end is still the same
 * point.
 */
#include "engine/render/SkidMarks.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"
#include "engine/render/DynamicGeometry.h"

namespace Engine {

REGISTER_COMPONENT(SkidMarks)

const Engine::FieldTable& SkidMarks::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("maxMarks", &SkidMarks::maxMarks),     Engine::Field("width", &SkidMarks::width),
        Engine::Field("color", &SkidMarks::color),           Engine::Field("groundOffset", &SkidMarks::groundOffset),
        Engine::Field("maxSegment", &SkidMarks::maxSegment),
    };
    return table;
}

void SkidMarks::Deserialize(const Fields& f) {
    if (maxMarks < 2 || maxMarks > 1 << 20) f.Fail("maxMarks", "must be between 2 and 1048576");
}

int SkidMarks::AddSkidMark(const glm::vec3& position, const glm::vec3& normal, float intensity, int lastIndex) {
    // The ring is allocated with the first point and again when maxMarks changes, which drops the
    // marks laid so far.
    if (m_marks.size() != static_cast<size_t>(maxMarks)) {
        m_marks.assign(static_cast<size_t>(std::max(2, maxMarks)), Mark{});
        m_next = m_count = 0;
    }
    glm::vec3 n = glm::length(normal) > 1e-6f ? glm::normalize(normal) : glm::vec3(0, 1, 0);
    size_t idx = m_next;
    Mark& m = m_marks[idx];
    m.position = position + n * groundOffset;
    m.normal = n;
    m.intensity = std::clamp(intensity, 0.0f, 1.0f);
    // A strip continues only from a live point close by: the slot of an old point may hold
    // another wheel's newer mark by now.
    m.previous = -1;
    m.previousSerial = 0;
    m.segment = false;
    // An index equal to idx is refused because that slot is being overwritten by this very point.
    if (lastIndex >= 0 && static_cast<size_t>(lastIndex) < m_marks.size() && static_cast<size_t>(lastIndex) != idx) {
        const Mark& p = m_marks[static_cast<size_t>(lastIndex)];
        if (p.serial != 0 && glm::length(p.position - m.position) <= maxSegment) {
            m.previous = lastIndex;
            m.previousSerial = p.serial;
            glm::vec3 dir = m.position - p.position;
            m.segment = glm::length(dir) >= 1e-5f;
            if (m.segment) {
                m.acrossPrevious = glm::normalize(glm::cross(dir, p.normal));
                m.acrossHere = glm::normalize(glm::cross(dir, m.normal));
            }
        }
    }
    // Counted up before use, so the first serial is 1 and 0 stands for a slot never written.
    m.serial = ++m_serial;
    m_next = (m_next + 1) % m_marks.size();
    m_count = std::min(m_count + 1, m_marks.size());
    return static_cast<int>(idx);
}

void SkidMarks::Clear() {
    m_marks.clear();
    m_next = m_count = 0;
}

void SkidMarks::AppendTo(DynamicGeometry& out) const {
    if (m_count == 0) return;
    out.Begin("", false, true);
    for (const Mark& m : m_marks) {
        if (m.serial == 0 || m.previous < 0 || !m.segment) continue;
        const Mark& p = m_marks[static_cast<size_t>(m.previous)];
        // With 4 slots, the fifth point reuses slot 0 with serial 5; the point in slot 1 still
        // remembers serial 1, so its quad is dropped instead of stretching to the new mark.
        if (p.serial != m.previousSerial) continue; // overwritten since
        glm::vec3 sideA = m.acrossPrevious * (width * 0.5f);
        glm::vec3 sideB = m.acrossHere * (width * 0.5f);
        glm::vec4 ca = color, cb = color;
        // Each end takes its own point's intensity, so opacity blends along the strip.
        ca.a *= p.intensity;
        cb.a *= m.intensity;
        DynamicVertex a{p.position - sideA, {0, 0}, ca, 0}, b{p.position + sideA, {0, 1}, ca, 0};
        DynamicVertex c{m.position + sideB, {1, 1}, cb, 0}, d{m.position - sideB, {1, 0}, cb, 0};
        out.Triangle(a, b, c);
        out.Triangle(a, c, d);
    }
}

} // namespace Engine
