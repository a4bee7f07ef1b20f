// The project's solver behind the benchmark's Sim interface. Its solver settings are aligned with
// the peer's compile-time constants so both do the same work per step.
#include <vector>

#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "bench/Physics2D/BenchSim.h"

namespace physics2d
{
namespace
{
using physics2dbench::Sim;
using physics2dbench::SimStats;
using physics2dscenes::SceneDesc;

void ProjectSim_AlignSettings(bool parallel)
{
    b2SolverSettings settings;
    settings.maxTranslationSpeed = 2.0f;      // per step, as the peer's constant
    settings.maxRotationSpeedDegrees = 90.0f; // 0.5 pi per step
    settings.jobOptions.useMultithreading = parallel;
    b2ApplySolverSettings(settings);
}

class ProjectSim final : public Sim
{
public:
    ProjectSim(const SceneDesc& scene, int threads) : m_scene(scene), m_world(b2Vec2(0.0f, scene.gravityY))
    {
        m_parallel = threads > 0;
        if (m_parallel)
            CreateJobQueue(threads - 1); // the stepping thread is one of them
        ProjectSim_AlignSettings(m_parallel);
        m_world.SetAllowSleeping(scene.allowSleep);
        physics2dscenes::BuildScene(scene, m_world, &m_bodies);
    }
    ~ProjectSim() override
    {
        if (m_parallel)
            DestroyJobQueue();
        b2ApplySolverSettings(b2SolverSettings());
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
    bool m_parallel = false;
};
} // namespace

std::unique_ptr<Sim> MakeProjectSimImpl(const SceneDesc& scene, int threads)
{
    return std::make_unique<ProjectSim>(scene, threads);
}
} // namespace physics2d

namespace physics2dbench
{
std::unique_ptr<Sim> MakeProjectSim(const SceneDesc& scene, int threads)
{
    return physics2d::MakeProjectSimImpl(scene, threads);
}
} // namespace physics2dbench
