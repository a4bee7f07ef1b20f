// The benchmark's view of a simulation: the project's solver and the peer library behind one
// interface, each built from the same scene description.
#pragma once
#include <memory>

#include "Modules/Physics2D/solver/Scenes/SceneDescription.h"

namespace physics2dbench
{
using namespace physics2dscenes;

struct SimStats
{
    int contacts = 0;
    int awakeBodies = 0;
};

class Sim
{
public:
    virtual ~Sim() {}
    virtual void Step() = 0;
    virtual SimStats Stats() = 0;
    virtual void Kick(int bodyIndex, float vx, float vy) = 0;
    virtual void Position(int bodyIndex, float* x, float* y, float* angle) = 0;
};

// threads <= 0: the serial step; otherwise the job-parallel step on that many threads in all: the
// stepping thread (which runs jobs while it waits) and threads - 1 workers.
std::unique_ptr<Sim> MakeProjectSim(const SceneDesc& scene, int threads);
std::unique_ptr<Sim> MakePeerSim(const SceneDesc& scene);
// Applies the scene's disturbance for step number `step` (0-based).
void DisturbIfDue(const SceneDesc& scene, Sim& sim, int step);
} // namespace physics2dbench
