// ResourceImage: a whole companion file (streamed resource data beside a serialized file) loaded
// into memory at once. The persistent manager creates one per companion file it finds and hands it
// to the serialized file, which owns it from then on.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class ResourceImage
{
public:
    explicit ResourceImage(const char* path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const UInt8* GetData() const { return m_Data; }
    UInt64 GetSize() const { return m_Size; }
    // False when the file could not be read completely; the buffer then holds nothing usable.
    bool IsComplete() const { return m_Complete; }

private:
    UInt8* m_Data = nullptr;
    UInt64 m_Size = 0;
    bool m_Complete = false;
};
