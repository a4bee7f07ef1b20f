// One description of a benchmark scene, built identically by the project's solver and by the peer
// library: bodies with one circle or box each, revolute joints, gravity and step parameters, and
// an optional periodic disturbance. Plain data only, so each adapter lives in its own file and
// the peer's header is included nowhere else.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace physics2dbench
{
enum class ShapeKind
{
    Circle,
    Box
};

struct BodyDesc
{
    bool isStatic = false;
    bool bullet = false;
    float x = 0, y = 0, angle = 0;
    float vx = 0, vy = 0;
    ShapeKind shape = ShapeKind::Box;
    float hx = 0.5f, hy = 0.5f; // box half extents, or hx = circle radius
    float density = 1.0f;
    float friction = 0.6f;
    float restitution = 0.0f;
};

struct RevoluteDesc
{
    int bodyA, bodyB;
    float anchorX, anchorY;
};

struct SceneDesc
{
    std::string name;
    float gravityY = -10.0f;
    float dt = 1.0f / 60.0f;
    int velocityIterations = 8;
    int positionIterations = 3;
    bool continuous = false;   // peer: continuous physics for every body; project: bullets only
    int disturbEverySteps = 0; // 0: never
    int disturbStride = 100;   // every stride-th dynamic body gets a kick
    std::vector<BodyDesc> bodies;
    std::vector<RevoluteDesc> joints;
};

SceneDesc MakePyramid(int base);
SceneDesc MakeMixedContainer(int count);
SceneDesc MakeManySleeping(int count);
SceneDesc MakeRevoluteChain(int links);
SceneDesc MakeBulletsAgainstWall(int count);
SceneDesc MakeFallingBox();
SceneDesc MakeBoxStack(int count);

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

// workers < 0: the serial step; otherwise the job-parallel step on that many worker threads.
std::unique_ptr<Sim> MakeProjectSim(const SceneDesc& scene, int workers);
std::unique_ptr<Sim> MakePeerSim(const SceneDesc& scene);
// Applies the scene's disturbance for step number `step` (0-based).
void DisturbIfDue(const SceneDesc& scene, Sim& sim, int step);
} // namespace physics2dbench
