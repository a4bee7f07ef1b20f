// ResourceImage (see ResourceImage.h).
#include "Runtime/serialization/ResourceImage.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

ResourceImage::ResourceImage(const char* path)
{
    m_Size = GetFileLengthOfPath(path);
    m_Data = static_cast<UInt8*>(AllocateMemory(m_Size > 0 ? static_cast<size_t>(m_Size) : 1, 16,
                                                kMemResource, 0, __FILE__, __LINE__));
    // An empty file is a complete (empty) image; only a missing file or a failed read is an error.
    m_Complete = m_Size > 0 ? ReadFromFile(path, m_Data, 0, m_Size) : IsFileCreated(path);
    if (!m_Complete)
    {
        LOG_ERROR("Resource image couldn't be loaded completely");
        // A partial image would hand garbage to every streamed read: keep it empty instead.
        m_Size = 0;
    }
}

ResourceImage::~ResourceImage()
{
    FreeMemory(m_Data, kMemResource);
}
