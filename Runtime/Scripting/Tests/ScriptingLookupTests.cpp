// Class and method lookups: the method-search rules the script cache and the class tables rely on,
// nested-class paths, the assembly-list seam, and the texts of the required lookups.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/TestScripts.h"

namespace scriptingtests
{
namespace
{
ScriptingMethodPtr LookupTests_MethodAt(ScriptingClassPtr klass, size_t index)
{
    dynamic_array<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(klass, methods);
    return index < methods.size() ? methods[index] : nullptr;
}

// Methods in registration order. Creature: 0 Speak() instance, 1 Speak(int) static, 2 Walk(int),
// 3 Count() static. Dragon: 0 Speak(int) static, 1 Speak() instance, 2 Fly(int), 3 Fly(),
// 4 Roar generic definition, 5 Roar.
struct MethodSearchCase
{
    const char* className;
    const char* methodName;
    int paramCount;
    UInt32 flags;
    const char* expectedClass; // null: no method
    size_t expectedIndex;
};
} // namespace

TEST(ScriptingLookups, MethodSearchFollowsCountFlagsAndBaseClassRules)
{
    const MethodSearchCase cases[] = {
        {"Dragon", "Speak", -1, 0, "Dragon", 0},                            // first of the name in the class
        {"Dragon", "Speak", -1, kScriptingMethodInstanceOnly, "Dragon", 1}, // instance one
        {"Dragon", "Speak", -1, kScriptingMethodStaticOnly, "Dragon", 0},   // static one
        {"Dragon", "Speak", 0, 0, "Dragon", 1},                             // by parameter count
        {"Dragon", "Fly", -1, kScriptingMethodNoParameters, "Dragon", 3},   // no parameters
        {"Dragon", "Fly", 1, 0, "Dragon", 2},
        {"Dragon", "Fly", 2, 0, nullptr, 0},                               // no such count anywhere
        {"Dragon", "Roar", -1, 0, "Dragon", 5},                            // generic definition skipped
        {"Dragon", "Walk", -1, 0, "Creature", 2},                          // nearest base with one
        {"Dragon", "Walk", -1, kScriptingMethodThisClassOnly, nullptr, 0}, // declared only in the base
        {"Dragon", "Walk", -1, kScriptingMethodNoParameters, nullptr, 0},
        {"Dragon", "Count", -1, kScriptingMethodStaticOnly, "Creature", 3},
        {"Dragon", "Count", -1, kScriptingMethodInstanceOnly, nullptr, 0},
        {"Creature", "Speak", -1, kScriptingMethodStaticOnly, "Creature", 1},
        {"Creature", "Speak", -1, kScriptingMethodInstanceOnly, "Creature", 0},
        {"Creature", "Speak", -1, kScriptingMethodInstanceOnly | kScriptingMethodNoParameters, "Creature", 0},
        {"Dragon", "speak", -1, 0, nullptr, 0}, // names compare byte-wise
        {"Dragon", "Spea", -1, 0, nullptr, 0},
    };
    for (const MethodSearchCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "." + c.methodName + " count " +
                     std::to_string(c.paramCount) + " flags " + std::to_string(c.flags));
        ScriptingClassPtr klass = FindScriptingClass("TestScripts.dll", "TestScripts", c.className);
        ASSERT_NE(klass, nullptr);
        ScriptingMethodPtr expected =
            c.expectedClass
                ? LookupTests_MethodAt(FindScriptingClass("TestScripts.dll", "TestScripts", c.expectedClass),
                                       c.expectedIndex)
                : nullptr;
        EXPECT_EQ(ScriptingFindMethod(klass, c.methodName, c.paramCount, c.flags), expected);
    }
    EXPECT_EQ(ScriptingFindMethod(nullptr, "Speak", -1, 0), nullptr);
    EXPECT_EQ(ScriptingFindMethodOfClass(nullptr, "Speak"), nullptr);
    EXPECT_EQ(ScriptingFindMethod(Dragon::StaticClass(), nullptr, -1, 0), nullptr);
}

TEST(ScriptingLookups, HierarchyBetweenAndNonGenericBaseWalks)
{
    ScriptingClassPtr dragon = Dragon::StaticClass();
    ScriptingClassPtr creature = Creature::StaticClass();
    ScriptingMethodPtr walk = LookupTests_MethodAt(creature, 2);
    EXPECT_EQ(ScriptingFindMethodByName(dragon, "Walk"), walk);
    EXPECT_EQ(ScriptingFindMethodInHierarchy(dragon, "Walk", 0), walk);
    EXPECT_EQ(ScriptingFindMethodInHierarchy(dragon, "Walk", kScriptingMethodThisClassOnly), nullptr);
    EXPECT_EQ(ScriptingFindMethodInHierarchy(dragon, "Speak", kScriptingMethodInstanceOnly),
              LookupTests_MethodAt(dragon, 1));

    // Between: the stop class itself is not searched.
    EXPECT_EQ(ScriptingFindMethodBetween("Walk", dragon, creature), nullptr);
    EXPECT_EQ(ScriptingFindMethodBetween("Walk", dragon, nullptr), walk);
    EXPECT_EQ(ScriptingFindMethodBetween("Speak", dragon, creature), LookupTests_MethodAt(dragon, 0));
    EXPECT_EQ(ScriptingFindMethodBetween("Count", dragon, aotrun::Object::StaticClass()),
              LookupTests_MethodAt(creature, 3));

    ScriptingClassPtr box = BoxDefinition();
    ASSERT_TRUE(ScriptingClassIsGenericDefinition(box));
    EXPECT_EQ(ScriptingFindNonGenericBase(dragon, nullptr), dragon);
    EXPECT_EQ(ScriptingFindNonGenericBase(box, box), box);
    ScriptingClassPtr nonGeneric = ScriptingFindNonGenericBase(box, nullptr);
    EXPECT_EQ(nonGeneric, ScriptingClassGetParent(box));
    EXPECT_FALSE(nonGeneric != nullptr && ScriptingClassIsGenericDefinition(nonGeneric));
}

TEST(ScriptingLookups, ClassPathsWalkNestedClasses)
{
    struct PathCase
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        ScriptingClassPtr expected;
    };
    const PathCase cases[] = {
        {"TestScripts.dll", "TestScripts", "Outer", Outer::StaticClass()},
        {"TestScripts.dll", "TestScripts", "Outer/Inner", Outer::Inner::StaticClass()},
        {"TestScripts.dll", "TestScripts", "Outer/Inner/Core", Outer::Inner::Core::StaticClass()},
        {"TestScripts.dll", "TestScripts", "Outer/", Outer::StaticClass()},
        {"TestScripts.dll", "TestScripts", "Outer/Missing", nullptr},
        {"TestScripts.dll", "TestScripts", "Missing/Inner", nullptr},
        {"TestScripts.dll", "TestScripts", "Outer/Core", nullptr}, // not a direct nested class
        {"TestScripts.dll", "Elsewhere", "Outer/Inner", nullptr},
        {"Missing.dll", "TestScripts", "Outer", nullptr},
        {"mscorlib.dll", "System", "String", aotrun::String::StaticClass()},
        {"TestScripts.dll", "TestScripts", "Missing", nullptr},
    };
    ScopedLogCapture log; // plain lookups never log
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.assembly) + " " + c.nameSpace + "." + c.name);
        EXPECT_EQ(FindScriptingClass(c.assembly, c.nameSpace, c.name), c.expected);
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST(ScriptingLookups, RequiredLookupsLogTheirTextsOnceAndOnlyOnMiss)
{
    ScopedLogCapture log;
    EXPECT_EQ(RequireScriptingClass("TestScripts.dll", "TestScripts", "Dragon"), Dragon::StaticClass());
    EXPECT_EQ(RequireScriptingClassMethod("TestScripts.dll", "TestScripts", "Dragon", "Fly"),
              LookupTests_MethodAt(Dragon::StaticClass(), 2));
    EXPECT_EQ(log.Count(), 0u);

    EXPECT_EQ(RequireScriptingClass("TestScripts.dll", "TestScripts", "Griffin"), nullptr);
    EXPECT_EQ(RequireScriptingClassMethod("TestScripts.dll", "TestScripts", "Dragon", "Swim"), nullptr);
    EXPECT_EQ(RequireScriptingClassMethod("TestScripts.dll", "TestScripts", "Griffin", "Fly"), nullptr);
    EXPECT_EQ(FindScriptingClassMethod("TestScripts.dll", "TestScripts", "Dragon", "Swim"), nullptr);
    const std::vector<CapturedLogRecord> records = log.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].message, "Unable to find type [TestScripts.dll]TestScripts.Griffin");
    EXPECT_EQ(records[1].message, "Unable to find method Swim in [TestScripts.dll]TestScripts.Dragon");
    // A missing class is reported as the missing method, not twice.
    EXPECT_EQ(records[2].message, "Unable to find method Fly in [TestScripts.dll]TestScripts.Griffin");
    for (const CapturedLogRecord& record : records)
        EXPECT_EQ(LogTypeFromMode(record.mode), kLogTypeError);
}

namespace
{
int s_lookupTestsAssemblyCalls = 0;
ScriptingClassPtr LookupTests_AssemblyList(const char* assemblyName, const char* nameSpace,
                                           const char* className)
{
    ++s_lookupTestsAssemblyCalls;
    // The manager maps the bare name to the loaded assembly.
    if (std::string(assemblyName) == "TestScripts")
        return ScriptingClassFromName(ScriptingDomainOpenAssembly("TestScripts.dll"), nameSpace, className);
    return nullptr;
}
} // namespace

TEST(ScriptingLookups, AssemblyLookupsGoThroughTheInstalledListExceptForTheClassLibrary)
{
    s_lookupTestsAssemblyCalls = 0;
    SetScriptingAssemblyLookup(LookupTests_AssemblyList);
    EXPECT_EQ(FindScriptingClass("TestScripts", "TestScripts", "Outer/Inner"), Outer::Inner::StaticClass());
    EXPECT_EQ(ScriptingClassFromAssembly("TestScripts.dll", "TestScripts", "Dragon"),
              nullptr); // the list decides
    EXPECT_EQ(ScriptingClassFromAssembly("mscorlib.dll", "System", "Object"), aotrun::Object::StaticClass());
    EXPECT_EQ(s_lookupTestsAssemblyCalls, 2);
    SetScriptingAssemblyLookup(nullptr);
    EXPECT_EQ(ScriptingClassFromAssembly("TestScripts.dll", "TestScripts", "Dragon"), Dragon::StaticClass());
    EXPECT_EQ(ScriptingClassFromAssembly("TestScripts", "TestScripts", "Dragon"), Dragon::StaticClass());
    EXPECT_EQ(s_lookupTestsAssemblyCalls, 2);
}

TEST(ScriptingLookups, MemberListsAppendToTheCallersList)
{
    dynamic_array<ScriptingMethodPtr> methods;
    methods.push_back(nullptr);
    ScriptingClassGetMethods(Dragon::StaticClass(), methods);
    ASSERT_EQ(methods.size(), 7u);
    EXPECT_EQ(methods[0], nullptr);
    EXPECT_STREQ(ScriptingMethodGetName(methods[3]), "Fly");

    dynamic_array<ScriptingClassPtr> nested;
    ScriptingClassGetNestedTypes(Outer::StaticClass(), nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], Outer::Inner::StaticClass());
    EXPECT_EQ(ScriptingClassGetDeclaringType(nested[0]), Outer::StaticClass());

    dynamic_array<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(Point::StaticClass(), fields);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(ScriptingFieldGetOffset(fields[1]), 20u); // header included
    EXPECT_EQ(ScriptingClassGetField(Dragon::StaticClass(), "m_Calls"), nullptr);
    EXPECT_EQ(ScriptingMethodGetParam(LookupTests_MethodAt(Dragon::StaticClass(), 2), 1), nullptr);
    EXPECT_EQ(ScriptingMethodGetParam(LookupTests_MethodAt(Dragon::StaticClass(), 2), -1), nullptr);
}
} // namespace scriptingtests
