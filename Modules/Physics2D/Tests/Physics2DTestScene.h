// A physics manager with its default scene for component tests: installed as the process's manager,
// with gravity (0, -10), and game objects that the scene destroys before the manager goes.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Modules/Physics2D/solver/b2Shape.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

// Loads stored data of an older or partial layout (only the fields `Data` writes) into an object,
// as loading a file does; the object's consistency check runs afterwards.
template <class Data, class Target>
void Physics2DTests_SafeLoad(Data& data, Target& target, const char* typeName)
{
    TypeTree stored(kMemTypeTree);
    GenerateTypeTreeForValue(data, stored, 0, typeName);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(data);
    SafeReadValue(target, stored, bytes, typeName);
    target.CheckConsistency();
}

struct Physics2DTests_StoredMaterial
{
    float friction, bounciness;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(friction, "friction");
        transfer.Transfer(bounciness, "bounciness");
    }
};

// A material as loaded with the given values.
inline PhysicsMaterial2D* Physics2DTests_MakeMaterial(float friction, float bounciness)
{
    Physics2DTests_StoredMaterial stored{friction, bounciness};
    PhysicsMaterial2D* material = CreateObjectFromCode<PhysicsMaterial2D>();
    Physics2DTests_SafeLoad(stored, *material, "PhysicsMaterial2D");
    return material;
}

// A query filter that lets every collider through, triggers included.
inline ContactFilter2D Physics2DTests_AnyColliderFilter()
{
    ContactFilter2D filter;
    filter.useTriggers = true;
    return filter;
}

class Physics2DSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPhysicsManager2D(&m_Manager);
        m_Manager.Initialize();
        m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediateByID(*it);
        m_Manager.Cleanup();
        SetPhysicsManager2D(nullptr);
    }

    // A root game object (or a child of parent) at a position.
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                           GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransformPtr()->SetParent(parent->GetTransformPtr(), false);
        go->GetTransformPtr()->SetPosition(position);
        return *go;
    }

    template <class T>
    T& Add(GameObject& go)
    {
        T* component = AddComponent<T>(go);
        EXPECT_NE(component, nullptr);
        return *component;
    }

    PhysicsScene2DInstance& Scene() { return *m_Manager.GetPhysicsScene(m_Manager.GetDefaultPhysicsScene()); }
    physics2d::b2World& World() { return *Scene().GetWorld(); }
    bool Step(float dt = 0.02f)
    {
        m_Time += dt;
        return m_Manager.Simulate(Scene(), dt, m_Time);
    }

    PhysicsManager2D m_Manager;
    std::vector<SInt32> m_Objects;
    double m_Time = 0.0;
};

// The fixtures' shapes of a body: how many, and whether a world point lies in any of them.
inline int Physics2DTests_FixtureCount(physics2d::b2Body* body)
{
    int count = 0;
    for (physics2d::b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        ++count;
    return count;
}

inline bool Physics2DTests_BodyContains(physics2d::b2Body* body, float x, float y)
{
    for (physics2d::b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (f->GetShape()->TestPoint(body->GetTransform(), physics2d::b2Vec2(x, y)))
            return true;
    return false;
}

// Settings installed in their manager slot for one test; the solver values they write are put back.
struct Physics2DTests_InstalledSettings
{
    Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
    Physics2DTests_InstalledSettings() { settings->AwakeWithMode(kDidLoadFromDisk); }
    ~Physics2DTests_InstalledSettings()
    {
        DestroySingleObject(settings);
        physics2d::b2ApplySolverSettings(physics2d::b2SolverSettings());
    }
    Physics2DTests_InstalledSettings(const Physics2DTests_InstalledSettings&) = delete;
    Physics2DTests_InstalledSettings& operator=(const Physics2DTests_InstalledSettings&) = delete;
};
