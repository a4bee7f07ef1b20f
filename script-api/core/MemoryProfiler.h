// KovraEngine.Profiling.Memory.Experimental: the memory profiler's script end. The engine asks it, by
// name, for the metadata of a snapshot (PrepareMetadata: the handlers fill a SnapshotMetadata, which
// is packed into bytes) and tells it that a snapshot finished (FinalizeSnapshot: the completion
// handler runs once). Metadata bytes, little-endian: i32 description length in UTF-16 units, the
// units (low byte first), i32 platform length, its units, i32 image data length (0 without an image)
// and, with an image, the raw data, then i32 width, height and texture format.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"

namespace kovraengine
{
class Object;

namespace Profiling::Memory::Experimental
{
class SnapshotMetadata : public aotrun::Object
{
    AOTRUN_CLASS(SnapshotMetadata, aotrun::Object)
    aotrun::String* description = nullptr;
    aotrun::String* platformName = nullptr;
    kovraengine::Object* image = nullptr; // a texture; its class belongs to the rendering script API
};

class MemoryProfiler : public aotrun::Object
{
    AOTRUN_CLASS(MemoryProfiler, aotrun::Object)
    class SnapshotCompletedCallback : public aotrun::DelegateOf<void(aotrun::String*, bool)>
    {
        AOTRUN_CLASS(SnapshotCompletedCallback, aotrun::MulticastDelegate)
    };
    class MetadataRequestedCallback : public aotrun::DelegateOf<void(SnapshotMetadata*)>
    {
        AOTRUN_CLASS(MetadataRequestedCallback, aotrun::MulticastDelegate)
    };

    static SnapshotCompletedCallback* snapshotCompleted;
    static MetadataRequestedCallback* metadataRequested;

    // An empty array without a metadata handler.
    static aotrun::Array<uint8_t>* PrepareMetadata();
    // Clears the completion handler before calling it, so it runs once per registration.
    static void FinalizeSnapshot(aotrun::String* path, bool result);
};
} // namespace Profiling::Memory::Experimental
} // namespace kovraengine
