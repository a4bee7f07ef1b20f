// The peer library behind the benchmark's Sim interface: a timing reference only. This is the
// one file that includes its header.
#include <box2d/box2d.h>

#include <vector>

#include "bench/Physics2D/BenchSim.h"

namespace physics2dbench
{
namespace
{
class PeerSim final : public Sim
{
public:
    explicit PeerSim(const SceneDesc& scene) : m_scene(scene), m_world(b2Vec2(0.0f, scene.gravityY))
    {
        // Discrete scenes: no continuous collision (the project runs it for bullets only).
        m_world.SetContinuousPhysics(scene.continuous);
        m_world.SetAllowSleeping(scene.allowSleep);
        for (const BodyDesc& d : scene.bodies)
        {
            b2BodyDef bd;
            bd.type = d.isStatic ? b2_staticBody : b2_dynamicBody;
            bd.position.Set(d.x, d.y);
            bd.angle = d.angle;
            bd.linearVelocity.Set(d.vx, d.vy);
            bd.bullet = d.bullet;
            b2Body* body = m_world.CreateBody(&bd);
            b2PolygonShape box;
            b2CircleShape circle;
            b2FixtureDef fd;
            if (d.shape == ShapeKind::Box)
            {
                box.SetAsBox(d.hx, d.hy);
                fd.shape = &box;
            }
            else
            {
                circle.m_radius = d.hx;
                fd.shape = &circle;
            }
            fd.density = d.density;
            fd.friction = d.friction;
            fd.restitution = d.restitution;
            fd.restitutionThreshold = 1.0f;
            body->CreateFixture(&fd);
            m_bodies.push_back(body);
        }
        for (const RevoluteDesc& j : scene.joints)
        {
            b2RevoluteJointDef jd;
            jd.Initialize(m_bodies[j.bodyA], m_bodies[j.bodyB], b2Vec2(j.anchorX, j.anchorY));
            m_world.CreateJoint(&jd);
        }
    }
    void Step() override { m_world.Step(m_scene.dt, m_scene.velocityIterations, m_scene.positionIterations); }
    SimStats Stats() override
    {
        SimStats stats;
        stats.contacts = m_world.GetContactCount();
        for (b2Body* b : m_bodies)
            stats.awakeBodies += (b->GetType() != b2_staticBody && b->IsAwake()) ? 1 : 0;
        return stats;
    }
    void Kick(int index, float vx, float vy) override
    {
        m_bodies[index]->SetAwake(true);
        m_bodies[index]->SetLinearVelocity(b2Vec2(vx, vy));
    }
    void Position(int index, float* x, float* y, float* angle) override
    {
        *x = m_bodies[index]->GetPosition().x;
        *y = m_bodies[index]->GetPosition().y;
        *angle = m_bodies[index]->GetAngle();
    }

private:
    SceneDesc m_scene;
    b2World m_world;
    std::vector<b2Body*> m_bodies;
};
} // namespace

std::unique_ptr<Sim> MakePeerSim(const SceneDesc& scene)
{
    return std::make_unique<PeerSim>(scene);
}
} // namespace physics2dbench
