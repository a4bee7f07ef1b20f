// Owns the broad-phase and every contact of a world. Each live contact is in the world's contact
// list and in exactly one of two arrays: m_continuousContacts (a bullet was involved at creation,
// so the continuous phase looks at it) or m_contacts. The arrays give the job-parallel phases
// contiguous ranges; removal swaps the last contact in and fixes its m_arrayIndex.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2BroadPhase.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"

namespace physics2d
{
class b2Contact;
class b2BlockAllocator;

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
    // True when the pair (in either order) already has a contact.
    static bool HasContact(const b2Fixture* fixtureA, int indexA, const b2Fixture* fixtureB, int indexB);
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
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
} // namespace physics2d
