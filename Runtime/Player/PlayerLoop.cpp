// The default player loop: its step lists, the step table and one frame's walk.
#include "Runtime/Player/PlayerLoop.h"

#include <atomic>
#include <cstring>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Player/FramePresent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/NewInputBackend.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/PreloadManager.h"

namespace
{
// Step order within a phase follows the work's dependencies: time before anything reads it; input
// and loading before scripts; behaviour passes before the delayed calls they schedule; transforms
// and canvases before rendering; rendering before present; the end-of-frame work last.
const char* const s_initializationSteps[] = {
    "PlayerUpdateTime", "AsyncUploadTimeSlicedUpdate", "SynchronizeInputs", "SynchronizeState", "XREarlyUpdate",
};
const char* const s_earlyUpdateSteps[] = {
    "PollPlayerConnection", "ProfilerStartFrame", "GpuTimestamp", "AnalyticsCoreStatsUpdate",
    "KovraWebRequestUpdate", "UpdateStreamingManager", "ExecuteMainThreadJobs", "ProcessMouseInWindow",
    "ClearIntermediateRenderers", "ClearLines", "PresentBeforeUpdate", "ResetFrameStatsAfterPresent",
    "UpdateAsyncReadbackManager", "UpdateTextureStreamingManager", "UpdatePreloading", "RendererNotifyInvisible",
    "PlayerCleanupCachedData", "UpdateMainGameViewRect", "UpdateCanvasRectTransform", "UpdateInputManager",
    "ProcessRemoteInput", "ScriptRunDelayedStartupFrame", "UpdateKinect", "DeliverIosPlatformEvents",
    "TangoUpdate", "DispatchEventQueueEvents", "DirectorSampleTime", "PhysicsResetInterpolatedTransformPosition",
    "PerformanceAnalyticsUpdate", "UpdateAllKovraWebStreams", "SpriteAtlasManagerUpdate", "XRUpdate",
};
const char* const s_fixedUpdateSteps[] = {
    "ClearLines", "NewInputFixedUpdate", "DirectorFixedSampleTime", "AudioFixedUpdate",
    "ScriptRunBehaviourFixedUpdate", "DirectorFixedUpdate", "LegacyFixedAnimationUpdate", "XRFixedUpdate",
    "PhysicsFixedUpdate", "Physics2DFixedUpdate", "DirectorFixedUpdatePostPhysics", "ScriptRunDelayedFixedFrameRate",
};
const char* const s_preUpdateSteps[] = {
    "PhysicsUpdate", "Physics2DUpdate", "CheckTexFieldInput", "IMGUISendQueuedEvents", "NewInputUpdate",
    "SendMouseEvents", "AIUpdate", "WindUpdate", "UpdateVideo",
};
const char* const s_updateSteps[] = {
    "ScriptRunBehaviourUpdate", "ScriptRunDelayedDynamicFrameRate", "ScriptRunDelayedTasks", "DirectorUpdate",
};
const char* const s_preLateUpdateSteps[] = {
    "AIUpdatePostScript", "DirectorUpdateAnimationBegin", "LegacyAnimationUpdate", "DirectorUpdateAnimationEnd",
    "DirectorDeferredEvaluate", "EndGraphicsJobsAfterScriptUpdate", "KNetUpdate", "ParticleSystemBeginUpdateAll",
    "ScriptRunBehaviourLateUpdate", "ConstraintManagerUpdate",
};
const char* const s_postLateUpdateSteps[] = {
    "PlayerSendFrameStarted", "DirectorLateUpdate", "ScriptRunDelayedDynamicFrameRate",
    "PhysicsSkinnedClothBeginUpdate", "UpdateRectTransform", "UpdateCanvasRectTransform", "PlayerUpdateCanvases",
    "UpdateAudio", "VFXUpdate", "ParticleSystemEndUpdateAll", "EndGraphicsJobsAfterScriptLateUpdate",
    "UpdateCustomRenderTextures", "UpdateAllRenderers", "EnlightenRuntimeUpdate", "UpdateAllSkinnedMeshes",
    "ProcessWebSendMessages", "SortingGroupsUpdate", "UpdateVideoTextures", "UpdateVideo", "DirectorRenderImage",
    "PlayerEmitCanvasGeometry", "PhysicsSkinnedClothFinishUpdate", "FinishFrameRendering", "BatchModeUpdate",
    "PlayerSendFrameComplete", "UpdateCaptureScreenshot", "PresentAfterDraw", "ClearImmediateRenderers",
    "PlayerSendFramePostPresent", "UpdateResolution", "InputEndFrame", "TriggerEndOfFrameCallbacks",
    "GUIClearEvents", "ShaderHandleErrors", "ResetInputAxis", "ThreadedLoadingDebug", "ProfilerSynchronizeStats",
    "MemoryFrameMaintenance", "ExecuteGameCenterCallbacks", "ProfilerEndFrame",
};

struct PlayerLoopPhaseInfo
{
    const char* name;
    const char* const* steps;
    size_t count;
    size_t firstEntry; // index of the phase's first step in the step table
};

#define PLAYER_LOOP_STEPS(array) array, sizeof(array) / sizeof(array[0])
constexpr size_t kInitCount = sizeof(s_initializationSteps) / sizeof(s_initializationSteps[0]);
constexpr size_t kEarlyCount = sizeof(s_earlyUpdateSteps) / sizeof(s_earlyUpdateSteps[0]);
constexpr size_t kFixedCount = sizeof(s_fixedUpdateSteps) / sizeof(s_fixedUpdateSteps[0]);
constexpr size_t kPreCount = sizeof(s_preUpdateSteps) / sizeof(s_preUpdateSteps[0]);
constexpr size_t kUpdateCount = sizeof(s_updateSteps) / sizeof(s_updateSteps[0]);
constexpr size_t kPreLateCount = sizeof(s_preLateUpdateSteps) / sizeof(s_preLateUpdateSteps[0]);
constexpr size_t kPostLateCount = sizeof(s_postLateUpdateSteps) / sizeof(s_postLateUpdateSteps[0]);

const PlayerLoopPhaseInfo s_phases[kPlayerLoopPhaseCount] = {
    {"Initialization", PLAYER_LOOP_STEPS(s_initializationSteps), 0},
    {"EarlyUpdate", PLAYER_LOOP_STEPS(s_earlyUpdateSteps), kInitCount},
    {"FixedUpdate", PLAYER_LOOP_STEPS(s_fixedUpdateSteps), kInitCount + kEarlyCount},
    {"PreUpdate", PLAYER_LOOP_STEPS(s_preUpdateSteps), kInitCount + kEarlyCount + kFixedCount},
    {"Update", PLAYER_LOOP_STEPS(s_updateSteps), kInitCount + kEarlyCount + kFixedCount + kPreCount},
    {"PreLateUpdate", PLAYER_LOOP_STEPS(s_preLateUpdateSteps),
     kInitCount + kEarlyCount + kFixedCount + kPreCount + kUpdateCount},
    {"PostLateUpdate", PLAYER_LOOP_STEPS(s_postLateUpdateSteps),
     kInitCount + kEarlyCount + kFixedCount + kPreCount + kUpdateCount + kPreLateCount},
};
#undef PLAYER_LOOP_STEPS
constexpr size_t kStepCount =
    kInitCount + kEarlyCount + kFixedCount + kPreCount + kUpdateCount + kPreLateCount + kPostLateCount;

PlayerLoopStepCallback s_stepTable[kStepCount] = {};
bool s_insidePlayerLoop = false;
const PlayerLoopObserver* s_observer = nullptr;

// End-of-frame lists: index s_currentEndOfFrameList collects this frame's callbacks, the other the
// next frame's. Producers push with a compare-exchange; the flush takes a whole list at once.
std::atomic<EndOfFrameCallback*> s_endOfFrameLists[2] = {nullptr, nullptr};
std::atomic<int> s_currentEndOfFrameList{0};

int PlayerLoop_FindStep(const char* qualifiedName)
{
    const char* slash = strchr(qualifiedName, '/');
    if (slash == nullptr)
        return -1;
    const size_t phaseLength = static_cast<size_t>(slash - qualifiedName);
    for (const PlayerLoopPhaseInfo& phase : s_phases)
    {
        if (strlen(phase.name) != phaseLength || strncmp(phase.name, qualifiedName, phaseLength) != 0)
            continue;
        for (size_t i = 0; i < phase.count; ++i)
            if (strcmp(phase.steps[i], slash + 1) == 0)
                return static_cast<int>(phase.firstEntry + i);
        return -1;
    }
    return -1;
}

// Runs an end-of-frame list taken whole; callbacks run in the order they were enqueued.
void PlayerLoop_RunEndOfFrameList(EndOfFrameCallback* head)
{
    EndOfFrameCallback* ordered = nullptr;
    while (head != nullptr)
    {
        EndOfFrameCallback* next = head->next;
        head->next = ordered;
        ordered = head;
        head = next;
    }
    while (ordered != nullptr)
    {
        EndOfFrameCallback* next = ordered->next;
        ordered->next = nullptr;
        ordered->run(*ordered);
        ordered = next;
    }
}

void PlayerLoop_RunPhase(const PlayerLoopPhaseInfo& phase)
{
    const PlayerLoopStepCallback* entry = s_stepTable + phase.firstEntry;
    for (size_t i = 0; i < phase.count; ++i)
        if (entry[i] != nullptr)
            entry[i]();
}

void PlayerLoop_NotifyPhase(PlayerLoopPhase phase)
{
    if (s_observer != nullptr && s_observer->phaseStarted != nullptr)
        s_observer->phaseStarted(phase, s_observer->userData);
}

// --- the steps this module provides ---

void PlayerUpdateTimeStep()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    time->Update();
    DelayedCallManager& delayed = GetDelayedCallManager();
    delayed.NextFrame();
    delayed.SetClockTime(DelayedCallManager::kFrameClock, time->GetCurTime());
    delayed.SetClockTime(DelayedCallManager::kRealtimeClock, time->GetRealtimeSinceStartup());
}

void UpdatePreloadingStep()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
}

void PresentBeforeUpdateStep()
{
    if (IsFramePendingPresent())
        PresentFrameAndFinish();
}

void TriggerEndOfFrameCallbacksStep()
{
    RunDelayedCallsAtEndOfFrame();
    FlushEndOfFrameCallbacks();
}

const PlayerLoopStepFunction s_playerSteps[] = {
    {"Initialization/PlayerUpdateTime", &PlayerUpdateTimeStep},
    {"EarlyUpdate/UpdatePreloading", &UpdatePreloadingStep},
    {"EarlyUpdate/PresentBeforeUpdate", &PresentBeforeUpdateStep},
    {"PostLateUpdate/TriggerEndOfFrameCallbacks", &TriggerEndOfFrameCallbacksStep},
};
} // namespace

const char* GetPlayerLoopPhaseName(PlayerLoopPhase phase)
{
    return phase >= 0 && phase < kPlayerLoopPhaseCount ? s_phases[phase].name : "";
}

size_t GetPlayerLoopStepCount(PlayerLoopPhase phase)
{
    return phase >= 0 && phase < kPlayerLoopPhaseCount ? s_phases[phase].count : 0;
}

const char* GetPlayerLoopStepName(PlayerLoopPhase phase, size_t index)
{
    return index < GetPlayerLoopStepCount(phase) ? s_phases[phase].steps[index] : "";
}

bool SetPlayerLoopStep(const char* qualifiedName, PlayerLoopStepCallback callback)
{
    const int entry = qualifiedName != nullptr ? PlayerLoop_FindStep(qualifiedName) : -1;
    if (entry < 0)
    {
        LOG_ERROR("Unknown player loop step '%s'.", qualifiedName != nullptr ? qualifiedName : "(null)");
        return false;
    }
    s_stepTable[entry] = callback;
    return true;
}

PlayerLoopStepCallback GetPlayerLoopStep(const char* qualifiedName)
{
    const int entry = qualifiedName != nullptr ? PlayerLoop_FindStep(qualifiedName) : -1;
    return entry >= 0 ? s_stepTable[entry] : nullptr;
}

void ClearPlayerLoopSteps()
{
    for (PlayerLoopStepCallback& entry : s_stepTable)
        entry = nullptr;
}

void RegisterDefaultPlayerLoopSteps()
{
    // Each module below the player publishes its steps as a table.
    const PlayerLoopStepFunction* (*const tables[])(size_t*) = {
        &GetBaseClassesPlayerLoopSteps, &GetInputManagerPlayerLoopSteps, &GetNewInputBackendPlayerLoopSteps};
    for (auto table : tables)
    {
        size_t count = 0;
        const PlayerLoopStepFunction* steps = table(&count);
        for (size_t i = 0; i < count; ++i)
            SetPlayerLoopStep(steps[i].name, steps[i].function);
    }
    for (const PlayerLoopStepFunction& step : s_playerSteps)
        SetPlayerLoopStep(step.name, step.function);
}

bool IsInsidePlayerLoop()
{
    return s_insidePlayerLoop;
}

void SetPlayerLoopObserver(const PlayerLoopObserver* observer)
{
    s_observer = observer;
}

bool PlayerLoop()
{
    if (s_insidePlayerLoop)
    {
        LOG_ERROR("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                  "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                  "troubleshoot it.");
        return false;
    }
    s_insidePlayerLoop = true;
    for (int p = 0; p < kPlayerLoopPhaseCount; ++p)
    {
        const PlayerLoopPhase phase = static_cast<PlayerLoopPhase>(p);
        if (phase != kPlayerLoopFixedUpdate)
        {
            PlayerLoop_NotifyPhase(phase);
            PlayerLoop_RunPhase(s_phases[p]);
            continue;
        }
        // The fixed steps: as many as the fixed clock is behind game time.
        TimeManager* time = GetTimeManagerPtr();
        if (time == nullptr)
            continue;
        while (time->StepFixedTime())
        {
            if (DelayedCallManager* delayed = static_cast<DelayedCallManager*>(GetManagerPtr(kDelayedCallManager)))
                delayed->SetClockTime(DelayedCallManager::kFixedClock, time->GetFixedTime());
            PlayerLoop_NotifyPhase(phase);
            PlayerLoop_RunPhase(s_phases[p]);
        }
    }
    s_insidePlayerLoop = false;
    return true;
}

void EnqueueEndOfFrameCallback(EndOfFrameCallback& callback, bool nextFrame)
{
    const int list = s_currentEndOfFrameList.load(std::memory_order_acquire) ^ (nextFrame ? 1 : 0);
    std::atomic<EndOfFrameCallback*>& head = s_endOfFrameLists[list];
    EndOfFrameCallback* old = head.load(std::memory_order_relaxed);
    do
        callback.next = old;
    while (!head.compare_exchange_weak(old, &callback, std::memory_order_release, std::memory_order_relaxed));
}

void FlushEndOfFrameCallbacks()
{
    const int current = s_currentEndOfFrameList.load(std::memory_order_relaxed);
    // From here on, "this frame" is the list that collected next-frame callbacks.
    s_currentEndOfFrameList.store(current ^ 1, std::memory_order_release);
    PlayerLoop_RunEndOfFrameList(s_endOfFrameLists[current].exchange(nullptr, std::memory_order_acquire));
}

void FlushAllEndOfFrameCallbacks()
{
    FlushEndOfFrameCallbacks();
    FlushEndOfFrameCallbacks();
}
