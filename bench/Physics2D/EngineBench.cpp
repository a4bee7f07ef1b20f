// The engine side of 2D physics against the bare solver: the same scene stepped through game
// objects (Rigidbody2D, colliders, contact messages to a receiver on every object, pose write-back)
// and through the solver alone; and the pose write-back of many moving bodies into their Transforms
// against copying the same poses into a dense array.
//
// Each run builds its scene, warms up untimed, then times a fixed number of steps, so both sides
// time the same stretch of the simulation. The counters give the median step (wall and stepping-
// thread CPU time, the figure to compare on a loaded machine) and the work done (contacts, awake
// bodies) as a check that both sides simulate the same thing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <time.h>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/solver/Scenes/SceneDescription.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
using physics2dscenes::BodyDesc;
using physics2dscenes::SceneDesc;

const int kEngineBenchWarmUpSteps = 60;
const int kEngineBenchTimedSteps = 200;

// The engine's defaults where the description has its own: both sides then simulate the same bodies
// (material friction, no angular damping).
SceneDesc EngineBench_Prepare(SceneDesc scene)
{
    for (BodyDesc& b : scene.bodies)
        b.friction = PhysicsMaterial2D::kDefaultFriction;
    return scene;
}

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
    return EngineBench_Prepare(scene);
}

// The receiver of the contact messages: one per game object (every object has a Transform). The
// message table cannot forget a handler, so runs without receivers are registered (and run) first.
long long s_EngineBench_Messages = 0;
void EngineBench_Receive(void*, const EngineMessage&, MessageData&)
{
    ++s_EngineBench_Messages;
}

void EngineBench_RegisterReceiver()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    for (const EngineMessage* message :
         {&kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D, &kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D})
        GetMessageHandlerTable().RegisterHandler(Transform::GetTypeStatic(), *message, EngineBench_Receive);
}

struct EngineBench_Stats
{
    int contacts = 0;
    int awake = 0;
};

EngineBench_Stats EngineBench_Count(physics2d::b2World& world)
{
    EngineBench_Stats stats;
    stats.contacts = world.GetContactCount();
    for (physics2d::b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        stats.awake += body->GetType() != physics2d::b2_staticBody && body->IsAwake() ? 1 : 0;
    return stats;
}

class EngineBench_Sim
{
public:
    virtual ~EngineBench_Sim() = default;
    virtual void Step() = 0;
    virtual EngineBench_Stats Stats() = 0;
};

// A manager with its default scene, installed as the process's, and the scene as game objects: a
// static description becomes a collider on the ground body, a moving one a game object with a
// Rigidbody2D and its collider.
class EngineBench_World : public EngineBench_Sim
{
public:
    EngineBench_World(const SceneDesc& desc, bool receivers) : m_Dt(desc.dt)
    {
        if (receivers)
            EngineBench_RegisterReceiver();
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
            {
                rigidbody = AddComponent<Rigidbody2D>(*go);
                rigidbody->SetDrag(0.0f, 0.0f);
            }
            if (b.shape == physics2dscenes::ShapeKind::Circle)
                AddComponent<CircleCollider2D>(*go)->SetRadius(b.hx);
            else
                AddComponent<BoxCollider2D>(*go)->SetSize(Vector2f(2.0f * b.hx, 2.0f * b.hy));
            if (rigidbody != nullptr)
                rigidbody->SetVelocity(Vector2f(b.vx, b.vy));
        }
        m_Scene = m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene());
    }
    ~EngineBench_World() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediateByID(*it);
        m_Manager.Cleanup();
        SetPhysicsManager2D(nullptr);
    }
    void Step() override
    {
        m_Time += m_Dt;
        m_Manager.Simulate(*m_Scene, m_Dt, m_Time);
    }
    EngineBench_Stats Stats() override { return EngineBench_Count(*m_Scene->GetWorld()); }

private:
    PhysicsManager2D m_Manager;
    PhysicsScene2DInstance* m_Scene = nullptr;
    std::vector<SInt32> m_Objects;
    float m_Dt;
    double m_Time = 0.0;
};

// The bare solver on the same description; with `dense`, every step also copies each body's
// position and angle into a dense array (the counterpart of the write-back).
class EngineBench_Bare : public EngineBench_Sim
{
public:
    EngineBench_Bare(const SceneDesc& desc, bool dense)
        : m_Desc(desc), m_World(physics2d::b2Vec2(0.0f, desc.gravityY)), m_Dense(dense)
    {
        physics2dscenes::BuildScene(desc, m_World, &m_Bodies);
        m_Poses.resize(m_Bodies.size() * 3);
    }
    void Step() override
    {
        m_World.Step(m_Desc.dt, m_Desc.velocityIterations, m_Desc.positionIterations);
        if (!m_Dense)
            return;
        float* out = m_Poses.data();
        for (const physics2d::b2Body* body : m_Bodies)
        {
            out[0] = body->GetPosition().x;
            out[1] = body->GetPosition().y;
            out[2] = body->GetAngle();
            out += 3;
        }
        benchmark::DoNotOptimize(m_Poses.data());
    }
    EngineBench_Stats Stats() override { return EngineBench_Count(m_World); }

private:
    SceneDesc m_Desc;
    physics2d::b2World m_World;
    bool m_Dense;
    std::vector<physics2d::b2Body*> m_Bodies;
    std::vector<float> m_Poses;
};

double EngineBench_ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void EngineBench_Run(benchmark::State& state, EngineBench_Sim& sim)
{
    for (int i = 0; i < kEngineBenchWarmUpSteps; ++i)
        sim.Step();
    std::vector<double> times, cpuTimes;
    times.reserve(kEngineBenchTimedSteps);
    cpuTimes.reserve(kEngineBenchTimedSteps);
    for (auto _ : state)
    {
        const double cpuStart = EngineBench_ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        sim.Step();
        const auto end = std::chrono::steady_clock::now();
        cpuTimes.push_back(EngineBench_ThreadCpuSeconds() - cpuStart);
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    const EngineBench_Stats stats = sim.Stats();
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["median_cpu_us"] = cpuTimes[cpuTimes.size() / 2] * 1e6;
    state.counters["contacts"] = stats.contacts;
    state.counters["awake"] = stats.awake;
}

void BM_BareMixed2000(benchmark::State& state)
{
    EngineBench_Bare sim(EngineBench_Prepare(physics2dscenes::MakeMixedContainer(2000)), false);
    EngineBench_Run(state, sim);
}
// The engine's own cost without the object model's message sending: nobody receives the messages.
void BM_EngineMixed2000NoReceiver(benchmark::State& state)
{
    EngineBench_World sim(EngineBench_Prepare(physics2dscenes::MakeMixedContainer(2000)), false);
    EngineBench_Run(state, sim);
}
void BM_EngineMixed2000(benchmark::State& state)
{
    s_EngineBench_Messages = 0;
    EngineBench_World sim(EngineBench_Prepare(physics2dscenes::MakeMixedContainer(2000)), true);
    EngineBench_Run(state, sim);
    state.counters["messages"] = static_cast<double>(s_EngineBench_Messages);
}
void BM_BareMovingDense10000(benchmark::State& state)
{
    EngineBench_Bare sim(EngineBench_MovingField(10000), true);
    EngineBench_Run(state, sim);
}
void BM_EngineMoving10000(benchmark::State& state)
{
    EngineBench_World sim(EngineBench_MovingField(10000), true);
    EngineBench_Run(state, sim);
}

void EngineBench_Apply(benchmark::internal::Benchmark* b)
{
    b->Iterations(kEngineBenchTimedSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
} // namespace

BENCHMARK(BM_BareMixed2000)->Apply(EngineBench_Apply);
BENCHMARK(BM_EngineMixed2000NoReceiver)->Apply(EngineBench_Apply);
BENCHMARK(BM_EngineMixed2000)->Apply(EngineBench_Apply);
BENCHMARK(BM_BareMovingDense10000)->Apply(EngineBench_Apply);
BENCHMARK(BM_EngineMoving10000)->Apply(EngineBench_Apply);
