// The scene disturbance, applied through the Sim interface so both solvers get the same kicks.
#include "bench/Physics2D/BenchSim.h"

namespace physics2dbench
{
void DisturbIfDue(const SceneDesc& scene, Sim& sim, int step)
{
    if (scene.disturbEverySteps <= 0 || step % scene.disturbEverySteps != 0)
        return;
    int round = step / scene.disturbEverySteps;
    int offset = round % scene.disturbStride;
    for (size_t i = 0; i < scene.bodies.size(); ++i)
    {
        if (scene.bodies[i].isStatic)
            continue;
        if ((int)(i / 2) % scene.disturbStride == offset)
            sim.Kick((int)i, 0.0f, 3.0f);
    }
}
} // namespace physics2dbench
