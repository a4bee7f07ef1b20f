// Objects, arrays and strings through the bridge: the fixed layouts native code reads without
// calls, and managed-to-engine string conversion on both sides of its stack-buffer limit.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/TestScripts.h"

namespace scriptingtests
{
namespace
{
std::string ObjectTests_Repeat(const char* unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}
} // namespace

TEST(ScriptingStrings, ManagedStringsConvertToEngineStrings)
{
    struct StringCase
    {
        std::string text;
        int units;
    };
    const StringCase cases[] = {
        {"", 0},
        {"plain", 5},
        {"caf\xC3\xA9 \xE2\x82\xAC", 6},                // two- and three-byte sequences
        {"\xF0\x9F\x90\x89 dragon", 9},                 // a surrogate pair
        {ObjectTests_Repeat("a", 499), 499},            // the last length in the stack buffer
        {ObjectTests_Repeat("a", 500), 500},            // the first one in a heap buffer
        {ObjectTests_Repeat("\xE2\x82\xAC", 499), 499}, // 1497 bytes of output
        {ObjectTests_Repeat("\xE2\x82\xAC", 500), 500},
        {ObjectTests_Repeat("\xF0\x9F\x90\x89", 300), 600},
    };
    for (const StringCase& c : cases)
    {
        SCOPED_TRACE(c.units);
        ScriptingStringPtr managed = ScriptingStringNew(c.text.c_str());
        ASSERT_NE(managed, nullptr);
        EXPECT_EQ(ScriptingStringGetLength(managed), c.units);
        const core::string converted = ScriptingStringToCoreString(managed);
        EXPECT_EQ(std::string(converted.c_str(), converted.size()), c.text);
        EXPECT_EQ(converted.get_memory_label().identifier, kMemString.identifier);
    }
    EXPECT_TRUE(ScriptingStringToCoreString(nullptr).empty());
    EXPECT_EQ(ScriptingStringNew(nullptr), nullptr);
}

TEST(ScriptingStrings, LengthLimitedCreationAndTheFixedLayout)
{
    ScriptingStringPtr managed = ScriptingStringNewLen("abcdef", 3);
    ASSERT_EQ(ScriptingStringGetLength(managed), 3);
    const char* raw = reinterpret_cast<const char*>(managed);
    int32_t length = 0;
    std::memcpy(&length, raw + kScriptingStringLengthOffset, sizeof(length));
    EXPECT_EQ(length, 3);
    const char16_t* units = reinterpret_cast<const char16_t*>(raw + kScriptingStringCharsOffset);
    EXPECT_EQ(units, ScriptingStringGetChars(managed));
    EXPECT_EQ(std::u16string(units, 4), std::u16string(u"abc\0", 4)); // zero-terminated
    EXPECT_EQ(ScriptingStringGetLength(nullptr), 0);
}

TEST(ScriptingArrays, ElementsLengthAndClassesAtTheirFixedPlaces)
{
    ScriptingClassPtr intClass = aotrun::ClassOf<int32_t>();
    ScriptingArrayPtr numbers = ScriptingArrayNew(intClass, sizeof(int32_t), 5);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(numbers), 5u);
    EXPECT_EQ(ScriptingArrayGetLength(numbers), 5u);
    for (UInt32 i = 0; i < 5; ++i)
        *ScriptingArrayElementAddress<int32_t>(numbers, i) = int32_t(i * 10);
    // The runtime's own element address agrees with the fixed layout.
    EXPECT_EQ(*static_cast<int32_t*>(aotrun::ArrayElementAddress(numbers, sizeof(int32_t), 4)), 40);
    EXPECT_EQ(ScriptingObjectGetClass(numbers), ScriptingArrayClass(intClass, 1));
    EXPECT_EQ(ScriptingArrayClass(intClass, 2), nullptr);
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0u);

    ScriptingArrayPtr points = ScriptingArrayNew(Point::StaticClass(), sizeof(Point), 3);
    ASSERT_NE(points, nullptr);
    ScriptingArrayElementAddress<Point>(points, 2)->y = 9;
    EXPECT_EQ(static_cast<Point*>(aotrun::ArrayElementAddress(points, sizeof(Point), 2))->y, 9);

    ScriptingArrayPtr objects = ScriptingArrayNew(aotrun::Object::StaticClass(), sizeof(void*), 2);
    ScriptingObjectPtr calculator = ScriptingObjectNew(Calculator::StaticClass());
    ScriptingArraySetRef(objects, 1, calculator);
    EXPECT_EQ(*ScriptingArrayElementAddress<ScriptingObjectPtr>(objects, 1), calculator);
    EXPECT_EQ(*ScriptingArrayElementAddress<ScriptingObjectPtr>(objects, 0), nullptr);
    EXPECT_EQ(ScriptingArrayNew(intClass, 4, size_t(-1)), nullptr);
}

TEST(ScriptingObjects, CreationWithAndWithoutConstructorNeverRaises)
{
    EXPECT_EQ(ScriptingObjectNew(nullptr), nullptr);
    ScriptingObjectPtr plain = ScriptingObjectNew(Calculator::StaticClass());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(plain), Calculator::StaticClass());
    EXPECT_EQ(ScriptingObjectGetClass(nullptr), nullptr);

    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(plain);
    ScriptingObjectPtr constructed = ScriptingObjectNewWithCtor(Calculator::StaticClass(), &exception);
    EXPECT_NE(constructed, nullptr);
    EXPECT_EQ(exception, nullptr); // the out-variable is always written

    Point point;
    point.x = 3;
    point.y = 4;
    ScriptingObjectPtr boxed = aotrun::Box(Point::StaticClass(), &point);
    EXPECT_EQ(static_cast<Point*>(ScriptingObjectUnbox(boxed))->Sum(), 7);
}

TEST(ScriptingObjects, TypeObjectsRoundTripToTheirClass)
{
    ScriptingObjectPtr type = ScriptingClassGetTypeObject(Dragon::StaticClass());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(ScriptingClassGetTypeObject(Dragon::StaticClass()), type);
    EXPECT_EQ(ScriptingClassFromSystemType(type), Dragon::StaticClass());
    EXPECT_EQ(ScriptingClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_TRUE(ScriptingClassIsSubclassOf(Dragon::StaticClass(), Creature::StaticClass()));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(Creature::StaticClass(), Dragon::StaticClass()));
    EXPECT_TRUE(ScriptingClassHasParent(Dragon::StaticClass(), Creature::StaticClass()));
}
} // namespace scriptingtests
