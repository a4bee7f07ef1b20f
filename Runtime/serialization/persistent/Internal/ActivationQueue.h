// The persistent manager's activation queue: every object produced for loading, by instance ID,
// from its production until integration hands it on. Private to the manager's sources.
#pragma once
#include <map>

#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;
class TypeTree;

// An object on its way in: produced, then read, then integrated by the main thread.
struct ActivationRecord
{
    Object* object = nullptr;
    bool read = false;    // its data has been read
    bool ready = false;   // it may be integrated
    bool complete = true; // the read filled it completely (false: the file let it down)
    const TypeTree* storedTree = nullptr;
    bool didSafeRead = false;
};

// Ordered by instance ID: integration and IntegrateAllIntoCallback hand the objects on in that order.
struct ActivationQueue
    : std::map<SInt32, ActivationRecord, std::less<SInt32>,
               core::stl_allocator<std::pair<const SInt32, ActivationRecord>, kMemSerializationId>>
{
};
