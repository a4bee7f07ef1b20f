// The former-name attribute as the engine reads it: found by its name in the core module, and its
// "oldName" field holding what the constructor was given.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Scripting/ScriptingApi.h"
#include "script-api/core/SerializationAttributes.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace formernametests
{
class Renamed : public aotrun::Object
{
    AOTRUN_CLASS(Renamed, aotrun::Object)
    int32_t m_Speed = 0;
    int32_t m_Plain = 0;
};
} // namespace formernametests

AOTRUN_REGISTER_CLASS(formernametests::Renamed, "KovraEngineTests.dll", "FormerNameTests", "Renamed")
void formernametests::Renamed::Describe(aotrun::ClassBuilder<Renamed>& builder)
{
    builder.Field("m_Speed", &Renamed::m_Speed)
        .Attribute<kovraengine::FormerlySerializedAsAttribute>(aotrun::Str("m_Velocity"));
    builder.Field("m_Plain", &Renamed::m_Plain);
}

TEST(FormerlySerializedAs, EngineFindsTheClassAndReadsTheOldNameOfAField)
{
    ScriptingClassPtr attributeClass =
        ScriptingClassFromAssembly("KovraEngine.CoreModule.dll", "KovraEngine.Serialization", "FormerlySerializedAsAttribute");
    ASSERT_EQ(attributeClass, kovraengine::FormerlySerializedAsAttribute::StaticClass());

    ScriptingClassPtr renamed = formernametests::Renamed::StaticClass();
    EXPECT_EQ(ScriptingFieldGetAttribute(ScriptingClassGetField(renamed, "m_Plain"), attributeClass), nullptr);
    ScriptingObjectPtr attribute = ScriptingFieldGetAttribute(ScriptingClassGetField(renamed, "m_Speed"), attributeClass);
    ASSERT_NE(attribute, nullptr);
    ScriptingFieldPtr oldName = ScriptingClassGetField(attributeClass, "oldName");
    ASSERT_NE(oldName, nullptr);
    ScriptingStringPtr text = nullptr;
    std::memcpy(&text, reinterpret_cast<const UInt8*>(attribute) + ScriptingFieldGetOffset(oldName), sizeof(text));
    EXPECT_EQ(ScriptingStringToCoreString(text), "m_Velocity");
    EXPECT_EQ(ScriptingStringToCoreString(static_cast<kovraengine::FormerlySerializedAsAttribute*>(attribute)->get_oldName()),
              "m_Velocity");
}
