#pragma once
// The football arena: balls that cars push into goals. A goal blows up around the ball with
// damage and a push that fall off with the square of the distance, credited to the car that
// touched the ball last (which is pushed but not hurt), and the ball kicks off again.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/match/Arena.h"

namespace Engine {
class Collider;
}
class Car;
class FootballBall;

class FootArena : public Engine::ComponentT<FootArena, Arena> {
public:
    static constexpr const char* c_TypeName = "FootArena";

    float m_effectZoneRadius = 20.0f;
    float m_damage = 15.0f;
    float m_push = 15.0f;
    float m_zoomOutFov = 60.0f; // degrees, the field of view a player's goal zooms out to

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void Start() override;
    void StartGame() override;
    void StopGame() override;

    void OnGoalScored(FootballBall* ball, Car* owner, Engine::Collider* goalTrigger);
    // Two computer cars in three play a ball: each drives to the side of its ball away from the
    // nearer goal, then through the ball toward that goal.
    std::optional<glm::vec3> ObjectiveFor(const glm::vec3& position, int index) const override;
    // The blast of a goal at centre, credited to owner (nullptr: nobody touched the ball).
    void ApplyGoalEffect(Car* owner, const glm::vec3& centre);
    // Falloff of the blast for a squared horizontal distance: 0 at the centre, 1 at the rim.
    float Falloff(float squaredDistance) const;
    // What the blast does to a car at carPosition: nothing out of range; the owner's car is
    // pushed without damage.
    struct GoalHit {
        bool inRange = false;
        glm::vec3 direction{0.0f, 1.0f, 0.0f};
        float damage = 0.0f;
        float push = 0.0f;
    };
    GoalHit HitAt(const glm::vec3& carPosition, const glm::vec3& centre, bool isOwner) const;
    const std::vector<Engine::Handle<FootballBall>>& Balls() const { return m_balls; }
    int Goals() const { return m_goals; }
    // Goals whose ball a car touched last: that car scored them (and the blast is its hit).
    int CreditedGoals() const { return m_creditedGoals; }
    // Goals the player's car scored (the scoreboard: the player against the rest).
    int PlayerGoals() const { return m_playerGoals; }

private:
    Engine::Routine ZoomOut();
    std::vector<Engine::Handle<FootballBall>> m_balls;
    std::vector<Engine::Subscription> m_goalSubs;
    Engine::RoutineId m_zoom;
    int m_goals = 0;
    int m_creditedGoals = 0;
    int m_playerGoals = 0;
    std::vector<glm::vec3> m_goals_; // the goal triggers' centres (world space)
};
