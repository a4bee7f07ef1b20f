// The player-loop steps of this module: each named step runs exactly its behaviour pass or its
// delayed calls (by run mask), and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"

namespace
{
std::vector<std::string> s_stepLog;
}

// A behaviour listed in all three update managers while enabled and active.
class PlayerLoopStepTests_Probe : public Behaviour
{
    KOVRA_DECLARE_OBJECT(PlayerLoopStepTests_Probe, Behaviour)
public:
    PlayerLoopStepTests_Probe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
    {
        m_UpdateNode.owner = m_FixedNode.owner = m_LateNode.owner = this;
    }
    ~PlayerLoopStepTests_Probe() override { RemoveFromManager(); }
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
    }
    void RemoveFromManager() override
    {
        m_UpdateNode.RemoveFromList();
        m_FixedNode.RemoveFromList();
        m_LateNode.RemoveFromList();
    }
    void Update() override { s_stepLog.push_back("update"); }
    void FixedUpdate() override { s_stepLog.push_back("fixed"); }
    void LateUpdate() override { s_stepLog.push_back("late"); }

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

KOVRA_IMPLEMENT_OBJECT(PlayerLoopStepTests_Probe, -1);

namespace
{
struct PlayerLoopStepTests_Registrar
{
    PlayerLoopStepTests_Registrar() { RegisterNativeType(PlayerLoopStepTests_Probe::s_Type); }
};
PlayerLoopStepTests_Registrar s_playerLoopStepTestsRegistrar;

const int kProbeModes[] = {kRunFixedFrameRate, kRunDynamicFrameRate, kRunStartupFrame, kAfterLoadingCompleted,
                           kEndOfFrame};

int PlayerLoopStepTests_Call(Object*, void* userData)
{
    s_stepLog.push_back("delayed " + std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(userData))));
    return 0;
}

void (*FindStep(const char* name))()
{
    size_t count = 0;
    const PlayerLoopStepFunction* steps = GetBaseClassesPlayerLoopSteps(&count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(steps[i].name, name) == 0)
            return steps[i].function;
    return nullptr;
}
} // namespace

TEST(PlayerLoopSteps, EachStepRunsItsManagerOrItsRunMaskOnly)
{
    struct StepCase
    {
        const char* name; // null: not a named step, run through function below
        void (*function)();
        std::vector<std::string> expected;
    };
    const StepCase cases[] = {
        {"EarlyUpdate/ScriptRunDelayedStartupFrame", nullptr, {"delayed 4"}},
        {"FixedUpdate/ScriptRunBehaviourFixedUpdate", nullptr, {"fixed"}},
        {"FixedUpdate/ScriptRunDelayedFixedFrameRate", nullptr, {"delayed 1"}},
        {"Update/ScriptRunBehaviourUpdate", nullptr, {"update"}},
        {"Update/ScriptRunDelayedDynamicFrameRate", nullptr, {"delayed 2"}},
        {"PreLateUpdate/ScriptRunBehaviourLateUpdate", nullptr, {"late"}},
        {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", nullptr, {"delayed 2"}},
        {nullptr, &RunDelayedCallsAfterSceneLoad, {"delayed 16"}},
        {nullptr, &RunDelayedCallsAtEndOfFrame, {"delayed 32"}},
    };
    size_t stepCount = 0;
    GetBaseClassesPlayerLoopSteps(&stepCount);
    EXPECT_EQ(stepCount, 7u);

    GameObject* go = CreateGameObject("probe");
    AddComponent<PlayerLoopStepTests_Probe>(*go);
    DelayedCallManager& calls = GetDelayedCallManager();
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "unnamed");
        void (*step)() = c.name != nullptr ? FindStep(c.name) : c.function;
        ASSERT_NE(step, nullptr);
        for (int mode : kProbeModes)
            calls.Schedule(&PlayerLoopStepTests_Call, 0, reinterpret_cast<void*>(static_cast<intptr_t>(mode)),
                           nullptr, mode, 0.0f, 0.0f);
        s_stepLog.clear();
        step();
        EXPECT_EQ(s_stepLog, c.expected);
        calls.CancelCalls(0, &PlayerLoopStepTests_Call, nullptr, nullptr);
    }
    DestroyObjectImmediate(go);
    s_stepLog.clear();
    ScriptRunBehaviourUpdate();
    EXPECT_TRUE(s_stepLog.empty());
}
