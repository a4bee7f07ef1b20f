// Former names of script fields (see the header).
#include "Runtime/serialization/script-fields/Internal/FormerFieldNames.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/SafeReadTransfer.h"

namespace
{
// The rename table keeps the texts it is given, but the attribute's string belongs to the script
// heap and class and field names to the script domain, which a reload replaces: the texts are
// copied here and live as long as the table (never freed, like it). Compiles run on the loading
// thread too: the copies are made under a lock.
const char* FormerFieldNames_Keep(const char* text)
{
    static std::mutex s_Lock;
    static std::set<std::string>* s_Texts = new std::set<std::string>();
    std::lock_guard<std::mutex> guard(s_Lock);
    return s_Texts->insert(std::string(text)).first->c_str();
}

bool FormerFieldNames_IsRegistered(const char* formerName, void* context)
{
    return std::strcmp(formerName, static_cast<const char*>(context)) == 0;
}
} // namespace

void RegisterScriptFieldFormerName(const ScriptFieldCompileContext& context, const ScriptFieldInfo& info)
{
    ScriptingClassPtr attributeClass = GetScriptFieldClasses().formerlySerializedAs;
    if (attributeClass == nullptr)
        return;
    ScriptingObjectPtr attribute = ScriptingFieldGetAttribute(info.field, attributeClass);
    if (attribute == nullptr)
        return;
    ScriptingFieldPtr oldNameField = ScriptingClassGetField(ScriptingObjectGetClass(attribute), "oldName");
    if (oldNameField == nullptr)
        return;
    ScriptingStringPtr oldName = nullptr;
    std::memcpy(&oldName, reinterpret_cast<const UInt8*>(attribute) + ScriptingFieldGetOffset(oldNameField),
                sizeof(oldName));
    if (oldName == nullptr)
        return;
    const core::string former = ScriptingStringToCoreString(oldName);
    if (former.empty() || std::strcmp(former.c_str(), info.name) == 0)
        return;
    ScriptingClassPtr readAs = context.readAsClass != nullptr ? context.readAsClass : context.klass;
    const char* className = ScriptingClassGetName(readAs);
    // Every pass compiles the class: register once.
    if (VisitFormerFieldNames(className, info.name, &FormerFieldNames_IsRegistered,
                              const_cast<char*>(former.c_str())))
        return;
    RegisterFieldNameConversion(FormerFieldNames_Keep(className), FormerFieldNames_Keep(former.c_str()),
                                FormerFieldNames_Keep(info.name));
}
