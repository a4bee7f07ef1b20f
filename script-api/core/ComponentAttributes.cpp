// Component attributes and AttributeHelperEngine, whose walks the engine calls by name.
#include "script-api/core/ComponentAttributes.h"

#include "kits/aotrun/ClassLibrary/List.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/ScriptBehaviour.h"

AOTRUN_REGISTER_CLASS(kovraengine::ContextMenu, kovraengine::kCoreModuleAssembly, "KovraEngine", "ContextMenu")
AOTRUN_REGISTER_CLASS(kovraengine::DefaultExecutionOrder, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "DefaultExecutionOrder")
AOTRUN_REGISTER_CLASS(kovraengine::ExecuteAlways, kovraengine::kCoreModuleAssembly, "KovraEngine", "ExecuteAlways")
AOTRUN_REGISTER_CLASS(kovraengine::ExecuteInEditMode, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "ExecuteInEditMode")
AOTRUN_REGISTER_CLASS(kovraengine::DisallowMultipleInclusionAttribute, kovraengine::kCoreModuleAssembly,
                      "KovraEngine", "DisallowMultipleInclusionAttribute")
AOTRUN_REGISTER_CLASS(kovraengine::ExcludeFromObjectFactoryAttribute, kovraengine::kCoreModuleAssembly,
                      "KovraEngine", "ExcludeFromObjectFactoryAttribute")
AOTRUN_REGISTER_CLASS(kovraengine::ExcludeFromPresetAttribute, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "ExcludeFromPresetAttribute")
AOTRUN_REGISTER_CLASS(kovraengine::ExtensionOfNativeClassAttribute, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "ExtensionOfNativeClassAttribute")
AOTRUN_REGISTER_CLASS(kovraengine::RequiredComponentsAttribute, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "RequiredComponentsAttribute")
AOTRUN_REGISTER_CLASS(kovraengine::FailedToLoadScriptObject, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "FailedToLoadScriptObject")
AOTRUN_REGISTER_CLASS(kovraengine::DrivenLayoutTracker, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "DrivenLayoutTracker")
AOTRUN_REGISTER_CLASS(kovraengine::AttributeHelperEngine, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "AttributeHelperEngine")

void kovraengine::ContextMenu::Describe(aotrun::ClassBuilder<ContextMenu>& builder)
{
    builder.Field("menuItem", &ContextMenu::menuItem);
    builder.Field("validate", &ContextMenu::validate);
    builder.Field("priority", &ContextMenu::m_Priority);
}
void kovraengine::DefaultExecutionOrder::Describe(aotrun::ClassBuilder<DefaultExecutionOrder>& builder)
{
    builder.Field("m_Order", &DefaultExecutionOrder::m_Order, aotrun::kFieldPrivate);
    builder.Method<&DefaultExecutionOrder::get_order>("get_order");
}
void kovraengine::ExecuteAlways::Describe(aotrun::ClassBuilder<ExecuteAlways>&) {}
void kovraengine::ExecuteInEditMode::Describe(aotrun::ClassBuilder<ExecuteInEditMode>&) {}
void kovraengine::DisallowMultipleInclusionAttribute::Describe(aotrun::ClassBuilder<DisallowMultipleInclusionAttribute>&)
{
}
void kovraengine::ExcludeFromObjectFactoryAttribute::Describe(aotrun::ClassBuilder<ExcludeFromObjectFactoryAttribute>&)
{
}
void kovraengine::ExcludeFromPresetAttribute::Describe(aotrun::ClassBuilder<ExcludeFromPresetAttribute>&) {}
void kovraengine::ExtensionOfNativeClassAttribute::Describe(aotrun::ClassBuilder<ExtensionOfNativeClassAttribute>&) {}
void kovraengine::RequiredComponentsAttribute::Describe(aotrun::ClassBuilder<RequiredComponentsAttribute>& builder)
{
    builder.Field("m_Type0", &RequiredComponentsAttribute::m_Type0);
    builder.Field("m_Type1", &RequiredComponentsAttribute::m_Type1);
    builder.Field("m_Type2", &RequiredComponentsAttribute::m_Type2);
}
void kovraengine::FailedToLoadScriptObject::Describe(aotrun::ClassBuilder<FailedToLoadScriptObject>&) {}

void kovraengine::DrivenLayoutTracker::Describe(aotrun::ClassBuilder<DrivenLayoutTracker>& builder)
{
    builder.Method<&DrivenLayoutTracker::Add>("Add");
    builder.Method<&DrivenLayoutTracker::Clear>("Clear");
}
void kovraengine::DrivenLayoutTracker::Add(Object*, Object*, int32_t) {}
void kovraengine::DrivenLayoutTracker::Clear() {}

// --- AttributeHelperEngine -----------------------------------------------------------------------------------------
aotrun::Array<aotrun::TypeObject*>* kovraengine::AttributeHelperEngine::s_DisallowMultipleInclusionTypes = nullptr;
aotrun::Array<aotrun::TypeObject*>* kovraengine::AttributeHelperEngine::s_ExecuteInEditModeTypes = nullptr;
aotrun::Array<aotrun::TypeObject*>* kovraengine::AttributeHelperEngine::s_RequiredComponentsTypes = nullptr;

void kovraengine::AttributeHelperEngine::Describe(aotrun::ClassBuilder<AttributeHelperEngine>& builder)
{
    builder.StaticConstructor(&AttributeHelperEngine::StaticCtor);
    builder.StaticField("_disallowMultipleInclusion", &AttributeHelperEngine::s_DisallowMultipleInclusionTypes,
                        aotrun::kFieldPrivate);
    builder.StaticField("_executeInEditMode", &AttributeHelperEngine::s_ExecuteInEditModeTypes, aotrun::kFieldPrivate);
    builder.StaticField("_requiredComponents", &AttributeHelperEngine::s_RequiredComponentsTypes,
                        aotrun::kFieldPrivate);
    builder.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    builder.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
    builder.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
    builder.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
}

namespace
{
aotrun::Array<aotrun::TypeObject*>* AttributeHelper_OneTypeArray(aotrun::Class* klass)
{
    aotrun::Array<aotrun::TypeObject*>* array = aotrun::Array<aotrun::TypeObject*>::New(1);
    (*array)[0] = aotrun::ClassGetTypeObject(klass);
    return array;
}

// The next class of the walk after klass, or null at the end (the script component base ends it).
aotrun::Class* AttributeHelper_Next(aotrun::Class* klass)
{
    aotrun::Class* parent = aotrun::ClassGetParent(klass);
    return parent == kovraengine::ScriptBehaviour::StaticClass() ? nullptr : parent;
}

aotrun::Class* AttributeHelper_Start(aotrun::TypeObject* type)
{
    aotrun::Class* klass = aotrun::ClassFromTypeObject(type);
    return klass == kovraengine::ScriptBehaviour::StaticClass() ? nullptr : klass;
}
} // namespace

void kovraengine::AttributeHelperEngine::StaticCtor()
{
    s_DisallowMultipleInclusionTypes = AttributeHelper_OneTypeArray(DisallowMultipleInclusionAttribute::StaticClass());
    s_ExecuteInEditModeTypes = AttributeHelper_OneTypeArray(ExecuteInEditMode::StaticClass());
    s_RequiredComponentsTypes = AttributeHelper_OneTypeArray(RequiredComponentsAttribute::StaticClass());
}

aotrun::TypeObject* kovraengine::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(
    aotrun::TypeObject* type)
{
    aotrun::Class* found = nullptr;
    for (aotrun::Class* klass = AttributeHelper_Start(type); klass != nullptr; klass = AttributeHelper_Next(klass))
        if (aotrun::ClassHasAttribute(klass, DisallowMultipleInclusionAttribute::StaticClass()))
            found = klass; // the last one on the walk, nearest the script component base, wins
    return found != nullptr ? aotrun::ClassGetTypeObject(found) : nullptr;
}

aotrun::Array<aotrun::TypeObject*>* kovraengine::AttributeHelperEngine::GetRequiredComponents(aotrun::TypeObject* type)
{
    aotrun::Class* const attributeClass = RequiredComponentsAttribute::StaticClass();
    aotrun::List<aotrun::TypeObject*>* results = nullptr;
    for (aotrun::Class* klass = AttributeHelper_Start(type); klass != nullptr; klass = AttributeHelper_Next(klass))
    {
        uint32_t attributeCount = 0;
        while (aotrun::ClassGetAttribute(klass, attributeClass, attributeCount) != nullptr)
            ++attributeCount;
        if ((results == nullptr || results->get_Count() == 0) && attributeCount == 1 &&
            aotrun::ClassGetParent(klass) == ScriptBehaviour::StaticClass())
        {
            auto* attribute = static_cast<RequiredComponentsAttribute*>(aotrun::ClassGetAttribute(klass, attributeClass, 0));
            aotrun::Array<aotrun::TypeObject*>* array = aotrun::Array<aotrun::TypeObject*>::New(3);
            (*array)[0] = attribute->m_Type0;
            (*array)[1] = attribute->m_Type1;
            (*array)[2] = attribute->m_Type2;
            return array;
        }
        for (uint32_t i = 0; i < attributeCount; ++i)
        {
            auto* attribute = static_cast<RequiredComponentsAttribute*>(aotrun::ClassGetAttribute(klass, attributeClass, i));
            if (results == nullptr)
                results = aotrun::New<aotrun::List<aotrun::TypeObject*>>();
            for (aotrun::TypeObject* required : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                if (required != nullptr)
                    results->Add(required);
        }
    }
    if (results == nullptr)
        return nullptr;
    aotrun::Array<aotrun::TypeObject*>* array = aotrun::Array<aotrun::TypeObject*>::New(results->get_Count());
    for (int32_t i = 0; i < results->get_Count(); ++i)
        (*array)[i] = results->get_Item(i);
    return array;
}

int32_t kovraengine::AttributeHelperEngine::GetExecuteMode(aotrun::Class* klass)
{
    if (aotrun::ClassHasAttribute(klass, ExecuteAlways::StaticClass()))
        return 2;
    if (aotrun::ClassHasAttribute(klass, ExecuteInEditMode::StaticClass()))
        return 1;
    return 0;
}

int32_t kovraengine::AttributeHelperEngine::CheckIsEditorScript(aotrun::TypeObject* type)
{
    for (aotrun::Class* klass = AttributeHelper_Start(type); klass != nullptr; klass = AttributeHelper_Next(klass))
    {
        const int32_t mode = GetExecuteMode(klass);
        if (mode > 0)
            return mode;
    }
    return 0;
}

int32_t kovraengine::AttributeHelperEngine::GetDefaultExecutionOrderFor(aotrun::TypeObject* type)
{
    aotrun::Class* klass = aotrun::ClassFromTypeObject(type);
    if (klass == nullptr)
        return 0;
    auto* attribute = static_cast<DefaultExecutionOrder*>(
        aotrun::ClassGetAttribute(klass, DefaultExecutionOrder::StaticClass(), 0));
    return attribute != nullptr ? attribute->get_order() : 0;
}
