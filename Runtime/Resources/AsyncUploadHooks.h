// The asynchronous texture and mesh uploads that load integration waits for. The graphics side
// sits above this module and installs these answers; without them no object has a pending upload
// and the time-sliced pass does nothing.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;

// The two words that identify one upload; only whether it finished matters here.
struct AsyncUploadFence
{
    UInt64 words[2] = {0, 0};
};

struct AsyncUploadHooks
{
    // Loading thread: true, with its fence, when the object (a texture or a mesh) waits for an upload.
    bool (*getPendingUpload)(Object& object, AsyncUploadFence* outFence);
    // Main thread.
    bool (*isUploadDone)(const AsyncUploadFence& fence);
    // Main thread: one time-sliced pass of pending uploads with the quality settings' slice.
    void (*timeSlicedUpdate)();
    // Main thread: the uploads let go of a file that is about to close (a file of an unloaded asset
    // bundle), so that no later upload reads from it.
    void (*closeFile)(const char* path);
};

// Null uninstalls; the table must outlive its installation.
void SetAsyncUploadHooks(const AsyncUploadHooks* hooks);
const AsyncUploadHooks* GetAsyncUploadHooks();
