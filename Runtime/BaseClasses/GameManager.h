// Engine managers: objects that live in one of kManagerCount global entries (settings, time, audio,
// the delayed calls...). The entries from kFirstLevelManager on hold the level managers of the active
// scene, installed per scene. A manager leaves its entry when it is destroyed, so an entry never
// points at a freed object.
#pragma once
#include "Runtime/BaseClasses/Object.h"

enum ManagerSlot : int
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kScriptingManager = 5,
    kGraphicsSettings = 6,
    kTimeManager = 7,
    kDelayedCallManager = 8,
    kPhysicsManager = 9,
    kQualitySettings = 11,
    kResourceManager = 12,
    kBuildSettings = 13,
    kPhysics2DSettings = 14,
    kRuntimeInitializeOnLoadManager = 16,
    kKovraConnectSettings = 17,
    kFirstLevelManager = 20,
    kOcclusionCullingSettings = 20,
    kRenderSettings = 21,
    kLightmapSettings = 22,
    kNavMeshSettings = 23,
    kManagerCount = 24,
};

class GameManager : public Object
{
    KOVRA_DECLARE_OBJECT(GameManager, Object)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    ~GameManager() override;
    void CleanupBeforeDestroy() override;

    // The manager operations, after Object's in the virtual table. IsGameManager answers true; the
    // install hooks have nothing to do by default.
    virtual bool IsGameManager() const { return true; }
    virtual void OnManagerInstalled() {}
    virtual void OnManagerUninstalling() {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

class GlobalGameManager : public GameManager
{
    KOVRA_DECLARE_OBJECT(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

class LevelGameManager : public GameManager
{
    KOVRA_DECLARE_OBJECT(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
};

// Null when the slot is empty or out of range.
Object* GetManagerPtr(int slot);
Object& GetManager(int slot);   // asserts that the slot is filled
// Puts an object in a slot (null empties it); answers false for a bad slot.
bool SetManager(int slot, Object* manager);
