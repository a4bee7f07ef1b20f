// The island search shared by the serial and the job-parallel discrete step: from one awake seed,
// a depth-first walk over touching, enabled, solid contacts and joints to active bodies. The rules
// of what joins an island live here only; where the island's members go is the sink's business:
//   sink.AddStatic(body)   a static body reached (once per edge that reaches it: the walk never
//                          marks static bodies, several islands may reach one at the same time, so
//                          keeping each once is the sink's job); it ends the walk along that path
//   sink.AddBody(body)     a non-static body, woken
//   sink.AddContact(c)     a contact that joins the island
//   sink.AddJoint(j)       a joint that joins the island
// The walk writes only the flags of the island's own non-static bodies, contacts and joints, so
// walks of different islands may run at the same time. The stack holds at least as many entries as
// the island has non-static bodies.
#pragma once
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
// A contact that links its bodies into one island (the island flag aside): touching, enabled,
// no sensor, and at least one dynamic body (kinematic pairs never share an island).
inline bool b2ContactLinksIsland(const b2Contact* contact)
{
    const unsigned int both = b2Contact::e_touchingFlag | b2Contact::e_enabledFlag;
    if ((contact->m_flags & both) != both)
        return false;
    if (contact->HasSensor())
        return false;
    return contact->m_bodyA->m_type == b2_dynamicBody || contact->m_bodyB->m_type == b2_dynamicBody;
}

template <typename Sink>
void b2FloodIsland(b2Body* seed, b2Body** stack, Sink& sink)
{
    int stackCount = 0;
    stack[stackCount++] = seed;
    seed->m_flags |= b2Body::e_islandFlag;
    while (stackCount > 0)
    {
        b2Body* b = stack[--stackCount];
        sink.AddBody(b);
        b->m_flags |= b2Body::e_awakeFlag;

        for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next)
        {
            b2Contact* contact = ce->contact;
            if ((contact->m_flags & b2Contact::e_islandFlag) || !b2ContactLinksIsland(contact))
                continue;
            sink.AddContact(contact);
            contact->m_flags |= b2Contact::e_islandFlag;
            b2Body* other = ce->other;
            if (other->m_type == b2_staticBody)
            {
                sink.AddStatic(other); // static bodies do not propagate islands
                continue;
            }
            if (other->m_flags & b2Body::e_islandFlag)
                continue;
            stack[stackCount++] = other;
            other->m_flags |= b2Body::e_islandFlag;
        }

        for (b2JointEdge* je = b->m_jointList; je; je = je->next)
        {
            if (je->joint->m_islandFlag)
                continue;
            b2Body* other = je->other;
            if (!other->IsActive())
                continue;
            sink.AddJoint(je->joint);
            je->joint->m_islandFlag = true;
            if (other->m_type == b2_staticBody)
            {
                sink.AddStatic(other);
                continue;
            }
            if (other->m_flags & b2Body::e_islandFlag)
                continue;
            stack[stackCount++] = other;
            other->m_flags |= b2Body::e_islandFlag;
        }
    }
}
} // namespace physics2d
