// Collider2D: the component that gives a game object 2D collision. It asks its subclass for solver
// shapes expressed in the frame of the body it attaches to (its own Rigidbody2D, else the nearest
// active one up the hierarchy, else the scene's static ground body), turns them into fixtures and
// rebuilds them whenever geometry, offset, trigger flag, transform or attachment change. A collider
// has fixtures exactly while it is enabled on an active game object, joined to its manager, and its
// subclass could build shapes.
#pragma once
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

namespace physics2d
{
class b2Body;
class b2Fixture;
class b2Shape;
class b2PolygonShape;
class b2ChainShape;
class b2CapsuleShape;
class b2CircleShape;
} // namespace physics2d
class PhysicsScene2DInstance;
class Rigidbody2D;

inline constexpr SInt32 kCollider2DClassID = 53;

// Why a collider's shapes are torn down.
enum class Collider2DDestroyReason : int
{
    Rebuild = 0,      // rebuilt in place on the same body
    Deactivation = 1, // the game object went inactive or the collider is destroyed
    Disabling = 2,    // the collider was disabled
    MoveToBody = 3    // the collider moves to another body
};

// What the last shape build left: every shape, none, or only some polygon pieces.
enum class Collider2DShapeStatus : int
{
    Ok = 0,
    NoShape = 1,
    SomePiecesDropped = 2
};

// The shapes a subclass hands to the base; the base frees them after the fixtures copied them.
typedef dynamic_array<physics2d::b2Shape*> Collider2DShapeList;

class Collider2D : public Behaviour
{
    KOVRA_DECLARE_OBJECT(Collider2D, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    // Object and component protocol.
    void AwakeWithMode(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int deactivateOperation) override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Collider operations.
    virtual void DestroyShapes(Collider2DDestroyReason reason, bool sendMessages);
    // Tears down and rebuilds the fixtures; `leaving` (may be null) is a rigid body not to attach to.
    virtual void RecreateShapes(Rigidbody2D* leaving);
    virtual void SetOffset(const Vector2f& offset);
    // 0: cannot take part in a composite, 1: would give shapes, 2: would give outline paths.
    virtual int GetCompositeUsage() const = 0;
    // Appends the subclass's shapes, built through the collider-to-body matrix; false when none.
    virtual bool CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& shapeMatrix) = 0;
    virtual void OnSetPolygon2D(const class Polygon2D& polygon) { (void)polygon; }

    bool CreateFixtures(Rigidbody2D* leaving);
    // The body the collider attaches to now and the matrix from collider space into that body's.
    void GetBodyAndShapeMatrix(Rigidbody2D* leaving, physics2d::b2Body*& outBody,
                               Matrix4x4f& outMatrix) const;
    // The owner of the fixtures' body; without fixtures and with `search`, the rigid body it would
    // attach to.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // The collider's material, else its rigid body's, else the settings' default, else 0.4 and 0.
    void GetFrictionAndBounciness(float& outFriction, float& outBounciness) const;
    // The world box of the fixtures (z extent 0, centre z the Transform's); without fixtures the
    // Transform's position with zero extents.
    void GetBounds(Vector3f& outCentre, Vector3f& outExtents) const;
    // Whether any fixture contains the world point.
    bool OverlapPoint(const Vector2f& point) const;
    void Refilter();
    void WakeContactBodies();
    void SetSharedMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetSharedMaterial() const { return m_Material; }
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetDensity(float density);
    float GetDensity() const { return m_Density; }
    const Vector2f& GetOffset() const { return m_Offset; }
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    // The rigid body this collider now attaches to differs from the one it is on: move the shapes.
    void ReattachToRigidbody();

    const dynamic_array<physics2d::b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    Collider2DShapeStatus GetShapeStatus() const { return m_ShapeStatus; }
    const Matrix4x4f& GetShapeMatrix() const { return m_ShapeMatrix; }
    const Vector3f& GetShapeScale() const { return m_ShapeScale; }
    PhysicsScene2DInstance* GetPhysicsScene() const { return m_PhysicsScene; }
    // The world this collider's fixtures lived in is going away: forget them without touching it.
    void ForgetWorld();

    // Shapes for subclasses; FreeShape releases any of the five solver shape types.
    static physics2d::b2CircleShape* NewCircleShape();
    static physics2d::b2PolygonShape* NewPolygonShape();
    static physics2d::b2ChainShape* NewChainShape();
    static physics2d::b2CapsuleShape* NewCapsuleShape();
    static void FreeShape(physics2d::b2Shape* shape);

protected:
    void SetShapeStatus(Collider2DShapeStatus status) { m_ShapeStatus = status; }

    PPtr<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    float m_Density = 1.0f;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    bool m_UsedByComposite = false;

private:
    Collider2DShapeStatus m_ShapeStatus = Collider2DShapeStatus::Ok;
    dynamic_array<physics2d::b2Fixture*> m_Fixtures;
    Matrix4x4f m_ShapeMatrix;
    Vector3f m_ShapeScale;
    PhysicsScene2DInstance* m_PhysicsScene = nullptr;
};

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
}

// The rigid body a collider on the game object attaches to: its own when not `excluded` and active
// in the hierarchy, else the nearest such ancestor's; null when there is none.
Rigidbody2D* FindAttachedRigidbody(const GameObject& gameObject, const Rigidbody2D* excluded);
