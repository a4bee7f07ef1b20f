// An object reference transferred under a fixed type name: for references whose target class this
// layer knows only by name (a script asset, a style's texture or font). It carries the same two
// nodes, bytes and remapping as PPtr, and like PPtr the safe reader matches it by name alone.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"

template <class Names>
struct NamedReference
{
    SInt32 instanceID = 0;
    static constexpr bool kSafeReadIgnoresTypeName = true;
    static const char* GetTypeString() { return Names::kTypeName; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PPtr<Object> reference(instanceID);
        reference.Transfer(transfer);
        instanceID = reference.GetInstanceID();
    }
};
