// The internal-call registry: hooks see every registration once, in order, before the runtime's
// table does; script-side wrappers resolve by full signature, then by the name before "(".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Export/InternalCallRegistry.h"

namespace
{
struct RegistryTests_Seen
{
    int hook;
    std::string name;
    const void* function;
    const void* resolvedAtHookTime;
};
std::vector<RegistryTests_Seen> s_registryTestsSeen;

void RegistryTests_HookA(const char* name, const void* function)
{
    s_registryTestsSeen.push_back({1, name, function, ResolveInternalCall(name)});
}
void RegistryTests_HookB(const char* name, const void* function)
{
    s_registryTestsSeen.push_back({2, name, function, ResolveInternalCall(name)});
}

int RegistryTests_First()
{
    return 1;
}
int RegistryTests_Second()
{
    return 2;
}
} // namespace

TEST(InternalCallRegistry, HooksSeeEveryCallInOrderBeforeTheRuntimeTable)
{
    const void* first = reinterpret_cast<const void*>(&RegistryTests_First);
    const void* second = reinterpret_cast<const void*>(&RegistryTests_Second);
    RegisterInternalCall("KovraEngine.Test::Before", first); // before any hook: seen by none
    RegisterInternalCallHook(RegistryTests_HookA);
    RegisterInternalCallHook(RegistryTests_HookB);
    RegisterInternalCall("KovraEngine.Transform::get_position_Injected", first);
    RegisterInternalCall("KovraEngine.Transform::set_position_Injected", second);

    ASSERT_EQ(s_registryTestsSeen.size(), 4u);
    const int expectedHooks[] = {1, 2, 1, 2};
    const char* const expectedNames[] = {
        "KovraEngine.Transform::get_position_Injected", "KovraEngine.Transform::get_position_Injected",
        "KovraEngine.Transform::set_position_Injected", "KovraEngine.Transform::set_position_Injected"};
    for (size_t i = 0; i < s_registryTestsSeen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_registryTestsSeen[i].hook, expectedHooks[i]);
        EXPECT_EQ(s_registryTestsSeen[i].name, expectedNames[i]);
        EXPECT_EQ(s_registryTestsSeen[i].function, i < 2 ? first : second);
        EXPECT_EQ(s_registryTestsSeen[i].resolvedAtHookTime, nullptr); // the table comes after the hooks
    }

    struct ResolveCase
    {
        const char* signature;
        const void* expected;
    };
    const ResolveCase cases[] = {
        {"KovraEngine.Transform::get_position_Injected", first},
        {"KovraEngine.Transform::set_position_Injected(KovraEngine.Vector3&)", second},
        {"KovraEngine.Test::Before()", first},
        {"KovraEngine.Transform::get_rotation_Injected", nullptr},
        {"KovraEngine.Transform", nullptr},
        {nullptr, nullptr},
    };
    for (const ResolveCase& c : cases)
    {
        SCOPED_TRACE(c.signature ? c.signature : "null");
        EXPECT_EQ(ResolveInternalCall(c.signature), c.expected);
    }
}
