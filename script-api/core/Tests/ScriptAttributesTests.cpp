// The field and start-up attributes as the engine finds them: by name in the core module, attached
// to the members scripts mark, and the start-up point readable through the stored field.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "script-api/core/ScriptAttributes.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace scriptattributestests
{
class Marked : public aotrun::Object
{
    AOTRUN_CLASS(Marked, aotrun::Object)
    int32_t m_Kept = 0;
    int32_t m_Plain = 0;
    static void Boot() {}
    static void Other() {}
};
} // namespace scriptattributestests

AOTRUN_REGISTER_CLASS(scriptattributestests::Marked, "KovraEngineTests.dll", "ScriptAttributesTests", "Marked")
void scriptattributestests::Marked::Describe(aotrun::ClassBuilder<Marked>& builder)
{
    builder.Field("m_Kept", &Marked::m_Kept, aotrun::kFieldPrivate).Attribute<kovraengine::SerializeField>();
    builder.Field("m_Plain", &Marked::m_Plain, aotrun::kFieldPrivate);
    builder.Method<&Marked::Boot>("Boot").Attribute<kovraengine::StartupMethodAttribute>(2);
    builder.Method<&Marked::Other>("Other");
}

TEST(ScriptAttributes, EngineFindsBothClassesByNameAndOnTheMarkedMembersOnly)
{
    ScriptingClassPtr serializeField = ScriptingClassFromAssembly("KovraEngine.CoreModule.dll", "KovraEngine", "SerializeField");
    ScriptingClassPtr startup = ScriptingClassFromAssembly("KovraEngine.CoreModule.dll", "KovraEngine", "StartupMethodAttribute");
    ASSERT_EQ(serializeField, kovraengine::SerializeField::StaticClass());
    ASSERT_EQ(startup, kovraengine::StartupMethodAttribute::StaticClass());

    ScriptingClassPtr marked = scriptattributestests::Marked::StaticClass();
    EXPECT_NE(ScriptingFieldGetAttribute(ScriptingClassGetField(marked, "m_Kept"), serializeField), nullptr);
    EXPECT_EQ(ScriptingFieldGetAttribute(ScriptingClassGetField(marked, "m_Plain"), serializeField), nullptr);

    dynamic_array<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(marked, methods);
    int seen = 0;
    for (ScriptingMethodPtr method : methods)
    {
        const bool isBoot = std::strcmp(ScriptingMethodGetName(method), "Boot") == 0;
        if (!isBoot && std::strcmp(ScriptingMethodGetName(method), "Other") != 0)
            continue;
        ++seen;
        EXPECT_EQ(ScriptingMethodHasAttribute(method, startup), isBoot) << ScriptingMethodGetName(method);
    }
    EXPECT_EQ(seen, 2);
}

TEST(ScriptAttributes, StartupLoadTypeFromEachConstructorAndTheSetter)
{
    ScriptingFieldPtr field = ScriptingClassGetField(kovraengine::StartupMethodAttribute::StaticClass(), "loadType");
    ASSERT_NE(field, nullptr);
    struct Case
    {
        const char* what;
        kovraengine::StartupMethodAttribute* (*make)();
        int32_t expected;
    };
    const Case cases[] = {
        {"parameterless", [] { return aotrun::New<kovraengine::StartupMethodAttribute>(); }, 0},
        {"with a load type", [] { return aotrun::New<kovraengine::StartupMethodAttribute>(3); }, 3},
        {"set afterwards",
         [] {
             auto* attribute = aotrun::New<kovraengine::StartupMethodAttribute>(3);
             attribute->set_loadType(-1);
             return attribute;
         },
         -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kovraengine::StartupMethodAttribute* attribute = c.make();
        int32_t stored = 0;
        std::memcpy(&stored, reinterpret_cast<const UInt8*>(attribute) + ScriptingFieldGetOffset(field), sizeof(stored));
        EXPECT_EQ(stored, c.expected);
        EXPECT_EQ(attribute->get_loadType(), c.expected);
    }
}
