// IPhysics2D: how subsystems that do not link 2D physics reach it (GetIPhysics2D from the module
// interface slots; null when the module is absent). The one manager implements it.
#pragma once
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Platform/PlatformTypes.h"

class GameObject;
class PhysicsManager2D;
class Rigidbody2D;
struct ContactPair2D;
namespace aotrun
{
class Object;
}

class IPhysics2D
{
public:
    IPhysics2D() = default;
    IPhysics2D(const IPhysics2D&) = delete;
    IPhysics2D& operator=(const IPhysics2D&) = delete;
    virtual ~IPhysics2D() = default;

    // The player loop's fixed step (the default scene, by the time manager's fixed step) and the
    // per-frame pose interpolation of the default scene.
    virtual void FixedUpdate() = 0;
    virtual void InterpolatePoses() = 0;
    // For a hit naming a collider by instance ID: its attached rigid body's game object, else its own.
    virtual GameObject* GetHitGameObject(SInt32 colliderInstanceID) const = 0;
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D& rigidbody) const = 0;
    virtual bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) const = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
    virtual bool GetAutoSyncTransforms() const = 0;
    virtual int CreatePhysicsScene() = 0;
    virtual bool DestroyPhysicsScene(int handle) = 0;
    virtual bool IsDefaultPhysicsScene(int handle) const = 0;
    virtual int GetDefaultPhysicsScene() const = 0;
    virtual int GetPhysicsSceneOfGameObject(const GameObject* gameObject) const = 0;
    virtual PhysicsManager2D* GetPhysicsManager() = 0;
    // The script Collision2D a collision message hands a script method, built from the pair snapshot
    // as its perspective collider sees it; null when no script side is installed to build it.
    virtual aotrun::Object* CreateCollision2D(const ContactPair2D& snapshot) = 0;
};
