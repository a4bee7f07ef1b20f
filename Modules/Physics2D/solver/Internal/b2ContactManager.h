// Owns the broad-phase and every contact of a world. Each live contact is in the world's contact
// list and in exactly one of two arrays: m_continuousContacts (a bullet was involved at creation,
// so the continuous phase looks at it) or m_contacts. The arrays give the job-parallel phases
// contiguous ranges; removal swaps the last contact in and fixes its m_arrayIndex.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2BroadPhase.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"

namespace physics2d
{
class b2Contact;
class b2BlockAllocator;

// The identity of a contact's fixture-child pair, the same whichever way round the pair is given.
// Built from the pointers' values only, so a contact's key can be formed while its fixtures are
// being torn down.
struct b2ContactPairKey
{
    b2ContactPairKey(const b2Fixture* fixtureA, int indexA, const b2Fixture* fixtureB, int indexB);
    bool operator==(const b2ContactPairKey& other) const
    {
        return first == other.first && second == other.second && firstIndex == other.firstIndex &&
               secondIndex == other.secondIndex;
    }
    const b2Fixture* first;
    const b2Fixture* second;
    int firstIndex;
    int secondIndex;
};

struct b2ContactPairKeyHash
{
    UInt32 operator()(const b2ContactPairKey& key) const;
};

class b2ContactManager
{
public:
    b2ContactManager();

    // Broad-phase pair callback (user data are b2FixtureProxy pointers).
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    void AddContact(b2Contact* contact);
    void FindNewContacts();
    void Destroy(b2Contact* contact);
    void Collide(dynamic_array<b2Contact*>& contacts);
    void DestroyAllContacts();
    int GetContactCount() const { return (int)(m_contacts.size() + m_continuousContacts.size()); }
    // True when the pair (in either order) already has a contact. Read-only: job-safe while no
    // contact is added or destroyed.
    bool HasContact(const b2Fixture* fixtureA, int indexA, const b2Fixture* fixtureB, int indexB) const;
    // The filter rules AddPair applies before creating a contact (read-only; job-safe).
    bool ShouldCreate(b2FixtureProxy* proxyA, b2FixtureProxy* proxyB) const;

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
    dynamic_array<b2Contact*> m_contacts;
    dynamic_array<b2Contact*> m_continuousContacts;
    // Live contacts with a sensor fixture: the end-of-step trigger update is skipped when there
    // are none, instead of walking every contact of a world without triggers.
    int m_sensorContactCount = 0;
    // Every live contact's pair: the broad phase asks for each overlapping pair whether it has a
    // contact already, which a lookup answers without walking a body's contact edges.
    core::hash_set<b2ContactPairKey, b2ContactPairKeyHash> m_pairs;
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
} // namespace physics2d
