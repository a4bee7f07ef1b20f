// The attributes of script component classes that the engine reads (through AttributeHelperEngine)
// and the small classes of the component group: the stand-in for a script object whose class
// failed to load and the layout-driving tracker, which does nothing in the player.
#pragma once
#include "script-api/core/Object.h"

namespace kovraengine
{
class ContextMenu : public aotrun::Attribute
{
    AOTRUN_CLASS(ContextMenu, aotrun::Attribute)
    static constexpr int32_t kDefaultPriority = 1000000;
    ContextMenu() = default;
    explicit ContextMenu(aotrun::String* itemName) : ContextMenu(itemName, false, kDefaultPriority) {}
    ContextMenu(aotrun::String* itemName, bool isValidateFunction)
        : ContextMenu(itemName, isValidateFunction, kDefaultPriority)
    {
    }
    ContextMenu(aotrun::String* itemName, bool isValidateFunction, int32_t priority)
        : menuItem(itemName), validate(isValidateFunction), m_Priority(priority)
    {
    }
    aotrun::String* menuItem = nullptr;
    bool validate = false;
    int32_t m_Priority = 0;
};

class DefaultExecutionOrder : public aotrun::Attribute
{
    AOTRUN_CLASS(DefaultExecutionOrder, aotrun::Attribute)
    DefaultExecutionOrder() = default;
    explicit DefaultExecutionOrder(int32_t order) : m_Order(order) {}
    int32_t m_Order = 0;
    int32_t get_order() { return m_Order; }
};

// Markers: no stored fields.
class ExecuteAlways : public aotrun::Attribute
{
    AOTRUN_CLASS(ExecuteAlways, aotrun::Attribute)
};
class ExecuteInEditMode : public aotrun::Attribute
{
    AOTRUN_CLASS(ExecuteInEditMode, aotrun::Attribute)
};
class DisallowMultipleInclusionAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(DisallowMultipleInclusionAttribute, aotrun::Attribute)
};
class ExcludeFromObjectFactoryAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(ExcludeFromObjectFactoryAttribute, aotrun::Attribute)
};
class ExcludeFromPresetAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(ExcludeFromPresetAttribute, aotrun::Attribute)
};
class ExtensionOfNativeClassAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(ExtensionOfNativeClassAttribute, aotrun::Attribute)
};

// The component types a script component class requires: up to three, read in field order.
class RequiredComponentsAttribute : public aotrun::Attribute
{
    AOTRUN_CLASS(RequiredComponentsAttribute, aotrun::Attribute)
    RequiredComponentsAttribute() = default;
    explicit RequiredComponentsAttribute(aotrun::Class* first) : m_Type0(aotrun::ClassGetTypeObject(first)) {}
    RequiredComponentsAttribute(aotrun::Class* first, aotrun::Class* second)
        : m_Type0(aotrun::ClassGetTypeObject(first)), m_Type1(aotrun::ClassGetTypeObject(second))
    {
    }
    aotrun::TypeObject* m_Type0 = nullptr;
    aotrun::TypeObject* m_Type1 = nullptr;
    aotrun::TypeObject* m_Type2 = nullptr;
};

class FailedToLoadScriptObject : public Object
{
    AOTRUN_CLASS(FailedToLoadScriptObject, Object)
};

struct DrivenLayoutTracker
{
    AOTRUN_CLASS(DrivenLayoutTracker, void)
    int32_t m_Unused = 0;
    void Add(Object* driver, Object* rectTransform, int32_t drivenProperties);
    void Clear();
};

// The engine's questions about script component classes, asked once per class. Each walks from the
// class through its bases, stopping at null or at the script component base class, which is not
// examined.
class AttributeHelperEngine : public aotrun::Object
{
    AOTRUN_CLASS(AttributeHelperEngine, aotrun::Object)
    static aotrun::Array<aotrun::TypeObject*>* s_DisallowMultipleInclusionTypes;
    static aotrun::Array<aotrun::TypeObject*>* s_ExecuteInEditModeTypes;
    static aotrun::Array<aotrun::TypeObject*>* s_RequiredComponentsTypes;
    static void StaticCtor();

    static aotrun::TypeObject* GetParentTypeDisallowingMultipleInclusion(aotrun::TypeObject* type);
    static aotrun::Array<aotrun::TypeObject*>* GetRequiredComponents(aotrun::TypeObject* klass);
    static int32_t CheckIsEditorScript(aotrun::TypeObject* klass);
    static int32_t GetDefaultExecutionOrderFor(aotrun::TypeObject* klass);
    static int32_t GetExecuteMode(aotrun::Class* klass);
};
} // namespace kovraengine
