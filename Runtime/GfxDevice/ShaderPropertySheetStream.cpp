#include "Runtime/GfxDevice/Internal/ShaderPropertySheetStream.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
const size_t kSheetStreamBoundsBytes = 4 * (kShaderPropertyKindCount + 1);

void SheetStream_Put(UInt8*& out, const void* data, size_t size)
{
    if (size != 0)
        std::memcpy(out, data, size);
    out += size;
}

UInt32 SheetStream_Word(const UInt8* bytes, size_t index)
{
    UInt32 word;
    std::memcpy(&word, bytes + index * 4, 4);
    return word;
}
} // namespace

UInt32 GetShaderPropertySheetStreamSize(const ShaderPropertySheet& sheet)
{
    return UInt32(kSheetStreamBoundsBytes + 8 * size_t(sheet.GetPropertyCount()) + sheet.GetValueBufferSize() + 8);
}

void WriteShaderPropertySheetStream(const ShaderPropertySheet& sheet, UInt8* out)
{
    for (int kind = 0; kind <= kShaderPropertyKindCount; ++kind)
    {
        const SInt32 bound = kind < kShaderPropertyKindCount ? sheet.GetKindBegin(ShaderPropertyKind(kind))
                                                             : sheet.GetPropertyCount();
        SheetStream_Put(out, &bound, 4);
    }
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        const FastPropertyName name = sheet.GetName(i);
        SheetStream_Put(out, &name.index, 4);
    }
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        const UInt32 descriptor = sheet.GetDescriptor(i);
        SheetStream_Put(out, &descriptor, 4);
    }
    SheetStream_Put(out, sheet.GetValueBuffer(), sheet.GetValueBufferSize());
    const UInt32 hashes[2] = {sheet.GetHash(), sheet.GetLayoutHash()};
    SheetStream_Put(out, hashes, 8);
}

bool ReadShaderPropertySheetStream(ShaderPropertySheet& sheet, const UInt8* bytes, size_t size)
{
    if (bytes == nullptr || size < kSheetStreamBoundsBytes + 8)
    {
        LOG_ERROR("GfxDevice: a streamed property sheet of %zu bytes is too short", size);
        return false;
    }
    SInt32 bounds[kShaderPropertyKindCount + 1];
    std::memcpy(bounds, bytes, kSheetStreamBoundsBytes);
    bool valid = bounds[0] == 0;
    for (int kind = 0; kind < kShaderPropertyKindCount && valid; ++kind)
        valid = bounds[kind] <= bounds[kind + 1];
    const size_t count = valid ? size_t(bounds[kShaderPropertyKindCount]) : 0;
    valid = valid && kSheetStreamBoundsBytes + 8 * count + 8 <= size;
    const size_t valueBytes = valid ? size - kSheetStreamBoundsBytes - 8 * count - 8 : 0;
    const UInt8* names = bytes + kSheetStreamBoundsBytes;
    const UInt8* descriptors = names + 4 * count;
    const UInt8* values = descriptors + 4 * count;
    // Every value must lie inside the value bytes before anything is added.
    for (size_t i = 0; i < count && valid; ++i)
    {
        const UInt32 descriptor = SheetStream_Word(descriptors, i);
        int kind = 0;
        while (SInt32(i) >= bounds[kind + 1])
            ++kind;
        const size_t elements = size_t(ShaderPropertyArraySize(descriptor));
        valid = elements != 0 && ShaderPropertyValueOffset(descriptor) +
                                         elements * size_t(ShaderPropertyElementBytes(ShaderPropertyKind(kind))) <=
                                     valueBytes;
    }
    if (!valid)
    {
        LOG_ERROR("GfxDevice: a streamed property sheet does not describe its values; ignored");
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const FastPropertyName name = FastPropertyName::FromIndex(SInt32(SheetStream_Word(names, i)));
        const UInt32 descriptor = SheetStream_Word(descriptors, i);
        const UInt8* value = values + ShaderPropertyValueOffset(descriptor);
        const int elements = ShaderPropertyArraySize(descriptor);
        if (SInt32(i) < bounds[kShaderPropertyTexture])
        {
            const ShaderPropertyKind kind = SInt32(i) < bounds[kShaderPropertyVector]
                                                ? kShaderPropertyFloat
                                                : (SInt32(i) < bounds[kShaderPropertyMatrix] ? kShaderPropertyVector
                                                                                             : kShaderPropertyMatrix);
            // The value bytes are only 4-aligned in the stream: copied out as floats.
            dynamic_array<float> floats(kMemTempAlloc);
            floats.resize_uninitialized(size_t(elements) * size_t(ShaderPropertyElementBytes(kind)) / 4);
            std::memcpy(floats.data(), value, floats.size() * 4);
            sheet.SetArray(name, kind, floats.data(), elements);
        }
        else if (SInt32(i) < bounds[kShaderPropertyBuffer])
        {
            ShaderPropertyTexture texture;
            std::memcpy(static_cast<void*>(&texture), value, sizeof(texture));
            sheet.SetTexture(name, texture.texture, texture.dimension, texture.multisampled != 0);
        }
        else
            sheet.SetBuffer(name, SheetStream_Word(value, 0));
    }
    return true;
}
