// The engine side of 2D physics against the bare solver: the same scene stepped through game
// objects (Rigidbody2D, colliders, contact reporting, pose write-back) and through the solver alone;
// and the pose write-back of many moving bodies into their Transforms against copying the same
// poses into a dense array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/solver/Scenes/SceneDescription.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
using physics2dscenes::BodyDesc;
using physics2dscenes::SceneDesc;

// 10,000 dynamic circles far apart, moving without gravity: every body moves every step and no
// contact exists, so the step is cheap and the write-back dominates.
SceneDesc EngineBench_MovingField(int count)
{
    SceneDesc scene;
    scene.name = "Moving" + std::to_string(count);
    scene.gravityY = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        BodyDesc b;
        b.shape = physics2dscenes::ShapeKind::Circle;
        b.hx = 0.25f;
        b.x = (i % 100) * 3.0f;
        b.y = (i / 100) * 3.0f;
        b.vx = 0.5f;
        b.vy = 0.25f;
        scene.bodies.push_back(b);
    }
    return scene;
}

// A manager with its default scene, installed as the process's, and the scene as game objects: a
// static description becomes a collider on the ground body, a moving one a game object with a
// Rigidbody2D and its collider.
class EngineBench_World
{
public:
    explicit EngineBench_World(const SceneDesc& desc)
    {
        SetPhysicsManager2D(&m_Manager);
        m_Manager.Initialize();
        m_Manager.SetGravity(Vector2f(0.0f, desc.gravityY));
        for (const BodyDesc& b : desc.bodies)
        {
            GameObject* go = CreateGameObject("body");
            m_Objects.push_back(go->GetInstanceID());
            go->GetTransformPtr()->SetPosition(Vector3f(b.x, b.y, 0.0f));
            go->GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), b.angle));
            Rigidbody2D* rigidbody = nullptr;
            if (!b.isStatic)
                rigidbody = AddComponent<Rigidbody2D>(*go);
            if (b.shape == physics2dscenes::ShapeKind::Circle)
                AddComponent<CircleCollider2D>(*go)->SetRadius(b.hx);
            else
                AddComponent<BoxCollider2D>(*go)->SetSize(Vector2f(2.0f * b.hx, 2.0f * b.hy));
            if (rigidbody != nullptr)
                rigidbody->SetVelocity(Vector2f(b.vx, b.vy));
        }
        m_Scene = m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene());
    }
    ~EngineBench_World()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediateByID(*it);
        m_Manager.Cleanup();
        SetPhysicsManager2D(nullptr);
    }
    bool Step(float dt)
    {
        m_Time += dt;
        return m_Manager.Simulate(*m_Scene, dt, m_Time);
    }

private:
    PhysicsManager2D m_Manager;
    PhysicsScene2DInstance* m_Scene = nullptr;
    std::vector<SInt32> m_Objects;
    double m_Time = 0.0;
};

void EngineBench_Engine(benchmark::State& state, const SceneDesc& desc)
{
    EngineBench_World world(desc);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Step(desc.dt));
}

void EngineBench_Bare(benchmark::State& state, const SceneDesc& desc, std::vector<float>* poses)
{
    physics2d::b2World world(physics2d::b2Vec2(0.0f, desc.gravityY));
    std::vector<physics2d::b2Body*> bodies;
    physics2dscenes::BuildScene(desc, world, &bodies);
    for (auto _ : state)
    {
        world.Step(desc.dt, desc.velocityIterations, desc.positionIterations);
        if (poses == nullptr)
            continue;
        // The dense counterpart of the write-back: position and angle of every body.
        float* out = poses->data();
        for (const physics2d::b2Body* body : bodies)
        {
            out[0] = body->GetPosition().x;
            out[1] = body->GetPosition().y;
            out[2] = body->GetAngle();
            out += 3;
        }
        benchmark::DoNotOptimize(poses->data());
    }
}

void BM_EngineMixed2000(benchmark::State& state)
{
    EngineBench_Engine(state, physics2dscenes::MakeMixedContainer(2000));
}
void BM_BareMixed2000(benchmark::State& state)
{
    EngineBench_Bare(state, physics2dscenes::MakeMixedContainer(2000), nullptr);
}
void BM_EngineMoving10000(benchmark::State& state)
{
    EngineBench_Engine(state, EngineBench_MovingField(10000));
}
void BM_BareMovingDense10000(benchmark::State& state)
{
    const SceneDesc desc = EngineBench_MovingField(10000);
    std::vector<float> poses(desc.bodies.size() * 3);
    EngineBench_Bare(state, desc, &poses);
}
} // namespace

BENCHMARK(BM_BareMixed2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineMixed2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMovingDense10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineMoving10000)->Unit(benchmark::kMicrosecond);
