// What a world owns beyond its body and joint lists: the block pools every solver object lives in,
// the stack the step's scratch arrays come from, and the contact manager with its broad phase.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/Internal/b2ContactManager.h"
#include "Modules/Physics2D/solver/Internal/b2StackAllocator.h"

namespace physics2d
{
struct b2WorldParts
{
    b2WorldParts() : blockAllocator(kMemPhysics2D), stackAllocator(kMemTempAlloc)
    {
        contactManager.m_allocator = &blockAllocator;
    }

    b2BlockAllocator blockAllocator;
    b2StackAllocator stackAllocator;
    b2ContactManager contactManager;
};
} // namespace physics2d
