// Contact pairs of colliders: folding the solver's per-child contacts into one record per collider
// pair, deciding enter/stay/exit per step, and sending the six 2D contact messages.
#include "Modules/Physics2D/Internal/PhysicsContacts2D.h"

#include <cstddef>
#include <cstring>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Fixture.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Memory/Memory.h"

using physics2d::b2Contact;
using physics2d::b2Fixture;

namespace
{
Collider2D* PhysicsContacts2D_ColliderOf(const b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

ContactPair2D* PhysicsContacts2D_PairOf(const b2Contact* contact)
{
    return static_cast<ContactPair2D*>(contact->m_reportData);
}

physics2d::b2Vec2 PhysicsContacts2D_PointVelocity(const physics2d::b2Body* body, const physics2d::b2Vec2& point)
{
    return body->GetLinearVelocity() + physics2d::b2Cross(body->GetAngularVelocity(), point - body->GetWorldCenter());
}

// The world manifold of a contact, its normal turned to point from collider B towards collider A.
void PhysicsContacts2D_StoreManifold(const ContactPair2D& pair, b2Contact* contact, ContactPairEntry2D& entry,
                                     physics2d::b2WorldManifold& world)
{
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    world.Initialize(contact->GetManifold(), fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    const float sign = pair.m_Swapped ? 1.0f : -1.0f;
    entry.m_Normal = Vector2f(sign * world.normal.x, sign * world.normal.y);
    entry.m_PointCount = contact->GetManifold()->pointCount;
}

// The rigid body a message goes to besides the collider's game object: none when it lives there.
Rigidbody2D* PhysicsContacts2D_MessageRigidbody(Rigidbody2D* rigidbody, const Collider2D* collider)
{
    if (rigidbody == nullptr || rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr())
        return nullptr;
    return rigidbody;
}

bool PhysicsContacts2D_IsAwake(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr && rigidbody->GetBody()->IsAwake();
}

// Pair records, their rigid bodies and the solver bodies behind them lie all over the heap and a
// pass touches each once: a pass fetches each level a few pairs before it reads it.
void PhysicsContacts2D_PrefetchAhead(const dynamic_array<ContactPair2D*>& pairs, size_t i, size_t end)
{
    if (i + 8 < end)
        __builtin_prefetch(pairs[i + 8]);
    if (i + 4 < end)
    {
        const ContactPair2D* ahead = pairs[i + 4];
        if (ahead->m_RigidbodyA != nullptr)
            ahead->m_RigidbodyA->PrefetchBody();
        if (ahead->m_RigidbodyB != nullptr)
            ahead->m_RigidbodyB->PrefetchBody();
    }
    if (i + 2 < end)
    {
        const ContactPair2D* near = pairs[i + 2];
        for (const Rigidbody2D* rigidbody : {near->m_RigidbodyA, near->m_RigidbodyB})
            if (rigidbody != nullptr && rigidbody->GetBody() != nullptr)
                __builtin_prefetch(rigidbody->GetBody());
    }
}

void PhysicsContacts2D_Send(Kovra::Component* target, const EngineMessage& message, MessageData& data)
{
    if (target != nullptr && target->GetGameObjectPtr() != nullptr)
        target->GetGameObjectPtr()->SendMessageAny(message, data);
}
} // namespace

UInt64 MakeCollider2DPairKey(const Collider2D& a, const Collider2D& b)
{
    UInt32 idA = static_cast<UInt32>(a.GetInstanceID());
    UInt32 idB = static_cast<UInt32>(b.GetInstanceID());
    if (a.GetInstanceID() > b.GetInstanceID())
    {
        const UInt32 t = idA;
        idA = idB;
        idB = t;
    }
    return (UInt64(idA) << 32) | idB;
}

PhysicsContacts2D::PhysicsContacts2D()
    : m_PairIndex(kMemPhysics2D), m_Pairs(kMemPhysics2D), m_PairPool(kMemPhysics2D)
{
}

PhysicsContacts2D::~PhysicsContacts2D()
{
    for (ContactPair2D* pair : m_Pairs)
        ReturnRecord(pair);
    for (ContactPair2D* record : m_PairPool)
        FreeMemory(record, kMemPhysics2D, __FILE__, __LINE__);
}

ContactPair2D* PhysicsContacts2D::TakeRecord()
{
    if (!m_PairPool.empty())
    {
        ContactPair2D* record = m_PairPool.back();
        m_PairPool.pop_back();
        return record;
    }
    // On a 128-byte boundary: the bookkeeping and the first entry's hot half then fill one pair of
    // cache lines, which the solver callbacks fetch together.
    static_assert(offsetof(ContactPair2D, m_Entries) == 64, "the bookkeeping fills one cache line");
    static_assert(offsetof(ContactPairEntry2D, m_RelativeVelocities) == 64, "the callbacks' fields fill one line");
    return static_cast<ContactPair2D*>(
        AllocateMemory(sizeof(ContactPair2D), 128, kMemPhysics2D, 0, __FILE__, __LINE__));
}

void PhysicsContacts2D::ReturnRecord(ContactPair2D* record)
{
    m_PairPool.push_back(record);
}

const ContactPair2D* PhysicsContacts2D::FindPair(const Collider2D& a, const Collider2D& b) const
{
    auto it = m_PairIndex.find(MakeCollider2DPairKey(a, b));
    return it == m_PairIndex.end() ? nullptr : m_Pairs[it->second];
}

void PhysicsContacts2D::LinkEntry(ContactPair2D& pair, b2Contact* contact)
{
    const int index = pair.m_EntryCount++;
    ContactPairEntry2D& entry = pair.m_Entries[index];
    entry = ContactPairEntry2D{};
    entry.m_Enabled = contact->IsEnabled() ? 1 : 0;
    entry.m_Contact = contact;
    entry.m_FixtureA = pair.m_Swapped ? contact->GetFixtureB() : contact->GetFixtureA();
    entry.m_FixtureB = pair.m_Swapped ? contact->GetFixtureA() : contact->GetFixtureB();
    entry.m_ChildIndexA = pair.m_Swapped ? contact->GetChildIndexB() : contact->GetChildIndexA();
    entry.m_ChildIndexB = pair.m_Swapped ? contact->GetChildIndexA() : contact->GetChildIndexB();
    contact->m_reportIndex = index;
}

void PhysicsContacts2D::BeginContact(b2Contact* contact)
{
    if ((contact->m_flags & b2Contact::e_persistentDisableFlag) != 0)
        contact->SetEnabled(false);
    Collider2D* colliderA = PhysicsContacts2D_ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = PhysicsContacts2D_ColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return; // a fixture the engine did not make (the solver's own tests, joints' anchors)
    const UInt64 key = MakeCollider2DPairKey(*colliderA, *colliderB);
    const bool sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();

    auto found = m_PairIndex.find(key);
    if (found != m_PairIndex.end())
    {
        ContactPair2D& pair = *m_Pairs[found->second];
        if (sensor)
        {
            pair.m_IsTriggerPair = true;
            ++pair.m_ContactCount;
            contact->m_reportIndex = kContactEntryNone;
        }
        else
        {
            if (pair.m_EntryCount == ContactPair2D::kMaxEntries)
            {
                contact->m_reportIndex = kContactEntryUntracked;
                contact->m_reportData = nullptr;
                return;
            }
            pair.m_IsTriggerPair = false;
            ++pair.m_ContactCount;
            LinkEntry(pair, contact);
        }
        contact->m_reportData = &pair;
        if (pair.m_RebuildPending)
        {
            // Contacts of rebuilt shapes keep the state their pair had.
            if (pair.m_ContactsEnabled)
                contact->SetEnabled(true);
            else
                contact->m_flags |= b2Contact::e_persistentDisableFlag;
        }
        else
        {
            pair.m_ContactsEnabled = contact->IsEnabled();
            if (pair.m_State == kContactPairEnded)
                pair.m_State = kContactPairContinuing;
            else if (pair.m_State == kContactPairBeganAndEnded)
                pair.m_State = kContactPairBegan;
        }
        return;
    }

    ContactPair2D* pair = TakeRecord();
    m_PairIndex.insert({key, static_cast<int>(m_Pairs.size())});
    m_Pairs.push_back(pair);
    const bool swapped = colliderB->GetInstanceID() < colliderA->GetInstanceID();
    pair->m_ContactsEnabled = contact->IsEnabled();
    pair->m_Swapped = swapped;
    pair->m_IsTriggerPair = sensor;
    pair->m_ColliderA = swapped ? colliderB : colliderA;
    pair->m_ColliderB = swapped ? colliderA : colliderB;
    const b2Fixture* fixtureA = swapped ? contact->GetFixtureB() : contact->GetFixtureA();
    const b2Fixture* fixtureB = swapped ? contact->GetFixtureA() : contact->GetFixtureB();
    pair->m_RigidbodyA = GetRigidbody2DOfBody(fixtureA->GetBody());
    pair->m_RigidbodyB = GetRigidbody2DOfBody(fixtureB->GetBody());
    pair->m_RebuildPending = false;
    pair->m_PerspectiveCollider = nullptr;
    pair->m_Key = key;
    pair->m_EntryCount = 0;
    pair->m_State = kContactPairBegan;
    pair->m_ContactCount = 1;
    contact->m_reportData = pair;
    contact->m_reportIndex = kContactEntryNone;
    if (!sensor)
        LinkEntry(*pair, contact);
}

void PhysicsContacts2D::EndContact(b2Contact* contact)
{
    contact->m_flags &= ~b2Contact::e_persistentDisableFlag;
    contact->SetEnabled(true);
    ContactPair2D* pair = PhysicsContacts2D_PairOf(contact);
    if (contact->m_reportIndex == kContactEntryUntracked || pair == nullptr)
        return;
    --pair->m_ContactCount;
    const int index = contact->m_reportIndex;
    if (!pair->m_IsTriggerPair && index >= 0 && index < pair->m_EntryCount)
    {
        if (pair->m_State == kContactPairBegan || pair->m_State == kContactPairBeganAndEnded)
        {
            // The step's report still needs the data of a contact that began in it.
            pair->m_Entries[index].m_Contact = nullptr;
        }
        else
        {
            const int last = --pair->m_EntryCount;
            if (index != last)
            {
                pair->m_Entries[index] = pair->m_Entries[last];
                if (pair->m_Entries[index].m_Contact != nullptr)
                    pair->m_Entries[index].m_Contact->m_reportIndex = index;
            }
        }
    }
    contact->m_reportIndex = kContactEntryNone;
    contact->m_reportData = nullptr;
    if (pair->m_ContactCount <= 0 && !pair->m_RebuildPending)
    {
        if (pair->m_State == kContactPairBegan)
            pair->m_State = kContactPairBeganAndEnded;
        else if (pair->m_State == kContactPairContinuing)
            pair->m_State = kContactPairEnded;
    }
}

void PhysicsContacts2D::PreSolve(b2Contact* contact)
{
    ContactPair2D* pair = PhysicsContacts2D_PairOf(contact);
    if (pair == nullptr || contact->m_reportIndex == kContactEntryUntracked)
        return;
    pair->m_ContactsEnabled = contact->IsEnabled();
    const int index = contact->m_reportIndex;
    if (index < 0 || index >= pair->m_EntryCount)
        return;
    ContactPairEntry2D& entry = pair->m_Entries[index];
    physics2d::b2WorldManifold world;
    PhysicsContacts2D_StoreManifold(*pair, contact, entry, world);
    for (int p = 0; p < 2; ++p)
    {
        entry.m_Points[p] = Vector2f(world.points[p].x, world.points[p].y);
        entry.m_Separations[p] = world.separations[p];
    }
    if (entry.m_StepStamp == m_StepCount)
        return;
    // Velocities are those before the step's solve; impulses accumulate from here.
    const physics2d::b2Body* bodyA = entry.m_FixtureA->GetBody();
    const physics2d::b2Body* bodyB = entry.m_FixtureB->GetBody();
    for (int p = 0; p < 2; ++p)
    {
        const physics2d::b2Vec2 v =
            PhysicsContacts2D_PointVelocity(bodyB, world.points[p]) - PhysicsContacts2D_PointVelocity(bodyA, world.points[p]);
        entry.m_RelativeVelocities[p] = p < entry.m_PointCount ? Vector2f(v.x, v.y) : Vector2f(0.0f, 0.0f);
        entry.m_NormalImpulses[p] = 0.0f;
        entry.m_TangentImpulses[p] = 0.0f;
    }
    entry.m_StepStamp = m_StepCount;
}

void PhysicsContacts2D::PostSolve(b2Contact* contact, const physics2d::b2ContactImpulse* impulse)
{
    ContactPair2D* pair = PhysicsContacts2D_PairOf(contact);
    const int index = contact->m_reportIndex;
    if (pair == nullptr || index < 0 || index >= pair->m_EntryCount)
        return;
    ContactPairEntry2D& entry = pair->m_Entries[index];
    physics2d::b2WorldManifold world;
    PhysicsContacts2D_StoreManifold(*pair, contact, entry, world);
    for (int p = 0; p < impulse->count && p < 2; ++p)
    {
        entry.m_NormalImpulses[p] += impulse->normalImpulses[p];
        entry.m_TangentImpulses[p] += impulse->tangentImpulses[p];
    }
}

void PhysicsContacts2D::CompactEntries(ContactPair2D& pair)
{
    for (int i = 0; i < pair.m_EntryCount;)
    {
        if (pair.m_Entries[i].m_Contact != nullptr)
        {
            ++i;
            continue;
        }
        const int last = --pair.m_EntryCount;
        if (i != last)
        {
            pair.m_Entries[i] = pair.m_Entries[last];
            if (pair.m_Entries[i].m_Contact != nullptr)
                pair.m_Entries[i].m_Contact->m_reportIndex = i;
        }
    }
}

void PhysicsContacts2D::RemovePairAt(size_t index)
{
    ContactPair2D* pair = m_Pairs[index];
    // Contacts still linked (sensor or untracked ones of a dropped pair) must not point at a pooled record.
    for (int e = 0; e < pair->m_EntryCount; ++e)
        if (b2Contact* contact = pair->m_Entries[e].m_Contact)
        {
            contact->m_reportData = nullptr;
            contact->m_reportIndex = kContactEntryNone;
        }
    m_PairIndex.erase(pair->m_Key);
    const size_t last = m_Pairs.size() - 1;
    if (index != last)
    {
        m_Pairs[index] = m_Pairs[last];
        m_PairIndex.find(m_Pairs[index]->m_Key)->second = static_cast<int>(index);
    }
    m_Pairs.pop_back();
    ReturnRecord(pair);
}

void PhysicsContacts2D::AppendRecord(ReportBatch& batch, const EngineMessage& message, ContactPair2D& pair,
                                     int snapshotState)
{
    Record record;
    record.message = &message;
    record.colliderA = pair.m_ColliderA;
    record.colliderB = pair.m_ColliderB;
    record.rigidbodyA = PhysicsContacts2D_MessageRigidbody(pair.m_RigidbodyA, pair.m_ColliderA);
    record.rigidbodyB = PhysicsContacts2D_MessageRigidbody(pair.m_RigidbodyB, pair.m_ColliderB);
    record.snapshot = 0;
    if (pair.m_IsTriggerPair)
    {
        batch.triggers.push_back(record);
        return;
    }
    // A snapshot holds the bookkeeping and the used entries only (an exit snapshot has none), packed
    // one after another so that the messages walk them in order.
    const int entryCount = snapshotState == kContactPairEnded ? 0 : pair.m_EntryCount;
    const size_t bytes =
        offsetof(ContactPair2D, m_Entries) + sizeof(ContactPairEntry2D) * static_cast<size_t>(entryCount);
    record.snapshot = batch.snapshots.size();
    batch.snapshots.resize_uninitialized(record.snapshot + (bytes + sizeof(UInt64) - 1) / sizeof(UInt64));
    ContactPair2D* snapshot = reinterpret_cast<ContactPair2D*>(batch.snapshots.data() + record.snapshot);
    std::memcpy(static_cast<void*>(snapshot), &pair, bytes);
    if (snapshotState == kContactPairEnded)
    {
        snapshot->m_State = kContactPairEnded;
        snapshot->m_EntryCount = 0;
        snapshot->m_ContactCount = 0;
    }
    batch.collisions.push_back(record);
}

void PhysicsContacts2D::ReportRange(ReportBatch& batch, size_t begin, size_t end, const Collider2D* collider,
                                    bool sendCallbacks)
{
    for (size_t i = begin; i < end; ++i)
    {
        PhysicsContacts2D_PrefetchAhead(m_Pairs, i, end);
        ContactPair2D& pair = *m_Pairs[i];
        if (collider != nullptr && pair.m_ColliderA != collider && pair.m_ColliderB != collider)
            continue;
        if (pair.m_RebuildPending)
        {
            pair.m_RebuildPending = false;
            if (pair.m_ContactCount == 0)
                pair.m_State = kContactPairEnded;
        }
        const int state = pair.m_State;
        const bool send = sendCallbacks && (state != kContactPairContinuing ||
                                            PhysicsContacts2D_IsAwake(pair.m_RigidbodyA) ||
                                            PhysicsContacts2D_IsAwake(pair.m_RigidbodyB));
        if (send)
        {
            const bool trigger = pair.m_IsTriggerPair;
            const EngineMessage& enter = trigger ? kTriggerEnter2D : kCollisionEnter2D;
            const EngineMessage& exit = trigger ? kTriggerExit2D : kCollisionExit2D;
            const EngineMessage& stay = trigger ? kTriggerStay2D : kCollisionStay2D;
            const bool began = state == kContactPairBegan || state == kContactPairBeganAndEnded;
            AppendRecord(batch, began ? enter : (state == kContactPairEnded ? exit : stay), pair, state);
            if (state == kContactPairBeganAndEnded)
                AppendRecord(batch, exit, pair, kContactPairEnded);
        }
        if (pair.m_EntryCount != pair.m_ContactCount)
            batch.compactions.push_back(static_cast<UInt32>(i));
        if (state == kContactPairBegan)
            pair.m_State = kContactPairContinuing;
        if (state == kContactPairEnded || state == kContactPairBeganAndEnded)
            batch.removals.push_back(static_cast<UInt32>(i));
    }
}

void PhysicsContacts2D::ReportRangeJob(void* data, unsigned index)
{
    ReportJob& job = static_cast<ReportJob*>(data)[index];
    job.contacts->ReportRange(*job.batch, job.begin, job.end, nullptr, true);
}

void PhysicsContacts2D::ReportContacts(const Collider2D* collider, bool sendCallbacks)
{
    static_assert(kMaxJobRanges <= kMaxReportBatches, "one report batch per job");
    if (m_Pairs.empty())
        return;
    // A report nested in a dispatch (a collider disabled from a callback) updates its pairs and sends
    // nothing: it must leave the lists being dispatched alone.
    const bool dispatch = sendCallbacks && !m_IsDispatching;
    ReportBatch nested(kMemTempAlloc);
    ReportBatch* batches = m_IsDispatching ? &nested : m_Batches;
    int batchCount = 1;
    for (int b = 0; b < kMaxReportBatches && !m_IsDispatching; ++b)
        m_Batches[b].Clear();

    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool jobs = collider == nullptr && dispatch && settings != nullptr &&
                      settings->GetJobOptions().useMultithreading;
    BlockRange ranges[kMaxJobRanges];
    if (jobs)
        batchCount = SplitRangeIntoJobs(ranges, m_Pairs.size(), kReportPairsPerJob);
    if (batchCount > 1)
    {
        // Each job reads its own pairs and writes only them and its own lists; everything that changes
        // the pair array or sends a message waits for all of them.
        ReportJob work[kMaxJobRanges];
        for (int b = 0; b < batchCount; ++b)
            work[b] = ReportJob{this, &batches[b], static_cast<size_t>(ranges[b].start),
                                static_cast<size_t>(ranges[b].start + ranges[b].count)};
        JobFence fence;
        ScheduleParallelJob(fence, &PhysicsContacts2D::ReportRangeJob, work, static_cast<UInt32>(batchCount));
        WaitForFence(fence);
    }
    else
        ReportRange(batches[0], 0, m_Pairs.size(), collider, dispatch);

    // Compactions, then removals from the highest index down (a swap-removal then only moves a pair
    // that stays), in job order; the pass visited every pair once, in order, whatever the split.
    for (int b = 0; b < batchCount; ++b)
        for (UInt32 index : batches[b].compactions)
            CompactEntries(*m_Pairs[index]);
    for (int b = batchCount - 1; b >= 0; --b)
        for (size_t r = batches[b].removals.size(); r-- > 0;)
            RemovePairAt(batches[b].removals[r]);
    if (dispatch)
        Dispatch(batches, batchCount);
}

void PhysicsContacts2D::Dispatch(ReportBatch* batches, int batchCount)
{
    DisallowImmediateDestructionScope noDestruction;
    m_IsDispatching = true;
    for (int b = 0; b < batchCount; ++b)
    {
        const ReportBatch& batch = batches[b];
        // Trigger records name live pairs, which a callback may change: the records carry their own copies.
        for (const Record& record : batch.triggers)
        {
            MessageData otherB(Collider2D::GetTypeStatic(), reinterpret_cast<intptr_t>(record.colliderB));
            PhysicsContacts2D_Send(record.colliderA, *record.message, otherB);
            PhysicsContacts2D_Send(record.rigidbodyA, *record.message, otherB);
            MessageData otherA(Collider2D::GetTypeStatic(), reinterpret_cast<intptr_t>(record.colliderA));
            PhysicsContacts2D_Send(record.colliderB, *record.message, otherA);
            PhysicsContacts2D_Send(record.rigidbodyB, *record.message, otherA);
        }
        for (const Record& record : batch.collisions)
        {
            ContactPair2D* snapshot =
                reinterpret_cast<ContactPair2D*>(const_cast<UInt64*>(batch.snapshots.data()) + record.snapshot);
            MessageData data(record.message->GetParameterType(), reinterpret_cast<intptr_t>(snapshot));
            snapshot->m_PerspectiveCollider = record.colliderA;
            PhysicsContacts2D_Send(record.colliderA, *record.message, data);
            PhysicsContacts2D_Send(record.rigidbodyA, *record.message, data);
            snapshot->m_PerspectiveCollider = record.colliderB;
            PhysicsContacts2D_Send(record.colliderB, *record.message, data);
            PhysicsContacts2D_Send(record.rigidbodyB, *record.message, data);
        }
    }
    m_IsDispatching = false;
}

void PhysicsContacts2D::RemovePairsOfCollider(const Collider2D* collider)
{
    for (size_t i = 0; i < m_Pairs.size();)
    {
        if (m_Pairs[i]->m_ColliderA == collider || m_Pairs[i]->m_ColliderB == collider)
            RemovePairAt(i);
        else
            ++i;
    }
}

void PhysicsContacts2D::MarkPairsForRebuild(const Collider2D* collider)
{
    for (ContactPair2D* pair : m_Pairs)
        if (pair->m_ColliderA == collider || pair->m_ColliderB == collider)
        {
            pair->m_RebuildPending = true;
            pair->m_State = kContactPairContinuing;
        }
}

void BuildCollision2DData(const ContactPair2D& snapshot, Collision2DData& data,
                          dynamic_array<ContactPoint2DData>& points)
{
    // The receiver is the perspective collider; the data names the other side first.
    const bool fromB = snapshot.m_PerspectiveCollider == snapshot.m_ColliderB;
    const Collider2D* other = fromB ? snapshot.m_ColliderA : snapshot.m_ColliderB;
    const Collider2D* own = fromB ? snapshot.m_ColliderB : snapshot.m_ColliderA;
    const Rigidbody2D* otherBody = fromB ? snapshot.m_RigidbodyA : snapshot.m_RigidbodyB;
    const Rigidbody2D* ownBody = fromB ? snapshot.m_RigidbodyB : snapshot.m_RigidbodyA;
    const float sign = fromB ? -1.0f : 1.0f;
    data.collider = other->GetInstanceID();
    data.otherCollider = own->GetInstanceID();
    data.rigidbody = otherBody != nullptr ? otherBody->GetInstanceID() : 0;
    data.otherRigidbody = ownBody != nullptr ? ownBody->GetInstanceID() : 0;
    data.relativeVelocity = snapshot.m_EntryCount > 0 ? snapshot.m_Entries[0].m_RelativeVelocities[0] * sign
                                                      : Vector2f(0.0f, 0.0f);
    data.enabled = snapshot.m_ContactsEnabled ? 1 : 0;
    data.contactCount = 0;
    for (int e = 0; e < snapshot.m_EntryCount; ++e)
    {
        const ContactPairEntry2D& entry = snapshot.m_Entries[e];
        for (int p = 0; p < entry.m_PointCount && p < 2; ++p)
        {
            ContactPoint2DData point;
            point.point = entry.m_Points[p];
            point.normal = entry.m_Normal * sign;
            point.relativeVelocity = entry.m_RelativeVelocities[p] * sign;
            point.separation = entry.m_Separations[p];
            point.normalImpulse = entry.m_NormalImpulses[p];
            point.tangentImpulse = entry.m_TangentImpulses[p];
            point.collider = data.collider;
            point.otherCollider = data.otherCollider;
            point.rigidbody = data.rigidbody;
            point.otherRigidbody = data.otherRigidbody;
            point.enabled = data.enabled;
            points.push_back(point);
            ++data.contactCount;
        }
    }
}

bool WorldContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const Collider2D* x = PhysicsContacts2D_ColliderOf(fixtureA);
    const Collider2D* y = PhysicsContacts2D_ColliderOf(fixtureB);
    if (x == nullptr || y == nullptr)
        return b2ContactFilter::ShouldCollide(fixtureA, fixtureB);
    if (!x->GetEnabled() || !y->GetEnabled())
        return false;
    const physics2d::b2Body* bodyA = fixtureA->GetBody();
    const physics2d::b2Body* bodyB = fixtureB->GetBody();
    if (bodyA->GetType() != physics2d::b2_dynamicBody && bodyB->GetType() != physics2d::b2_dynamicBody)
    {
        const Rigidbody2D* rbA = GetRigidbody2DOfBody(bodyA);
        const Rigidbody2D* rbB = GetRigidbody2DOfBody(bodyB);
        const bool fullKinematic =
            (bodyA->GetType() == physics2d::b2_kinematicBody && rbA != nullptr && rbA->GetUseFullKinematicContacts()) ||
            (bodyB->GetType() == physics2d::b2_kinematicBody && rbB != nullptr && rbB->GetUseFullKinematicContacts());
        if (!fullKinematic && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (settings != nullptr && x->GetGameObjectPtr() != nullptr && y->GetGameObjectPtr() != nullptr &&
        settings->GetIgnoreLayerCollision(x->GetGameObject().GetLayer(), y->GetGameObject().GetLayer()))
        return false;
    return !m_Scene.IsCollisionIgnored(x, y);
}
