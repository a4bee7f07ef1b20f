// Broad-phase proxy bookkeeping and the pair collection of the pair update.
#include "Modules/Physics2D/solver/Internal/b2BroadPhase.h"

#include <algorithm>

namespace physics2d
{
b2BroadPhase::b2BroadPhase()
    : m_proxyCount(0), m_pairBuffer(kMemPhysics2D), m_moveBuffer(kMemPhysics2D), m_queryProxyId(b2_nullNode)
{
    m_pairBuffer.reserve(256);
    m_moveBuffer.reserve(128);
}

int b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    int proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int proxyId)
{
    for (size_t i = 0; i < m_moveBuffer.size();)
    {
        if (m_moveBuffer[i] == proxyId)
        {
            m_moveBuffer[i] = m_moveBuffer.back();
            m_moveBuffer.pop_back();
            continue; // the swapped-in id is checked too
        }
        ++i;
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int proxyId)
{
    BufferMove(proxyId);
}

bool b2BroadPhase::QueryCallback(int proxyId)
{
    if (proxyId == m_queryProxyId)
        return true;
    b2Pair pair;
    pair.proxyIdA = b2Min(proxyId, m_queryProxyId);
    pair.proxyIdB = b2Max(proxyId, m_queryProxyId);
    m_pairBuffer.push_back(pair);
    return true;
}

void b2BroadPhase::SortPairs()
{
    std::sort(m_pairBuffer.begin(), m_pairBuffer.end(),
              [](const b2Pair& a, const b2Pair& b)
              { return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB); });
}
} // namespace physics2d
