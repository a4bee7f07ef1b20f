// Dynamic AABB tree: leaves hold fattened proxy boxes, internal nodes the union of their children.
// Insertion picks the sibling by a perimeter cost, removal and insertion rebalance with rotations,
// and a moved proxy is only re-inserted when its tight box leaves its fat box. Proxy ids are node
// indices, valid until the proxy is destroyed. Queries and ray casts may run on several threads
// at once as long as nothing modifies the tree meanwhile.
#pragma once
#include <cstring>

#include "Modules/Physics2D/solver/b2Collision.h"

namespace physics2d
{
inline constexpr int b2_nullNode = -1;

struct b2TreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }
    b2AABB aabb;
    void* userData;
    union
    {
        int parent;
        int next;
    };
    int child1;
    int child2;
    int height; // 0 leaf, -1 free
};

// Traversal stack: 256 ids inline, doubling on the TempAlloc heap beyond that.
template <int N>
class b2GrowableStack
{
public:
    explicit b2GrowableStack(MemLabelId label = kMemTempAlloc)
        : m_stack(m_array), m_count(0), m_capacity(N), m_label(label)
    {
    }
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack, m_label);
    }
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;
    void Push(int element)
    {
        if (m_count == m_capacity)
        {
            int* old = m_stack;
            m_capacity *= 2;
            m_stack = (int*)b2Alloc(m_capacity * sizeof(int), m_label);
            std::memcpy(m_stack, old, m_count * sizeof(int));
            if (old != m_array)
                b2Free(old, m_label);
        }
        m_stack[m_count++] = element;
    }
    int Pop() { return m_stack[--m_count]; }
    int GetCount() const { return m_count; }

private:
    int* m_stack;
    int m_array[N];
    int m_count;
    int m_capacity;
    MemLabelId m_label;
};

class b2DynamicTree
{
public:
    b2DynamicTree();
    ~b2DynamicTree();
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    int CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int proxyId);
    // True when the fat box had to change (the proxy was re-inserted).
    bool MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void* GetUserData(int proxyId) const { return m_nodes[proxyId].userData; }
    const b2AABB& GetFatAABB(int proxyId) const { return m_nodes[proxyId].aabb; }

    template <typename T>
    void Query(T* callback, const b2AABB& aabb) const;
    template <typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    // Checks parent links, heights, boxes and the free list; for tests.
    bool Validate() const;
    int GetHeight() const { return m_root == b2_nullNode ? 0 : m_nodes[m_root].height; }
    int GetMaxBalance() const;
    int GetNodeCount() const { return m_nodeCount; }
    int GetRoot() const { return m_root; }
    const b2TreeNode* GetNodes() const { return m_nodes; }

private:
    int AllocateNode();
    void FreeNode(int node);
    void InsertLeaf(int leaf);
    void RemoveLeaf(int leaf);
    int Balance(int index);
    bool ValidateStructure(int index) const;
    bool ValidateMetrics(int index) const;

    int m_root;
    b2TreeNode* m_nodes;
    int m_nodeCount;
    int m_nodeCapacity;
    int m_freeList;
    unsigned int m_insertionCount;
};

template <typename T>
inline void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    b2GrowableStack<256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (b2TestOverlap(node->aabb, aabb))
        {
            if (node->IsLeaf())
            {
                if (!callback->QueryCallback(nodeId))
                    return;
            }
            else
            {
                stack.Push(node->child1);
                stack.Push(node->child2);
            }
        }
    }
}

template <typename T>
inline void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    b2Vec2 p1 = input.p1;
    b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    r.Normalize();
    b2Vec2 v = b2Cross(1.0f, r);
    b2Vec2 absV = b2Abs(v);
    float maxFraction = input.maxFraction;

    b2AABB segmentAABB;
    {
        b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;
        b2Vec2 c = node->aabb.GetCenter();
        b2Vec2 h = node->aabb.GetExtents();
        float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(absV, h);
        if (separation > 0.0f)
            continue;
        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
} // namespace physics2d
