// Dynamic AABB tree: node pool, surface-area insertion, removal and AVL-style rotations.
#include "Modules/Physics2D/solver/Internal/b2DynamicTree.h"

namespace physics2d
{
b2DynamicTree::b2DynamicTree()
{
    m_root = b2_nullNode;
    m_nodeCapacity = 16;
    m_nodeCount = 0;
    m_nodes = (b2TreeNode*)b2Alloc(m_nodeCapacity * sizeof(b2TreeNode), kMemPhysics2D);
    std::memset((void*)m_nodes, 0, m_nodeCapacity * sizeof(b2TreeNode));
    for (int i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].next = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
    m_insertionCount = 0;
}

b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_nodes, kMemPhysics2D);
}

int b2DynamicTree::AllocateNode()
{
    if (m_freeList == b2_nullNode)
    {
        b2TreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = (b2TreeNode*)b2Alloc(m_nodeCapacity * sizeof(b2TreeNode), kMemPhysics2D);
        std::memcpy((void*)m_nodes, oldNodes, m_nodeCount * sizeof(b2TreeNode));
        b2Free(oldNodes, kMemPhysics2D);
        for (int i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].next = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }
    int nodeId = m_freeList;
    m_freeList = m_nodes[nodeId].next;
    m_nodes[nodeId].parent = b2_nullNode;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = b2_nullNode;
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

void b2DynamicTree::FreeNode(int nodeId)
{
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    int proxyId = AllocateNode();
    b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int proxyId)
{
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool b2DynamicTree::MoveProxy(int proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;
    RemoveLeaf(proxyId);

    b2AABB b = aabb;
    b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;
    b2Vec2 d = b2_aabbMultiplier * displacement;
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;
    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

void b2DynamicTree::InsertLeaf(int leaf)
{
    ++m_insertionCount;
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    b2AABB leafAABB = m_nodes[leaf].aabb;
    int index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        int child1 = m_nodes[index].child1;
        int child2 = m_nodes[index].child2;
        float area = m_nodes[index].aabb.GetPerimeter();
        b2AABB combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        float combinedArea = combinedAABB.GetPerimeter();
        float cost = 2.0f * combinedArea;
        float inheritanceCost = 2.0f * (combinedArea - area);

        auto childCost = [&](int child)
        {
            b2AABB a;
            a.Combine(leafAABB, m_nodes[child].aabb);
            if (m_nodes[child].IsLeaf())
                return a.GetPerimeter() + inheritanceCost;
            return (a.GetPerimeter() - m_nodes[child].aabb.GetPerimeter()) + inheritanceCost;
        };
        float cost1 = childCost(child1);
        float cost2 = childCost(child2);
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }

    int sibling = index;
    int oldParent = m_nodes[sibling].parent;
    int newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].height = m_nodes[sibling].height + 1;

    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    index = m_nodes[leaf].parent;
    while (index != b2_nullNode)
    {
        index = Balance(index);
        int child1 = m_nodes[index].child1;
        int child2 = m_nodes[index].child2;
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        index = m_nodes[index].parent;
    }
}

void b2DynamicTree::RemoveLeaf(int leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }
    int parent = m_nodes[leaf].parent;
    int grandParent = m_nodes[parent].parent;
    int sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent != b2_nullNode)
    {
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parent = grandParent;
        FreeNode(parent);

        int index = grandParent;
        while (index != b2_nullNode)
        {
            index = Balance(index);
            int child1 = m_nodes[index].child1;
            int child2 = m_nodes[index].child2;
            m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
            m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
            index = m_nodes[index].parent;
        }
    }
    else
    {
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
    }
}

// Rotates the taller grandchild up when A's children differ in height by more than one.
int b2DynamicTree::Balance(int iA)
{
    b2TreeNode* A = m_nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;
    int iB = A->child1;
    int iC = A->child2;
    b2TreeNode* B = m_nodes + iB;
    b2TreeNode* C = m_nodes + iC;
    int balance = C->height - B->height;

    if (balance > 1)
    {
        int iF = C->child1;
        int iG = C->child2;
        b2TreeNode* F = m_nodes + iF;
        b2TreeNode* G = m_nodes + iG;
        C->child1 = iA;
        C->parent = A->parent;
        A->parent = iC;
        if (C->parent != b2_nullNode)
        {
            if (m_nodes[C->parent].child1 == iA)
                m_nodes[C->parent].child1 = iC;
            else
                m_nodes[C->parent].child2 = iC;
        }
        else
        {
            m_root = iC;
        }
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);
            A->height = 1 + b2Max(B->height, G->height);
            C->height = 1 + b2Max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);
            A->height = 1 + b2Max(B->height, F->height);
            C->height = 1 + b2Max(A->height, G->height);
        }
        return iC;
    }

    if (balance < -1)
    {
        int iD = B->child1;
        int iE = B->child2;
        b2TreeNode* D = m_nodes + iD;
        b2TreeNode* E = m_nodes + iE;
        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;
        if (B->parent != b2_nullNode)
        {
            if (m_nodes[B->parent].child1 == iA)
                m_nodes[B->parent].child1 = iB;
            else
                m_nodes[B->parent].child2 = iB;
        }
        else
        {
            m_root = iB;
        }
        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);
            A->height = 1 + b2Max(C->height, E->height);
            B->height = 1 + b2Max(A->height, D->height);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);
            A->height = 1 + b2Max(C->height, D->height);
            B->height = 1 + b2Max(A->height, E->height);
        }
        return iB;
    }
    return iA;
}

bool b2DynamicTree::ValidateStructure(int index) const
{
    if (index == b2_nullNode)
        return true;
    if (index == m_root && m_nodes[index].parent != b2_nullNode)
        return false;
    const b2TreeNode* node = m_nodes + index;
    if (node->IsLeaf())
        return node->child2 == b2_nullNode && node->height == 0;
    int child1 = node->child1, child2 = node->child2;
    if (child1 < 0 || child1 >= m_nodeCapacity || child2 < 0 || child2 >= m_nodeCapacity)
        return false;
    if (m_nodes[child1].parent != index || m_nodes[child2].parent != index)
        return false;
    return ValidateStructure(child1) && ValidateStructure(child2);
}

bool b2DynamicTree::ValidateMetrics(int index) const
{
    if (index == b2_nullNode)
        return true;
    const b2TreeNode* node = m_nodes + index;
    if (node->IsLeaf())
        return true;
    int child1 = node->child1, child2 = node->child2;
    int height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
    if (node->height != height)
        return false;
    b2AABB aabb;
    aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
    if (aabb.lowerBound != node->aabb.lowerBound || aabb.upperBound != node->aabb.upperBound)
        return false;
    return ValidateMetrics(child1) && ValidateMetrics(child2);
}

int b2DynamicTree::GetMaxBalance() const
{
    int maxBalance = 0;
    for (int i = 0; i < m_nodeCapacity; ++i)
    {
        const b2TreeNode* node = m_nodes + i;
        if (node->height <= 1)
            continue;
        int balance = m_nodes[node->child2].height - m_nodes[node->child1].height;
        balance = balance < 0 ? -balance : balance;
        maxBalance = b2Max(maxBalance, balance);
    }
    return maxBalance;
}

bool b2DynamicTree::Validate() const
{
    if (!ValidateStructure(m_root) || !ValidateMetrics(m_root))
        return false;
    int freeCount = 0;
    int freeIndex = m_freeList;
    while (freeIndex != b2_nullNode)
    {
        if (freeIndex < 0 || freeIndex >= m_nodeCapacity || freeCount > m_nodeCapacity)
            return false;
        freeIndex = m_nodes[freeIndex].next;
        ++freeCount;
    }
    return m_nodeCount + freeCount == m_nodeCapacity;
}
} // namespace physics2d
