// A recorded sequence of device commands that can be executed again without repeating the
// per-call work that produced it. Lists are shared: each queued execution holds its own
// reference, so an owner may release a list while executions of it are still pending; dropping
// the last reference destroys the list, on whichever thread drops it.
#pragma once
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class ShaderPropertySheet;

class GfxDisplayList : public ThreadSharedObject<GfxDisplayList>
{
public:
    explicit GfxDisplayList(MemLabelId label) : ThreadSharedObject(label) {}

    // Executes the recorded commands once more, in order with the calls made around it. Shader
    // values the recording took from the global sheet, the device's built-ins or nowhere are
    // taken afresh: from properties (may be null) and the device's current built-ins.
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};
