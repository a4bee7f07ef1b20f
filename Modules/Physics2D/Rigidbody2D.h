// Rigidbody2D: the component that owns a solver body for its game object while the game object is
// active. Colliders on the game object and below it put their fixtures on that body. The component
// keeps the stored body settings, applies each to the body when it changes, answers the property and
// force operations, implements the position constraints with joints to the ground body and moves a
// body towards a target within one step by giving it the velocity that reaches it.
#pragma once
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

namespace physics2d
{
class b2Body;
class b2Joint;
} // namespace physics2d
class Collider2D;
class PhysicsScene2DInstance;
class Rigidbody2D;

inline constexpr SInt32 kRigidbody2DClassID = 50;

enum class RigidbodyType2D : int
{
    Dynamic = 0,
    Kinematic = 1,
    Static = 2
};

enum class RigidbodyInterpolation2D : int
{
    None = 0,
    Interpolate = 1,
    Extrapolate = 2
};

enum class RigidbodySleepMode2D : int
{
    NeverSleep = 0,
    StartAwake = 1,
    StartAsleep = 2
};

enum RigidbodyConstraints2D : int
{
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezeRotation = 4
};

enum class ForceMode2D : int
{
    Force = 0,
    Impulse = 1
};

struct Rigidbody2DPose
{
    Vector3f position;
    Quaternionf rotation = Quaternionf::Identity();
};

// The poses the scene's interpolation and transform synchronisation read and write.
struct Rigidbody2DPoses
{
    int m_InterpolationIndex = -1;
    Rigidbody2D* m_Owner = nullptr;
    Rigidbody2DPose m_PreviousPose;
    Rigidbody2DPose m_TransformPose;
    Rigidbody2DPose m_SimulationPose;
    Vector2f m_SavedLinearVelocity;
    float m_SavedAngularVelocity = 0.0f; // radians per second
    bool m_InterpolationActive = false;
    bool m_MovePositionPending = false;
    bool m_MoveRotationPending = false;

    // Interpolation starts over from the pose last read from or written to the Transform.
    void Reset()
    {
        m_InterpolationActive = false;
        m_SimulationPose = m_TransformPose;
        m_PreviousPose = m_TransformPose;
    }
};

// The solver's view of a rigid body's owner: the mass it wants and the constraints to re-apply after
// each mass reset. Kept apart from the component's own mass operation, which refuses script writes
// while the mass is automatic.
class Rigidbody2DBodyOwner final : public physics2d::b2BodyOwner
{
public:
    explicit Rigidbody2DBodyOwner(Rigidbody2D& owner) : m_Owner(owner) {}
    bool GetUseAutoMass() const override;
    float GetMass() const override;
    void SetMass(float mass) override;
    void UpdateConstraints(physics2d::b2Body* body) override;

private:
    Rigidbody2D& m_Owner;
};

class Rigidbody2D : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(Rigidbody2D, Kovra::Component)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void AwakeWithMode(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int deactivateOperation) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool useAutoMass);
    float GetMass() const { return m_Mass; }
    // Refused with a warning while the mass is automatic.
    void SetMass(float mass);

    // Pose, velocity and force operations. Angles are in degrees.
    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    // The velocity as the body has it, without syncing moved Transforms first: for jobs, which must
    // not sync, and for callers that just did.
    Vector2f GetVelocityWithoutSync() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetBodyType(RigidbodyType2D type, bool force = false);
    RigidbodyType2D GetBodyType() const { return m_BodyType; }
    void SetSimulated(bool simulated);
    bool GetSimulated() const { return m_Simulated; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetSleepMode(RigidbodySleepMode2D mode);
    RigidbodySleepMode2D GetSleepMode() const { return m_SleepingMode; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetFixedAngle(bool fixedAngle);
    void SetSleeping(bool sleep);
    bool IsSleeping() const;
    void AddForce(const Vector2f& force, ForceMode2D mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& worldPoint, ForceMode2D mode);
    void AddTorque(float torque, ForceMode2D mode);
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetDrag(float linearDrag, float angularDrag);
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetInterpolation(RigidbodyInterpolation2D mode);
    RigidbodyInterpolation2D GetInterpolation() const { return m_Interpolate; }
    void SetUseFullKinematicContacts(bool value) { m_UseFullKinematicContacts = value; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }

    // Used by the colliders and the physics scene.
    physics2d::b2Body* GetBody() const { return m_Body; }
    // Loops over many rigid bodies start fetching what GetBody() reads a few iterations ahead.
    void PrefetchBody() const { __builtin_prefetch(&m_Body); }
    PhysicsScene2DInstance* GetPhysicsScene() const { return m_PhysicsScene; }
    Rigidbody2D* GetParentRigidbody() const { return m_ParentRigidbody; }
    Rigidbody2DPoses& GetPoses() { return m_Poses; }
    const Rigidbody2DPoses& GetPoses() const { return m_Poses; }
    physics2d::b2Joint* GetConstraintJointX() const { return m_ConstraintJointX; }
    physics2d::b2Joint* GetConstraintJointY() const { return m_ConstraintJointY; }
    // The colliders owning the body's fixtures, each once; answers how many were appended.
    int GetAttachedColliders(dynamic_array<Collider2D*>& outColliders) const;
    void RefreshAttachedColliders();
    void FindParentRigidbody(const Rigidbody2D* excluded);
    // Recreates the constraint joints from the bits (only destroys them with destroyOnly).
    void UpdateConstraintJoints(bool destroyOnly);
    void FinishMovePosition();
    void FinishMoveRotation();
    // Puts a body whose pose went non-finite back at the origin, at rest.
    void ResetBodyPose();
    // The depth of the Transform in the hierarchy, for the scene's write-back order.
    int GetDepth() const { return m_Depth; }
    void UpdateDepthOrder();
    // The world the body lived in is going away: forget the body and joints without touching it.
    void ForgetWorld();

private:
    friend class Rigidbody2DBodyOwner;
    void CreateBody();
    void DestroyBody(int deactivateOperation);
    void WakeBody();
    bool AcceptsForce(float inputSum) const;
    void SleepBody();
    void MoveCollidersBelow(bool rebuildAll);

    RigidbodyType2D m_BodyType = RigidbodyType2D::Dynamic;
    bool m_Simulated = true;
    bool m_UseFullKinematicContacts = false;
    bool m_UseAutoMass = false;
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    RigidbodyInterpolation2D m_Interpolate = RigidbodyInterpolation2D::None;
    RigidbodySleepMode2D m_SleepingMode = RigidbodySleepMode2D::StartAwake;
    int m_CollisionDetection = 0;
    int m_Constraints = 0;

    Rigidbody2DBodyOwner m_BodyOwner{*this};
    physics2d::b2Body* m_Body = nullptr;
    physics2d::b2Joint* m_ConstraintJointX = nullptr;
    physics2d::b2Joint* m_ConstraintJointY = nullptr;
    Rigidbody2DPoses m_Poses;
    Rigidbody2D* m_ParentRigidbody = nullptr;
    PhysicsScene2DInstance* m_PhysicsScene = nullptr;
    int m_Depth = 0;
};

// The rigid body owning a solver body; null for the ground body and bodies made outside components.
Rigidbody2D* GetRigidbody2DOfBody(const physics2d::b2Body* body);

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    int bodyType = static_cast<int>(m_BodyType);
    // Data of version 3 or older has a kinematic flag in place of the body type.
    if constexpr (TransferFunction::IsSafeRead())
    {
        if (transfer.IsStoredVersionAtMost(3))
        {
            bool isKinematic = false;
            transfer.Transfer(isKinematic, "m_IsKinematic");
            if (transfer.DidReadLastField())
                bodyType = isKinematic ? 1 : 0;
        }
    }
    transfer.Transfer(bodyType, "m_BodyType", 0x800000);
    m_BodyType = static_cast<RigidbodyType2D>(bodyType);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_Material, "m_Material");
    int interpolate = static_cast<int>(m_Interpolate);
    transfer.Transfer(interpolate, "m_Interpolate");
    m_Interpolate = static_cast<RigidbodyInterpolation2D>(interpolate);
    int sleepingMode = static_cast<int>(m_SleepingMode);
    transfer.Transfer(sleepingMode, "m_SleepingMode");
    m_SleepingMode = static_cast<RigidbodySleepMode2D>(sleepingMode);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // Data of version 1 or older has a fixed-angle flag in place of the freeze-rotation bit.
    if constexpr (TransferFunction::IsSafeRead())
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool fixedAngle = false;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            if (transfer.DidReadLastField())
                m_Constraints =
                    fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    }
    transfer.Transfer(m_Constraints, "m_Constraints", 0xC00000);
}
