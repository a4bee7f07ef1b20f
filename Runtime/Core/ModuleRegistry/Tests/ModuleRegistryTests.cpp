// Module registration and one-time initialisation: registration order, hooks that receive the
// registry, a hook that removes itself while its list runs, and idempotent module set-up.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"

namespace
{
std::string s_Trace;
int s_PhysicsSetUps = 0;
bool s_PhysicsReady = false;
const ModuleRequiredComponentPair s_PhysicsPairs[] = {{"Rigidbody", "Transform"}, {"Collider", "Transform"}};
const ModuleDescriptor s_PhysicsDescriptor = {s_PhysicsPairs, 2};
const ModuleDescriptor s_TextDescriptor = {nullptr, 0};

// Each module registers its own do-nothing function on the secondary list.
void PhysicsNothing() {}
void TextNothing() {}
// A module sets itself up once however often its hook runs, and undoes it once.
void PhysicsInitialize()
{
    s_Trace += "P";
    if (s_PhysicsReady)
        return;
    s_PhysicsReady = true;
    ++s_PhysicsSetUps;
}
void PhysicsCleanup()
{
    s_PhysicsReady = false;
}
void TextInitialize()
{
    s_Trace += "T";
}
void TextCleanup() {}
void RegistryHook(ModuleRegistry* registry)
{
    s_Trace += "R" + std::to_string(registry->GetModuleDescriptors().size());
}
// Removes itself while the list is being invoked.
void OneShotHook()
{
    s_Trace += "O";
    GetModuleRegistry().GetInitializeHooks().Unregister(OneShotHook);
}

void RegisterPhysicsModule(ModuleRegistry& registry)
{
    s_Trace += "p";
    registry.AddModuleDescriptor(&s_PhysicsDescriptor);
    registry.GetSecondaryHooks().Register(PhysicsNothing);
    registry.GetInitializeHooks().Register(PhysicsInitialize);
    registry.GetCleanupHooks().Register(PhysicsCleanup);
}
void RegisterTextModule(ModuleRegistry& registry)
{
    s_Trace += "t";
    registry.AddModuleDescriptor(&s_TextDescriptor);
    registry.GetSecondaryHooks().Register(TextNothing);
    registry.GetInitializeHooks().Register(OneShotHook);
    registry.GetInitializeHooks().Register(TextInitialize);
    registry.GetCleanupHooks().Register(TextCleanup);
    registry.GetRegistryHooks().Register(RegistryHook);
}
const ModuleRegistrationFunction s_Modules[] = {RegisterPhysicsModule, RegisterTextModule};
} // namespace

TEST(ModuleRegistry, InitializesOnceAndRunsHooksInRegistrationOrder)
{
    ModuleRegistry& registry = GetModuleRegistry();
    EXPECT_EQ(&registry, &GetModuleRegistry());
    EXPECT_FALSE(registry.IsInitialized());
    SetStaticModuleList(s_Modules, 2);
    InitializeModules(registry);
    EXPECT_TRUE(registry.IsInitialized());
    EXPECT_EQ(s_Trace, "ptR2"); // registrations in list order, then the registry hooks
    ASSERT_EQ(registry.GetModuleDescriptors().size(), 2u);
    EXPECT_EQ(registry.GetModuleDescriptors()[0], &s_PhysicsDescriptor);
    EXPECT_EQ(registry.GetModuleDescriptors()[1], &s_TextDescriptor);

    // A second call registers and invokes nothing.
    InitializeModules(registry);
    EXPECT_EQ(s_Trace, "ptR2");
    EXPECT_EQ(registry.GetInitializeHooks().GetCount(), 3);

    // Start-up: the one-shot hook removes itself during the invocation; the rest keep their order.
    s_Trace.clear();
    registry.GetInitializeHooks().Invoke();
    EXPECT_EQ(s_Trace, "POT");
    ASSERT_EQ(registry.GetInitializeHooks().GetCount(), 2);
    s_Trace.clear();
    registry.GetInitializeHooks().Invoke();
    EXPECT_EQ(s_Trace, "PT");
    EXPECT_EQ(s_PhysicsSetUps, 1);

    registry.GetCleanupHooks().Invoke();
    EXPECT_FALSE(s_PhysicsReady);
    EXPECT_EQ(registry.GetSecondaryHooks().GetCount(), 2);
}
