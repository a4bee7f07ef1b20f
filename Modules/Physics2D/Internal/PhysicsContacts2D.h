// Contact bookkeeping of one physics scene: the solver reports contacts per pair of shape children;
// scripts want one record per pair of colliders, with enter, stay and exit decided once per step.
// The filter and listener are installed into the scene's world; the records are pooled and carry
// their contact entries inline so that no allocation happens per solver contact.
#pragma once
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Math/Vector2.h"

class Collider2D;
class EngineMessage;
class PhysicsScene2DInstance;
class Rigidbody2D;

enum ContactPairState2D : int
{
    kContactPairBegan = 1,
    kContactPairEnded = 2,
    kContactPairBeganAndEnded = 3,
    kContactPairContinuing = 4
};

// Solver contacts the reporting has not linked to an entry.
inline constexpr int kContactEntryNone = -1;      // sensor contact, or not linked yet
inline constexpr int kContactEntryUntracked = -2; // the pair was full

// One tracked solver contact of a collision pair, in world space: the normal points from collider B
// towards collider A; a relative velocity is B's body velocity at the point minus A's. What the solver
// callbacks write on every call comes first, in the entry's first 64 bytes.
struct ContactPairEntry2D
{
    UInt32 m_StepStamp;
    int m_PointCount;
    Vector2f m_Normal;
    float m_NormalImpulses[2];
    float m_TangentImpulses[2];
    Vector2f m_Points[2];
    float m_Separations[2];
    int m_ChildIndexA;
    int m_ChildIndexB;
    Vector2f m_RelativeVelocities[2];
    physics2d::b2Fixture* m_FixtureA;
    physics2d::b2Fixture* m_FixtureB;
    physics2d::b2Contact* m_Contact; // null once ended while the pair still has to report
    UInt8 m_Enabled;
};

// The bookkeeping (64 bytes) comes before the entries: a pair's state and its first entry share the
// pair of cache lines a record starts with, and a snapshot copies the bookkeeping and the used
// entries as one block.
struct ContactPair2D
{
    static constexpr int kMaxEntries = 32;
    int m_EntryCount;
    int m_State; // ContactPairState2D
    int m_ContactCount;
    bool m_ContactsEnabled;
    bool m_IsTriggerPair;
    bool m_RebuildPending;
    bool m_Swapped; // A is the solver contact's fixture B
    Collider2D* m_ColliderA; // the lower instance ID
    Collider2D* m_ColliderB;
    Rigidbody2D* m_RigidbodyA;
    Rigidbody2D* m_RigidbodyB;
    Collider2D* m_PerspectiveCollider; // the receiving side while a collision message is sent
    UInt64 m_Key;
    ContactPairEntry2D m_Entries[kMaxEntries];
};

// A collision message's view of a pair, from the receiver's side: "collider" and "rigidbody" name the
// other side, "other" ones the receiver's own.
struct ContactPoint2DData
{
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    SInt32 collider;
    SInt32 otherCollider;
    SInt32 rigidbody;
    SInt32 otherRigidbody;
    SInt32 enabled;
};

struct Collision2DData
{
    SInt32 collider;
    SInt32 otherCollider;
    SInt32 rigidbody;
    SInt32 otherRigidbody;
    Vector2f relativeVelocity;
    SInt32 enabled;
    SInt32 contactCount;
};

// Fills `data` and appends its contact points (entries in order, each entry's points in order).
void BuildCollision2DData(const ContactPair2D& snapshot, Collision2DData& data,
                          dynamic_array<ContactPoint2DData>& points);

// The ordered key of a collider pair: the lower instance ID in the high word.
UInt64 MakeCollider2DPairKey(const Collider2D& a, const Collider2D& b);

class PhysicsContacts2D
{
public:
    PhysicsContacts2D();
    virtual ~PhysicsContacts2D();
    PhysicsContacts2D(const PhysicsContacts2D&) = delete;
    PhysicsContacts2D& operator=(const PhysicsContacts2D&) = delete;

    void BeginContact(physics2d::b2Contact* contact);
    void EndContact(physics2d::b2Contact* contact);
    void PreSolve(physics2d::b2Contact* contact);
    void PostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse);

    // Decides the step's enter/stay/exit for every pair (or only `collider`'s) and, with `sendCallbacks`
    // and no dispatch running, sends the messages. Ended pairs are removed.
    void ReportContacts(const Collider2D* collider, bool sendCallbacks);
    // Drops the collider's pairs without a message.
    void RemovePairsOfCollider(const Collider2D* collider);
    // The collider rebuilds its shapes in place: its pairs continue, and a pair no new contact joins
    // is reported as ended.
    void MarkPairsForRebuild(const Collider2D* collider);

    void IncrementStepCount() { ++m_StepCount; }
    bool IsDispatching() const { return m_IsDispatching; }
    size_t GetPairCount() const { return m_Pairs.size(); }
    const ContactPair2D* GetPair(size_t index) const { return m_Pairs[index]; }
    const ContactPair2D* FindPair(const Collider2D& a, const Collider2D& b) const;

private:
    struct Record
    {
        const EngineMessage* message;
        size_t snapshot;         // collision: the snapshot's first word in its batch
        Collider2D* colliderA;
        Collider2D* colliderB;
        Rigidbody2D* rigidbodyA; // null when absent or on the collider's own game object
        Rigidbody2D* rigidbodyB;
    };
    // What one pass over a range of pairs leaves for the calling thread: its messages in order, the
    // snapshots they hand out and the pairs to compact and to remove (ascending indices).
    struct ReportBatch
    {
        ReportBatch() : ReportBatch(kMemPhysics2D) {}
        explicit ReportBatch(MemLabelId label)
            : triggers(label), collisions(label), snapshots(label), compactions(label), removals(label)
        {
        }
        void Clear()
        {
            triggers.clear();
            collisions.clear();
            snapshots.clear();
            compactions.clear();
            removals.clear();
        }
        dynamic_array<Record> triggers;
        dynamic_array<Record> collisions;
        dynamic_array<UInt64> snapshots;
        dynamic_array<UInt32> compactions;
        dynamic_array<UInt32> removals;
    };
    struct ReportJob
    {
        PhysicsContacts2D* contacts;
        ReportBatch* batch;
        size_t begin;
        size_t end;
    };
    static constexpr int kMaxReportBatches = 16;
    static constexpr UInt64 kReportPairsPerJob = 100;

    ContactPair2D* TakeRecord();
    void ReturnRecord(ContactPair2D* record);
    void LinkEntry(ContactPair2D& pair, physics2d::b2Contact* contact);
    void CompactEntries(ContactPair2D& pair);
    void RemovePairAt(size_t index);
    void AppendRecord(ReportBatch& batch, const EngineMessage& message, ContactPair2D& pair, int snapshotState);
    void ReportRange(ReportBatch& batch, size_t begin, size_t end, const Collider2D* collider, bool sendCallbacks);
    static void ReportRangeJob(void* data, unsigned index);
    void Dispatch(ReportBatch* batches, int batchCount);

    core::hash_map<UInt64, int> m_PairIndex;
    dynamic_array<ContactPair2D*> m_Pairs;
    dynamic_array<ContactPair2D*> m_PairPool;
    ReportBatch m_Batches[kMaxReportBatches];
    UInt32 m_StepCount = 0;
    bool m_IsDispatching = false;
};

// Decides whether two fixtures may touch. Only reads: it runs on job threads during a parallel step.
class WorldContactFilter2D : public physics2d::b2ContactFilter
{
public:
    explicit WorldContactFilter2D(PhysicsScene2DInstance& scene) : m_Scene(scene) {}
    bool ShouldCollide(physics2d::b2Fixture* fixtureA, physics2d::b2Fixture* fixtureB) override;

private:
    PhysicsScene2DInstance& m_Scene;
};

class WorldContactListener2D : public physics2d::b2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsContacts2D& contacts) : m_Contacts(contacts) {}
    void BeginContact(physics2d::b2Contact* contact) override { m_Contacts.BeginContact(contact); }
    void EndContact(physics2d::b2Contact* contact) override { m_Contacts.EndContact(contact); }
    void PreSolve(physics2d::b2Contact* contact, const physics2d::b2Manifold*) override
    {
        m_Contacts.PreSolve(contact);
    }
    void PostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse) override
    {
        m_Contacts.PostSolve(contact, impulse);
    }

private:
    PhysicsContacts2D& m_Contacts;
};
