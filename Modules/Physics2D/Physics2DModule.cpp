// Start-up and shutdown of the 2D physics module.
#include "Modules/Physics2D/Physics2DModule.h"

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"

namespace
{
// No component of this module requires another.
const ModuleDescriptor kPhysics2DModuleDescriptor = {nullptr, 0};

PhysicsManager2D* s_Physics2DModuleManager = nullptr;

void Physics2DModule_Initialize()
{
    if (s_Physics2DModuleManager != nullptr)
        return;
    // Older stored field names must be known before the first settings or collider loads.
    Physics2DSettings::InitializeClass();
    PolygonCollider2D::InitializeClass();
    s_Physics2DModuleManager = KOVRA_NEW(PhysicsManager2D, kMemPhysics2D)();
    SetPhysicsManager2D(s_Physics2DModuleManager);
    SetIPhysics2D(s_Physics2DModuleManager);
    s_Physics2DModuleManager->Initialize();
}

void Physics2DModule_Cleanup()
{
    if (s_Physics2DModuleManager == nullptr)
        return;
    s_Physics2DModuleManager->Cleanup();
    if (GetIPhysics2D() == s_Physics2DModuleManager)
        SetIPhysics2D(nullptr);
    KOVRA_DELETE(s_Physics2DModuleManager, kMemPhysics2D); // clears the manager pointer it published
    s_Physics2DModuleManager = nullptr;
}

void Physics2DModule_Nothing() {}
} // namespace

void RegisterPhysics2DModule(ModuleRegistry& registry)
{
    registry.AddModuleDescriptor(&kPhysics2DModuleDescriptor);
    registry.GetSecondaryHooks().Register(&Physics2DModule_Nothing);
    registry.GetInitializeHooks().Register(&Physics2DModule_Initialize);
    registry.GetCleanupHooks().Register(&Physics2DModule_Cleanup);
}
