#include "Runtime/serialization/script-fields/Tests/ScriptFieldPassTestClasses.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/files/PrimitiveConversions.h"

namespace
{
constexpr const char* kSFPassAssembly = "TestScripts.dll";
} // namespace

AOTRUN_REGISTER_CLASS(sftests::ThingRef, kSFPassAssembly, "Fixtures", "ThingRef")
void sftests::ThingRef::Describe(aotrun::ClassBuilder<ThingRef>&) {}
AOTRUN_REGISTER_CLASS(sftests::OtherRef, kSFPassAssembly, "Fixtures", "OtherRef")
void sftests::OtherRef::Describe(aotrun::ClassBuilder<OtherRef>&) {}
AOTRUN_REGISTER_CLASS(sftests::RefHolder, kSFPassAssembly, "Fixtures", "RefHolder")
void sftests::RefHolder::Describe(aotrun::ClassBuilder<RefHolder>& builder)
{
    builder.Serializable();
    builder.Field("ref", &RefHolder::ref);
    builder.Field("n", &RefHolder::n);
}
AOTRUN_REGISTER_CLASS(sftests::Outer, kSFPassAssembly, "Fixtures", "Outer")
void sftests::Outer::Describe(aotrun::ClassBuilder<Outer>& builder)
{
    builder.Serializable();
    builder.Field("inner", &Outer::inner);
    builder.Field("c", &Outer::c);
}
AOTRUN_REGISTER_CLASS(sftests::Referrer, kSFPassAssembly, "Fixtures", "Referrer")
void sftests::Referrer::Describe(aotrun::ClassBuilder<Referrer>& builder)
{
    builder.Field("m_Count", &Referrer::m_Count);
    builder.Field("m_Thing", &Referrer::m_Thing);
    builder.Field("m_Things", &Referrer::m_Things);
    builder.Field("m_ThingList", &Referrer::m_ThingList);
    builder.Field("m_Holder", &Referrer::m_Holder);
    builder.Field("m_Holders", &Referrer::m_Holders);
    builder.Field("m_Inners", &Referrer::m_Inners);
    builder.Field("m_Outer", &Referrer::m_Outer);
    builder.Field("m_Text", &Referrer::m_Text);
    builder.Field("m_Texts", &Referrer::m_Texts);
    builder.Field("m_Floats", &Referrer::m_Floats);
    builder.Field("m_FloatList", &Referrer::m_FloatList);
}

AOTRUN_REGISTER_CLASS(sftests::Vec3Int, kSFPassAssembly, "Fixtures", "Vec3Int")
void sftests::Vec3Int::Describe(aotrun::ClassBuilder<Vec3Int>& builder)
{
    builder.Field("x", &Vec3Int::x);
    builder.Field("y", &Vec3Int::y);
    builder.Field("z", &Vec3Int::z);
}
AOTRUN_REGISTER_CLASS(sftests::PropName, kSFPassAssembly, "Fixtures", "PropName")
void sftests::PropName::Describe(aotrun::ClassBuilder<PropName>& builder)
{
    builder.Field("id", &PropName::id);
}
AOTRUN_REGISTER_CLASS(sftests::IntBuffer4, kSFPassAssembly, "Fixtures", "IntBuffer4")
void sftests::IntBuffer4::Describe(aotrun::ClassBuilder<IntBuffer4>& builder)
{
    builder.Field("FixedElementField", &IntBuffer4::FixedElementField);
}
AOTRUN_REGISTER_CLASS(sftests::FixedHolder, kSFPassAssembly, "Fixtures", "FixedHolder")
void sftests::FixedHolder::Describe(aotrun::ClassBuilder<FixedHolder>& builder)
{
    builder.Serializable();
    builder.Field("buf", &FixedHolder::buf)
        .Attribute<aotrun::FixedBufferAttribute>(aotrun::ClassOf<int32_t>(), 4);
}
AOTRUN_REGISTER_CLASS(sftests::Values, kSFPassAssembly, "Fixtures", "Values")
void sftests::Values::Describe(aotrun::ClassBuilder<Values>& builder)
{
    builder.Field("m_Cell", &Values::m_Cell);
    builder.Field("m_Matrix", &Values::m_Matrix);
    builder.Field("m_Prop", &Values::m_Prop);
    builder.Field("m_Tint", &Values::m_Tint);
    builder.Field("m_Layers", &Values::m_Layers);
    builder.Field("m_Fixed", &Values::m_Fixed);
    builder.Field("m_Cells", &Values::m_Cells);
    builder.Field("m_Props", &Values::m_Props);
}

AOTRUN_REGISTER_CLASS(sftests::IReceiver, kSFPassAssembly, "Fixtures", "IReceiver")
void sftests::IReceiver::Describe(aotrun::ClassBuilder<IReceiver>& builder)
{
    builder.Method<&IReceiver::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&IReceiver::OnAfterDeserialize>("OnAfterDeserialize");
}
AOTRUN_REGISTER_CLASS(sftests::Counted, kSFPassAssembly, "Fixtures", "Counted")
void sftests::Counted::Describe(aotrun::ClassBuilder<Counted>& builder)
{
    builder.Implements<IReceiver>();
    builder.Field("m_Value", &Counted::m_Value);
    builder.Field("m_Thing", &Counted::m_Thing);
    builder.Field("before", &Counted::before, aotrun::kFieldPrivate);
    builder.Field("after", &Counted::after, aotrun::kFieldPrivate);
    builder.Method<&Counted::OnBeforeSerialize>("OnBeforeSerialize");
    builder.Method<&Counted::OnAfterDeserialize>("OnAfterDeserialize");
}

KOVRA_IMPLEMENT_OBJECT(SFPassThing, -1);
KOVRA_IMPLEMENT_OBJECT(SFPassOther, -1);

namespace
{
struct SFPassTypesRegistrar
{
    SFPassTypesRegistrar()
    {
        RegisterNativeType(SFPassThing::s_Type);
        RegisterNativeType(SFPassOther::s_Type);
    }
};
SFPassTypesRegistrar s_SFPassTypesRegistrar;

ScriptingClassPtr SFPass_ClassForNativeType(UInt32 runtimeTypeIndex)
{
    if (runtimeTypeIndex == SFPassThing::GetTypeStatic()->runtimeTypeIndex)
        return sftests::ThingRef::StaticClass();
    if (runtimeTypeIndex == SFPassOther::GetTypeStatic()->runtimeTypeIndex)
        return sftests::OtherRef::StaticClass();
    return nullptr;
}
} // namespace

void sftests::InstallScriptFieldPassTables()
{
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    InstallScriptFieldTestTables();
    RegisterPrimitiveTypeConversions();
    ScriptFieldClasses classes = GetScriptFieldClasses();
    classes.rowClasses[kRowVector3Int] = Vec3Int::StaticClass();
    classes.rowClasses[kRowPropertyName] = PropName::StaticClass();
    classes.callbackReceiver = IReceiver::StaticClass();
    classes.onBeforeSerialize = ScriptingFindMethodByName(IReceiver::StaticClass(), "OnBeforeSerialize");
    classes.onAfterDeserialize = ScriptingFindMethodByName(IReceiver::StaticClass(), "OnAfterDeserialize");
    SetScriptFieldClasses(classes);
    SetScriptingClassForNativeTypeLookup(&SFPass_ClassForNativeType);
    ConverterTable* safeRead = new ConverterTable();
    BuildSafeReadConverterTable(*safeRead);
    RegisterConverterTable(kTransferSafeRead, safeRead);
    ConverterTable* remap = new ConverterTable();
    BuildRemapConverterTable(*remap);
    RegisterConverterTable(kTransferRemapPPtr, remap);
}
