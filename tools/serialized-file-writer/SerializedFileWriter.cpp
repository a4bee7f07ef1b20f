// The fixture writer (see SerializedFileWriter.h).
#include "tools/serialized-file-writer/SerializedFileWriter.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Environment/EngineVersion.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/TypeTree.h"

namespace
{
class FixtureBytes
{
public:
    FixtureBytes(std::vector<UInt8>& out, bool swap) : m_Out(out), m_Swap(swap), m_Start(out.size()) {}

    template <class T>
    void Put(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const UInt8* p = reinterpret_cast<const UInt8*>(&value);
        m_Out.insert(m_Out.end(), p, p + sizeof(T));
    }
    void PutText(const char* text) { m_Out.insert(m_Out.end(), text, text + std::strlen(text) + 1); }
    void PutHash(const Hash128& hash)
    {
        for (UInt32 word : hash.hashData.u32)
            Put(word);
    }
    void Align4()
    {
        while ((m_Out.size() - m_Start) % 4 != 0)
            m_Out.push_back(0);
    }
    size_t Size() const { return m_Out.size(); }
    std::vector<UInt8>& Out() { return m_Out; }

private:
    std::vector<UInt8>& m_Out;
    bool m_Swap;
    size_t m_Start;
};

void FixtureWriter_OldFormNode(FixtureBytes& out, const TypeTree& tree, size_t index, int version)
{
    const TypeTreeIterator it(&tree, index);
    out.PutText(it.Type());
    out.PutText(it.Name());
    out.Put(SInt32(it->m_ByteSize));
    if (version != 3)
    {
        if (version == 2)
            out.Put(SInt32(0));
        out.Put(SInt32(it->m_Index));
    }
    out.Put(SInt32(it->m_IsArray));
    out.Put(SInt32(it->m_Version));
    if (version != 3)
        out.Put(UInt32(it->m_MetaFlag));
    SInt32 children = 0;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++children;
    out.Put(children);
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        FixtureWriter_OldFormNode(out, tree, child.GetIndex(), version);
}

void FixtureWriter_SwapNode(const TypeTreeIterator& node, std::vector<UInt8>& data, size_t& position)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.m_IsArray)
    {
        SInt32 count = 0;
        if (position + 4 <= data.size())
            std::memcpy(&count, data.data() + position, 4);
        FixtureWriter_SwapNode(node.Children(), data, position);
        const TypeTreeIterator element = node.Children().Next();
        for (SInt32 i = 0; i < count && position < data.size(); ++i)
            FixtureWriter_SwapNode(element, data, position);
    }
    else if (node.Children().IsNull())
    {
        const size_t size = n.m_ByteSize > 0 ? size_t(n.m_ByteSize) : 0;
        if (position + size <= data.size() && (size == 2 || size == 4 || size == 8))
            for (size_t i = 0; i < size / 2; ++i)
                std::swap(data[position + i], data[position + size - 1 - i]);
        position += size;
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            FixtureWriter_SwapNode(child, data, position);
    }
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
}
} // namespace

std::vector<UInt8> SwapObjectDataByTree(const TypeTree& tree, const std::vector<UInt8>& data)
{
    std::vector<UInt8> swapped(data);
    size_t position = 0;
    FixtureWriter_SwapNode(tree.Root(), swapped, position);
    return swapped;
}

std::vector<UInt8> WriteSerializedFile(const FixtureFile& file)
{
    return WriteSerializedFile(file, nullptr);
}

bool WriteSerializedFileTo(const FixtureFile& file, const char* path)
{
    const std::vector<UInt8> bytes = WriteSerializedFile(file);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

std::vector<UInt8> WriteSerializedFile(const FixtureFile& file, FixtureLayout* outLayout)
{
    const int v = file.version;
    FixtureLayout layout = {};
    // Metadata, in the file's byte order.
    std::vector<UInt8> metadata;
    FixtureBytes meta(metadata, file.bigEndian);
    if (v >= 7)
        meta.PutText(file.engineVersion[0] != 0 ? file.engineVersion : EngineVersionText());
    if (v >= 8)
        meta.Put(file.targetPlatform);
    if (v >= 13)
        meta.Put(UInt8(file.typeTrees ? 1 : 0));
    layout.typeCountOffset = metadata.size();
    meta.Put(SInt32(file.types.size()));
    for (const FixtureType& type : file.types)
    {
        meta.Put(type.classID);
        if (v >= 16)
            meta.Put(type.stripped);
        if (v >= 17)
            meta.Put(type.scriptTypeIndex);
        if (v >= 13)
        {
            if (type.classID == -1 || type.classID == 114 || (v >= 17 && type.scriptTypeIndex >= 0))
                meta.PutHash(type.scriptID);
            meta.PutHash(type.typeHash);
        }
        if (file.typeTrees && type.tree != nullptr)
        {
            if (v == 10 || v >= 12)
            {
                dynamic_array<UInt8> blob;
                type.tree->WriteBlob(blob, file.bigEndian);
                metadata.insert(metadata.end(), blob.begin(), blob.end());
            }
            else
                FixtureWriter_OldFormNode(meta, *type.tree, 0, v);
        }
    }
    if (v >= 7 && v <= 13)
        meta.Put(UInt32(0));
    layout.objectCountOffset = metadata.size();
    meta.Put(SInt32(file.objects.size()));

    // Object data: each object 4-aligned in absolute terms (leadingBytes is kept a multiple of 4).
    std::vector<UInt8> data;
    std::vector<UInt32> starts;
    for (const FixtureObject& object : file.objects)
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        starts.push_back(UInt32(data.size()));
        const std::vector<UInt8> bytes = file.bigEndian && object.swapTree != nullptr
                                             ? SwapObjectDataByTree(*object.swapTree, object.data)
                                             : object.data;
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // Versions below 9 count object starts from the start of the file, after the 20-byte header.
    const UInt32 oldFormDataBase = 20;
    std::vector<size_t> recordOffsets;
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        const FixtureObject& object = file.objects[i];
        if (v >= 14)
            meta.Align4();
        recordOffsets.push_back(metadata.size());
        if (v >= 14)
            meta.Put(object.pathID);
        else
            meta.Put(SInt32(object.pathID));
        meta.Put(UInt32(starts[i] + (v < 9 ? oldFormDataBase : 0)));
        meta.Put(UInt32(object.data.size()));
        meta.Put(object.typeField);
        if (v < 16)
            meta.Put(UInt16(object.classID));
        if (v <= 10)
            meta.Put(UInt16(0));
        if (v >= 11 && v <= 16)
            meta.Put(object.scriptTypeIndex);
        if (v >= 15 && v <= 16)
            meta.Put(object.stripped);
    }
    if (v >= 11)
    {
        meta.Put(SInt32(file.scriptTypes.size()));
        for (const FixtureScriptType& script : file.scriptTypes)
        {
            meta.Put(script.fileIndex);
            if (v >= 14)
            {
                meta.Align4();
                meta.Put(script.pathID);
            }
            else
                meta.Put(SInt32(script.pathID));
        }
    }
    meta.Put(SInt32(file.externals.size()));
    for (const FixtureExternal& external : file.externals)
    {
        if (v >= 6)
            meta.PutText("");
        if (v >= 5)
        {
            for (UInt32 word : external.guid)
                meta.Put(word);
            meta.Put(external.type);
        }
        meta.PutText(external.path);
    }
    if (v >= 5)
        meta.PutText("");

    std::vector<UInt8> out(file.leadingBytes, 0);
    const size_t start = out.size();
    auto putBigEndian = [&out](UInt32 value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(UInt8(value >> shift));
    };
    if (v >= 9)
    {
        const size_t dataOffset = (20 + metadata.size() + 15) & ~size_t(15);
        const size_t fileSize = dataOffset + data.size();
        putBigEndian(UInt32(metadata.size()));
        putBigEndian(UInt32(fileSize));
        putBigEndian(UInt32(v));
        putBigEndian(UInt32(dataOffset));
        out.push_back(file.bigEndian ? 1 : 0);
        out.insert(out.end(), 3, 0);
        out.insert(out.end(), metadata.begin(), metadata.end());
        out.resize(start + dataOffset, 0);
        out.insert(out.end(), data.begin(), data.end());
        layout.metadataStart = start + 20;
        layout.metadataSize = metadata.size();
        layout.dataOffset = start + dataOffset;
    }
    else
    {
        const size_t metadataSize = metadata.size() + 1;
        const size_t fileSize = 20 + data.size() + metadataSize;
        putBigEndian(UInt32(metadataSize));
        putBigEndian(UInt32(fileSize));
        putBigEndian(UInt32(v));
        putBigEndian(0);
        out.insert(out.end(), 4, 0);
        out.insert(out.end(), data.begin(), data.end());
        out.push_back(file.bigEndian ? 1 : 0);
        layout.metadataStart = out.size();
        out.insert(out.end(), metadata.begin(), metadata.end());
        layout.metadataSize = metadataSize;
        layout.dataOffset = start;
    }
    for (size_t offset : recordOffsets)
        layout.objectRecordOffsets.push_back(layout.metadataStart + offset);
    layout.typeCountOffset += layout.metadataStart;
    layout.objectCountOffset += layout.metadataStart;
    if (outLayout != nullptr)
        *outLayout = layout;
    return out;
}
