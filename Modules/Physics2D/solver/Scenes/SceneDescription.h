// One plain-data description of a 2D solver scene: bodies with one circle or box each, revolute
// joints, gravity and step parameters, and an optional periodic disturbance. The solver tests and
// the benchmark build their scenes from the same generators; the benchmark also builds them in the
// peer library, which is why the description holds no solver type.
#pragma once
#include <string>
#include <vector>

namespace physics2d
{
class b2World;
class b2Body;
} // namespace physics2d

namespace physics2dscenes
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
    bool allowSleep = true;
    bool continuous = false;   // peer: continuous physics for every body; project: bullets only
    int disturbEverySteps = 0; // 0: never
    int disturbStride = 100;   // every stride-th dynamic body gets a kick
    std::vector<BodyDesc> bodies;
    std::vector<RevoluteDesc> joints;
};

SceneDesc MakePyramid(int base);
// `count` pyramids side by side on one ground, apart so that each is an island of its own, with
// sleeping off: every island is solved on every step.
SceneDesc MakeManyPyramids(int count, int base);
SceneDesc MakeMixedContainer(int count);
SceneDesc MakeManySleeping(int count);
SceneDesc MakeRevoluteChain(int links);
SceneDesc MakeBulletsAgainstWall(int count);
SceneDesc MakeFallingBox();
SceneDesc MakeBoxStack(int count);

// Builds the scene into a world: bodies in the scene's order (appended to *bodies when given),
// then the joints. The scene's gravity and step parameters are the caller's to apply.
void BuildScene(const SceneDesc& scene, physics2d::b2World& world, std::vector<physics2d::b2Body*>* bodies);
} // namespace physics2dscenes
