// Contact creation from broad-phase pairs, destruction, and the serial narrow-phase pass.
#include "Modules/Physics2D/solver/Internal/b2ContactManager.h"

#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Contact.h"

namespace physics2d
{
b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

b2ContactPairKey::b2ContactPairKey(const b2Fixture* fixtureA, int indexA, const b2Fixture* fixtureB,
                                   int indexB)
{
    uintptr_t a = (uintptr_t)fixtureA;
    uintptr_t b = (uintptr_t)fixtureB;
    bool aFirst = a < b || (a == b && indexA <= indexB);
    first = aFirst ? fixtureA : fixtureB;
    second = aFirst ? fixtureB : fixtureA;
    firstIndex = aFirst ? indexA : indexB;
    secondIndex = aFirst ? indexB : indexA;
}

UInt32 b2ContactPairKeyHash::operator()(const b2ContactPairKey& key) const
{
    UInt64 a = (UInt64)(uintptr_t)key.first ^ ((UInt64)(UInt32)key.firstIndex << 48);
    UInt64 b = (UInt64)(uintptr_t)key.second ^ ((UInt64)(UInt32)key.secondIndex << 48);
    return HashInteger64(a * 0x9E3779B97F4A7C15ull ^ b);
}

b2ContactManager::b2ContactManager()
    : m_contactList(nullptr), m_contactFilter(&b2_defaultFilter), m_contactListener(&b2_defaultListener),
      m_allocator(nullptr), m_contacts(kMemPhysics2D), m_continuousContacts(kMemPhysics2D),
      m_pairs(kMemPhysics2D)
{
    m_contacts.reserve(1024);
    m_continuousContacts.reserve(1024);
}

bool b2ContactManager::HasContact(const b2Fixture* fixtureA, int indexA, const b2Fixture* fixtureB,
                                  int indexB) const
{
    return m_pairs.contains(b2ContactPairKey(fixtureA, indexA, fixtureB, indexB));
}

bool b2ContactManager::ShouldCreate(b2FixtureProxy* proxyA, b2FixtureProxy* proxyB) const
{
    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    b2Body* bodyA = fixtureA->m_body;
    b2Body* bodyB = fixtureB->m_body;
    if (bodyA == bodyB)
        return false;
    if (HasContact(fixtureA, proxyA->childIndex, fixtureB, proxyB->childIndex))
        return false;
    if (!bodyB->ShouldCollide(bodyA))
        return false;
    if (m_contactFilter && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return false;
    return true;
}

void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    b2FixtureProxy* proxyA = (b2FixtureProxy*)proxyUserDataA;
    b2FixtureProxy* proxyB = (b2FixtureProxy*)proxyUserDataB;
    if (!ShouldCreate(proxyA, proxyB))
        return;
    b2Contact* c = b2Contact::Create(proxyA->fixture, proxyA->childIndex, proxyB->fixture, proxyB->childIndex,
                                     m_allocator);
    if (c != nullptr)
        AddContact(c);
}

void b2ContactManager::AddContact(b2Contact* c)
{
    b2Fixture* fixtureA = c->m_fixtureA;
    b2Fixture* fixtureB = c->m_fixtureB;
    b2Body* bodyA = c->m_bodyA;
    b2Body* bodyB = c->m_bodyB;
    bool sensorA = fixtureA->m_isSensor;
    bool sensorB = fixtureB->m_isSensor;

    if (!sensorA && !sensorB && ((bodyA->m_flags | bodyB->m_flags) & b2Body::e_bulletFlag))
        c->m_flags |= b2Contact::e_continuousFlag;
    dynamic_array<b2Contact*>& array =
        (c->m_flags & b2Contact::e_continuousFlag) ? m_continuousContacts : m_contacts;
    c->m_arrayIndex = (int)array.size();
    array.push_back(c);
    m_pairs.insert(b2ContactPairKey(fixtureA, c->m_indexA, fixtureB, c->m_indexB));
    if (sensorA || sensorB)
        ++m_sensorContactCount;

    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = c;
    m_contactList = c;

    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList != nullptr)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;

    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList != nullptr)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;

    // A static sensor wakes what enters it; a moving sensor does not wake what it passes over.
    bool wake = (!sensorA && !sensorB) || (!sensorA && sensorB && bodyB->m_type == b2_staticBody) ||
                (sensorA && bodyA->m_type == b2_staticBody) ||
                (sensorA && sensorB && bodyB->m_type == b2_staticBody);
    if (wake)
    {
        if ((bodyA->m_flags & b2Body::e_startAsleepFlag) == 0)
            bodyA->SetAwake(true);
        if ((bodyB->m_flags & b2Body::e_startAsleepFlag) == 0)
            bodyB->SetAwake(true);
    }
}

void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void b2ContactManager::Destroy(b2Contact* c)
{
    b2Fixture* fixtureA = c->m_fixtureA;
    b2Fixture* fixtureB = c->m_fixtureB;
    b2Body* bodyA = c->m_bodyA;
    b2Body* bodyB = c->m_bodyB;

    if (m_contactListener && c->IsTouching())
        m_contactListener->EndContact(c);
    if (fixtureA->m_isSensor || fixtureB->m_isSensor)
        --m_sensorContactCount;

    if (c->m_prev)
        c->m_prev->m_next = c->m_next;
    if (c->m_next)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;

    dynamic_array<b2Contact*>& array =
        (c->m_flags & b2Contact::e_continuousFlag) ? m_continuousContacts : m_contacts;
    int index = c->m_arrayIndex;
    b2Contact* last = array.back();
    array[index] = last;
    last->m_arrayIndex = index;
    array.pop_back();
    c->m_arrayIndex = -1;
    m_pairs.erase(b2ContactPairKey(fixtureA, c->m_indexA, fixtureB, c->m_indexB));

    if (c->m_nodeA.prev)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;

    if (c->m_nodeB.prev)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;

    b2Contact::Destroy(c, m_allocator);
}

void b2ContactManager::Collide(dynamic_array<b2Contact*>& contacts)
{
    for (int i = 0; i < (int)contacts.size(); ++i)
    {
        b2Contact* c = contacts[i];
        b2Fixture* fixtureA = c->m_fixtureA;
        b2Fixture* fixtureB = c->m_fixtureB;
        b2Body* bodyA = c->m_bodyA;
        b2Body* bodyB = c->m_bodyB;

        if (c->m_flags & b2Contact::e_filterFlag)
        {
            if (!bodyB->ShouldCollide(bodyA) ||
                (m_contactFilter && !m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                Destroy(c);
                --i; // the last contact moved into this slot
                continue;
            }
            c->m_flags &= ~b2Contact::e_filterFlag;
        }

        bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
            continue;

        if (!m_broadPhase.TestOverlap(c->m_proxyIdA, c->m_proxyIdB))
        {
            Destroy(c);
            --i;
            continue;
        }
        c->Update(m_contactListener);
    }
}

void b2ContactManager::DestroyAllContacts()
{
    m_broadPhase.ClearMoveBuffer();
    while (m_contactList != nullptr)
        Destroy(m_contactList);
}
} // namespace physics2d
