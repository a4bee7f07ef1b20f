// Broad-phase: one tree proxy per fixture child, a buffer of the proxies moved since the last
// update, and the pair update that turns moved proxies into candidate pairs (each pair reported
// once, in ascending id order). Destroyed proxies are taken out of the move buffer at once.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2DynamicTree.h"
#include "Runtime/Core/Containers/dynamic_array.h"

namespace physics2d
{
struct b2Pair
{
    int proxyIdA;
    int proxyIdB;
};

class b2BroadPhase
{
public:
    b2BroadPhase();

    int CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int proxyId);
    void MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    void TouchProxy(int proxyId);

    const b2AABB& GetFatAABB(int proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int proxyIdA, int proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int GetProxyCount() const { return m_proxyCount; }
    int GetMoveCount() const { return (int)m_moveBuffer.size(); }
    const int* GetMoveBuffer() const { return m_moveBuffer.data(); }
    void ClearMoveBuffer() { m_moveBuffer.resize_uninitialized(0); }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // callback->AddPair(userDataA, userDataB) once per new candidate pair.
    template <typename T>
    void UpdatePairs(T* callback);
    template <typename T>
    void Query(T* callback, const b2AABB& aabb) const
    {
        m_tree.Query(callback, aabb);
    }
    template <typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    // Tree-query callback of UpdatePairs.
    bool QueryCallback(int proxyId);

private:
    void BufferMove(int proxyId) { m_moveBuffer.push_back(proxyId); }
    void SortPairs();

    b2DynamicTree m_tree;
    int m_proxyCount;
    dynamic_array<b2Pair> m_pairBuffer;
    dynamic_array<int> m_moveBuffer;
    int m_queryProxyId;
};

template <typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    m_pairBuffer.resize_uninitialized(0);
    for (size_t i = 0; i < m_moveBuffer.size(); ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == b2_nullNode)
            continue;
        const b2AABB& fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }
    m_moveBuffer.resize_uninitialized(0);
    SortPairs();

    size_t i = 0;
    const size_t count = m_pairBuffer.size();
    while (i < count)
    {
        const b2Pair primary = m_pairBuffer[i];
        callback->AddPair(m_tree.GetUserData(primary.proxyIdA), m_tree.GetUserData(primary.proxyIdB));
        ++i;
        while (i < count && m_pairBuffer[i].proxyIdA == primary.proxyIdA &&
               m_pairBuffer[i].proxyIdB == primary.proxyIdB)
            ++i;
    }
}
} // namespace physics2d
