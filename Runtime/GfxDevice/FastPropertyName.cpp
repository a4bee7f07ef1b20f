#include "Runtime/GfxDevice/FastPropertyName.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
struct PropertyNameTable
{
    std::mutex mutex;
    // A deque keeps every stored text at a stable address, so GetName can hand out pointers.
    std::deque<std::string> names;
    std::unordered_map<std::string, SInt32> ids;
};

PropertyNameTable& GetPropertyNameTable()
{
    static PropertyNameTable table;
    return table;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    PropertyNameTable& table = GetPropertyNameTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    InitBuiltinShaderParamNames();
    int builtin = -1;
    if (FindBuiltinVectorParam(name, &builtin))
        index = static_cast<SInt32>(static_cast<UInt32>(builtin) | kPropertyNameBuiltinVector);
    else if (FindBuiltinMatrixParam(name, &builtin))
        index = static_cast<SInt32>(static_cast<UInt32>(builtin) | kPropertyNameBuiltinMatrix);
    else if (FindBuiltinTextureParam(name, &builtin))
        index = static_cast<SInt32>(static_cast<UInt32>(builtin) | kPropertyNameBuiltinTexture);
    else
    {
        auto found = table.ids.find(name);
        if (found != table.ids.end())
            index = found->second;
        else
        {
            index = static_cast<SInt32>(table.names.size());
            table.names.emplace_back(name);
            table.ids.emplace(table.names.back(), index);
        }
    }
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return kBuiltinParamNoName;
    const UInt32 id = static_cast<UInt32>(index);
    const int tableIndex = static_cast<int>(id & ~kPropertyNameTagMask);
    switch (id & kPropertyNameTagMask)
    {
        case kPropertyNameBuiltinVector: return GetBuiltinVectorParamName(tableIndex);
        case kPropertyNameBuiltinMatrix: return GetBuiltinMatrixParamName(tableIndex);
        case kPropertyNameBuiltinTexture: return GetBuiltinTextureParamName(tableIndex);
        default: break;
    }
    PropertyNameTable& table = GetPropertyNameTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return static_cast<size_t>(tableIndex) < table.names.size() ? table.names[tableIndex].c_str() : kBuiltinParamNoName;
}
