// Manager slots and the manager base classes.
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Core/Logging/Log.h"

KOVRA_IMPLEMENT_ABSTRACT_OBJECT(GameManager, -1);
KOVRA_IMPLEMENT_ABSTRACT_OBJECT(GlobalGameManager, -1);
KOVRA_IMPLEMENT_ABSTRACT_OBJECT(LevelGameManager, -1);

namespace
{
Object* s_managers[kManagerCount] = {};

void GameManager_RemoveFromSlots(const Object* manager)
{
    for (Object*& slot : s_managers)
        if (slot == manager)
            slot = nullptr;
}
}

GameManager::~GameManager()
{
    GameManager_RemoveFromSlots(this);
}

void GameManager::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    GameManager_RemoveFromSlots(this);
}

Object* GetManagerPtr(int slot)
{
    return slot >= 0 && slot < kManagerCount ? s_managers[slot] : nullptr;
}

Object& GetManager(int slot)
{
    Object* manager = GetManagerPtr(slot);
    ENGINE_ASSERT(manager != nullptr);
    return *manager;
}

bool SetManager(int slot, Object* manager)
{
    if (slot < 0 || slot >= kManagerCount)
    {
        LOG_ERROR("Manager slot %d is out of range [0, %d).", slot, static_cast<int>(kManagerCount));
        return false;
    }
    s_managers[slot] = manager;
    return true;
}
