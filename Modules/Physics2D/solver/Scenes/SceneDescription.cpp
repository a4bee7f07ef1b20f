// The solver scenes, from fixed formulas and a fixed-seed generator, and their build into a world.
#include "Modules/Physics2D/solver/Scenes/SceneDescription.h"

#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"

namespace physics2dscenes
{
namespace
{
BodyDesc Scene_Static(float x, float y, float hx, float hy)
{
    BodyDesc b;
    b.isStatic = true;
    b.x = x;
    b.y = y;
    b.hx = hx;
    b.hy = hy;
    return b;
}

// Small linear congruential generator: same sequence on every platform.
struct SceneRandom
{
    unsigned state = 12345u;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return (float)((state >> 8) & 0xFFFFFF) / (float)0x1000000;
    }
};

void Scene_AddPyramid(SceneDesc& scene, int base, float centreX)
{
    for (int row = 0; row < base; ++row)
    {
        int count = base - row;
        for (int i = 0; i < count; ++i)
        {
            BodyDesc b;
            b.x = centreX - count * 0.5f + 0.5f + i * 1.0f;
            b.y = 0.5f + row * 1.0f;
            scene.bodies.push_back(b);
        }
    }
}
} // namespace

SceneDesc MakePyramid(int base)
{
    SceneDesc scene;
    scene.name = "Pyramid" + std::to_string(base);
    scene.bodies.push_back(Scene_Static(0.0f, -0.5f, 100.0f, 0.5f));
    Scene_AddPyramid(scene, base, 0.0f);
    return scene;
}

SceneDesc MakeManyPyramids(int count, int base)
{
    SceneDesc scene;
    scene.name = "Pyramids" + std::to_string(count) + "x" + std::to_string(base);
    scene.allowSleep = false;
    const float spacing = base + 2.0f; // a gap of two between neighbouring bases
    const float width = count * spacing;
    scene.bodies.push_back(Scene_Static(0.0f, -0.5f, width * 0.5f + 1.0f, 0.5f));
    for (int p = 0; p < count; ++p)
        Scene_AddPyramid(scene, base, -width * 0.5f + spacing * (p + 0.5f));
    return scene;
}

SceneDesc MakeMixedContainer(int count)
{
    SceneDesc scene;
    scene.name = "Mixed" + std::to_string(count);
    int columns = count >= 8000 ? 100 : 50;
    float width = columns * 1.1f;
    scene.bodies.push_back(Scene_Static(0.0f, -0.5f, width * 0.5f + 1.0f, 0.5f));
    scene.bodies.push_back(Scene_Static(-width * 0.5f - 0.5f, 40.0f, 0.5f, 40.0f));
    scene.bodies.push_back(Scene_Static(width * 0.5f + 0.5f, 40.0f, 0.5f, 40.0f));
    SceneRandom rng;
    for (int i = 0; i < count; ++i)
    {
        BodyDesc b;
        b.x = -width * 0.5f + 0.55f + (i % columns) * 1.1f + 0.1f * (rng.Next() - 0.5f);
        b.y = 0.6f + (i / columns) * 1.1f;
        b.angle = rng.Next() * 3.0f;
        if (i % 2)
        {
            b.shape = ShapeKind::Circle;
            b.hx = 0.3f + 0.2f * rng.Next();
        }
        else
        {
            b.hx = 0.25f + 0.2f * rng.Next();
            b.hy = 0.25f + 0.2f * rng.Next();
        }
        scene.bodies.push_back(b);
    }
    return scene;
}

SceneDesc MakeManySleeping(int count)
{
    SceneDesc scene;
    scene.name = "Sleeping" + std::to_string(count);
    scene.disturbEverySteps = 60; // 1 % of the boxes kicked once a second
    scene.disturbStride = 100;
    int columns = 100;
    for (int i = 0; i < count; ++i)
    {
        float x = (i % columns) * 3.0f;
        float y = (i / columns) * 3.0f;
        scene.bodies.push_back(Scene_Static(x, y - 0.25f, 1.0f, 0.25f));
        BodyDesc b;
        b.x = x;
        b.y = y + 0.5f;
        scene.bodies.push_back(b);
    }
    return scene;
}

SceneDesc MakeRevoluteChain(int links)
{
    SceneDesc scene;
    scene.name = "Chain" + std::to_string(links);
    scene.bodies.push_back(Scene_Static(0.0f, 40.0f, 0.5f, 0.5f));
    for (int i = 0; i < links; ++i)
    {
        BodyDesc b;
        b.x = 0.5f + i * 1.0f;
        b.y = 40.0f;
        b.hx = 0.5f;
        b.hy = 0.125f;
        b.density = 20.0f;
        b.friction = 0.2f;
        scene.bodies.push_back(b);
        scene.joints.push_back(RevoluteDesc{i, i + 1, (float)i, 40.0f});
    }
    return scene;
}

SceneDesc MakeBulletsAgainstWall(int count)
{
    SceneDesc scene;
    scene.name = "Bullets" + std::to_string(count);
    scene.gravityY = 0.0f;
    scene.continuous = true;
    scene.bodies.push_back(Scene_Static(30.0f, 0.0f, 0.05f, 60.0f));
    for (int i = 0; i < count; ++i)
    {
        BodyDesc b;
        b.bullet = true;
        b.x = -5.0f - (i % 10) * 2.0f;
        b.y = -50.0f + (i / 10) * 5.0f + (i % 10) * 0.3f;
        b.vx = 150.0f + 10.0f * (i % 7);
        b.vy = (float)((i % 5) - 2);
        b.hx = 0.1f;
        b.hy = 0.1f;
        scene.bodies.push_back(b);
    }
    return scene;
}

SceneDesc MakeFallingBox()
{
    SceneDesc scene;
    scene.name = "FallingBox";
    scene.bodies.push_back(Scene_Static(0.0f, -0.5f, 20.0f, 0.5f));
    BodyDesc b;
    b.x = 0.0f;
    b.y = 4.0f;
    b.angle = 0.3f;
    scene.bodies.push_back(b);
    return scene;
}

SceneDesc MakeBoxStack(int count)
{
    SceneDesc scene;
    scene.name = "Stack" + std::to_string(count);
    scene.bodies.push_back(Scene_Static(0.0f, -0.5f, 20.0f, 0.5f));
    for (int i = 0; i < count; ++i)
    {
        BodyDesc b;
        b.y = 0.5f + i * 1.0f;
        scene.bodies.push_back(b);
    }
    return scene;
}

void BuildScene(const SceneDesc& scene, physics2d::b2World& world, std::vector<physics2d::b2Body*>* bodies)
{
    using namespace physics2d;
    std::vector<b2Body*> created;
    created.reserve(scene.bodies.size());
    for (const BodyDesc& d : scene.bodies)
    {
        b2BodyDef bd;
        bd.type = d.isStatic ? b2_staticBody : b2_dynamicBody;
        bd.position.Set(d.x, d.y);
        bd.angle = d.angle;
        bd.linearVelocity.Set(d.vx, d.vy);
        bd.bullet = d.bullet;
        b2Body* body = world.CreateBody(&bd);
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
        body->CreateFixture(&fd);
        created.push_back(body);
    }
    for (const RevoluteDesc& j : scene.joints)
    {
        b2RevoluteJointDef jd;
        jd.Initialize(created[j.bodyA], created[j.bodyB], b2Vec2(j.anchorX, j.anchorY));
        world.CreateJoint(&jd);
    }
    if (bodies)
        bodies->insert(bodies->end(), created.begin(), created.end());
}
} // namespace physics2dscenes
