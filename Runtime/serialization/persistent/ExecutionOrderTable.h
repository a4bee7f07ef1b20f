// ExecutionOrderTable: the order in which engine passes treat objects (the awake pass when game
// objects are activated, the release of script components at player shutdown), and the group the
// loader sorts classes into. A script-backed object takes its script's execution order (through
// its managed reference's script cache); any other object the order stored for its class. Indexed
// by run-time type index, each entry {group, order}; unstored classes read {kNoGroup, 0}. Written
// at start-up on the main thread before loading starts; read from any thread afterwards.
// It lives with the loader rather than the scripting backend: the awake queue orders by it, and
// the backend sits above serialization.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct TypeDescriptor;

class ExecutionOrderTable
{
public:
    static constexpr SInt32 kNoGroup = 21; // no group was given for the class

    // Sized to the registered classes, every new entry {kNoGroup, 0}; entries stored before stay.
    // Player start-up calls it right after the class registry is filled.
    static void Create();
    // Frees the table (player clean-up); every class reads as unstored afterwards.
    static void Destroy();

    // Ignored for a class without a run-time type index; grows the table when needed.
    static void Set(const TypeDescriptor* type, SInt32 group, SInt32 order);
    static SInt32 GetGroup(const TypeDescriptor* type);
    // The order stored for the class itself (0 when none).
    static SInt32 GetOrder(const TypeDescriptor* type);

    // Resolves the object (loading it when needed): a script-backed object answers its script's
    // order (0 without a script cache), any other the order of its class; 0 when nothing resolves.
    static SInt32 GetOrderOfInstance(SInt32 instanceID);
    // The same for an object whose class the caller knows: only script-holding classes resolve it.
    static SInt32 GetOrderOfInstanceAndType(SInt32 instanceID, const TypeDescriptor* type);

    ExecutionOrderTable() = delete;
};

// True when a runs before b. Meant for a stable sort: objects of equal order keep their order.
bool CompareExecutionOrder(SInt32 instanceIDA, SInt32 instanceIDB);
