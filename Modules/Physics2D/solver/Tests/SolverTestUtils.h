// Small scene builders shared by the solver tests.
#pragma once
#include <vector>

#include "Modules/Physics2D/solver/Scenes/SceneDescription.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"

namespace physics2d
{
// The step every solver test takes, seconds.
inline constexpr float kDt = 1.0f / 60.0f;

inline b2Body* TestMakeGround(b2World& world, float halfWidth = 40.0f, float y = 0.0f)
{
    b2BodyDef bd;
    bd.position.Set(0.0f, y - 0.5f);
    b2Body* ground = world.CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, 0.5f);
    b2FixtureDef fd;
    fd.shape = &box;
    ground->CreateFixture(&fd);
    return ground;
}

inline b2Body* TestMakeBox(b2World& world, b2Vec2 position, float halfExtent = 0.5f,
                           b2BodyType type = b2_dynamicBody, float density = 1.0f)
{
    b2BodyDef bd;
    bd.type = type;
    bd.position = position;
    b2Body* body = world.CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(halfExtent, halfExtent);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = density;
    fd.friction = 0.6f;
    body->CreateFixture(&fd);
    return body;
}

inline b2Body* TestMakeCircle(b2World& world, b2Vec2 position, float radius, b2BodyType type = b2_dynamicBody)
{
    b2BodyDef bd;
    bd.type = type;
    bd.position = position;
    b2Body* body = world.CreateBody(&bd);
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1.0f;
    body->CreateFixture(&fd);
    return body;
}

// A sensor box (trigger zone) of the given half extents on `body`.
inline b2Fixture* TestAddSensorBox(b2Body* body, float halfWidth, float halfHeight)
{
    b2PolygonShape zone;
    zone.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fd;
    fd.shape = &zone;
    fd.isSensor = true;
    return body->CreateFixture(&fd);
}

// The shared pyramid scene of unit boxes with the given base on a wide ground; returns the boxes.
inline void TestMakePyramid(b2World& world, int base, dynamic_array<b2Body*>* outBoxes)
{
    std::vector<b2Body*> bodies;
    physics2dscenes::BuildScene(physics2dscenes::MakePyramid(base), world, &bodies);
    for (b2Body* b : bodies)
    {
        if (outBoxes && b->GetType() != b2_staticBody)
            outBoxes->push_back(b);
    }
}

inline int TestCountAwake(b2World& world)
{
    int awake = 0;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        awake += (b->GetType() != b2_staticBody && b->IsAwake()) ? 1 : 0;
    return awake;
}
} // namespace physics2d
