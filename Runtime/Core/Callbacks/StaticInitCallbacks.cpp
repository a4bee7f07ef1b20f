// The process-wide static registration list. The head is a plain pointer and the lock a constexpr
// mutex, so both are usable from static initialisers in any order and survive static destruction.
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "Runtime/Core/Memory/Memory.h"

namespace
{
std::mutex s_staticInitMutex;
StaticInitNode* s_staticInitHead = nullptr;

bool StaticInit_RunsBefore(const StaticInitNode* a, const StaticInitNode* b)
{
    if (a->order != b->order)
        return a->order < b->order;
    return std::less<const StaticInitNode*>()(a, b);
}

// Collects the nodes whose hasRun equals `wantRun` into a TempAlloc array sorted for start-up.
StaticInitNode** StaticInit_CollectSorted(bool wantRun, size_t* outCount)
{
    std::lock_guard<std::mutex> lock(s_staticInitMutex);
    size_t count = 0;
    for (StaticInitNode* node = s_staticInitHead; node != nullptr; node = node->next)
        count += node->hasRun == wantRun ? 1 : 0;
    *outCount = count;
    if (count == 0)
        return nullptr;
    StaticInitNode** nodes = static_cast<StaticInitNode**>(
        AllocateMemory(sizeof(StaticInitNode*) * count, alignof(StaticInitNode*), kMemTempAlloc));
    size_t index = 0;
    for (StaticInitNode* node = s_staticInitHead; node != nullptr; node = node->next)
    {
        if (node->hasRun == wantRun)
            nodes[index++] = node;
    }
    std::sort(nodes, nodes + count, &StaticInit_RunsBefore);
    // Marked under the lock so two concurrent runs never call one node twice.
    for (size_t i = 0; i < count; ++i)
        nodes[i]->hasRun = !wantRun;
    return nodes;
}
} // namespace

StaticInitNode* RegisterStaticInitCallbacks(StaticInitNode* node, StaticInitCallback init,
                                            StaticInitCallback cleanup, int order, void* userData)
{
    std::lock_guard<std::mutex> lock(s_staticInitMutex);
    node->init = init;
    node->cleanup = cleanup;
    node->order = order;
    node->userData = userData;
    node->hasRun = false;
    for (StaticInitNode* linked = s_staticInitHead; linked != nullptr; linked = linked->next)
    {
        if (linked == node)
            return node; // linking twice would make the list a cycle
    }
    node->next = s_staticInitHead;
    s_staticInitHead = node;
    return node;
}

void UnregisterStaticInitCallbacks(StaticInitNode* node, void* /*userData*/)
{
    std::lock_guard<std::mutex> lock(s_staticInitMutex);
    for (StaticInitNode** link = &s_staticInitHead; *link != nullptr; link = &(*link)->next)
    {
        if (*link == node)
        {
            *link = node->next;
            node->next = nullptr;
            return;
        }
    }
}

void RunStaticInitCallbacks()
{
    size_t count = 0;
    StaticInitNode** nodes = StaticInit_CollectSorted(false, &count);
    for (size_t i = 0; i < count; ++i)
    {
        if (nodes[i]->init != nullptr)
            nodes[i]->init(nodes[i]->userData);
    }
    FreeMemory(nodes, kMemTempAlloc);
}

void RunStaticCleanupCallbacks()
{
    size_t count = 0;
    StaticInitNode** nodes = StaticInit_CollectSorted(true, &count);
    for (size_t i = count; i > 0; --i)
    {
        if (nodes[i - 1]->cleanup != nullptr)
            nodes[i - 1]->cleanup(nodes[i - 1]->userData);
    }
    FreeMemory(nodes, kMemTempAlloc);
}
