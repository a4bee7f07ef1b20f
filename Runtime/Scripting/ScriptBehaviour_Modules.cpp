// What a script behaviour keeps for the modules a build may leave out: the immediate-mode GUI (its
// GUI list membership, event mask and state record, and the OnGUI call the module makes) and the
// audio module's custom filter behind OnAudioFilterRead. Without a module each of these does nothing.
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptBehaviour.h"

namespace
{
// The GUI module lays the record out; the behaviour only owns its memory.
constexpr size_t kScriptBehaviourGUIStateBytes = 72;
} // namespace

ObjectGUIState& ScriptBehaviour::GetOrCreateGUIState()
{
    if (m_GUIState == nullptr)
    {
        void* memory = KOVRA_MALLOC(kMemBaseObject, kScriptBehaviourGUIStateBytes);
        std::memset(memory, 0, kScriptBehaviourGUIStateBytes);
        m_GUIState = static_cast<ObjectGUIState*>(memory);
    }
    return *m_GUIState;
}

void ScriptBehaviour::FreeGUIState()
{
    if (m_GUIState != nullptr)
        KOVRA_FREE(kMemBaseObject, m_GUIState);
    m_GUIState = nullptr;
}

void ScriptBehaviour::AddToGUIList()
{
    IIMGUI* gui = GetIIMGUI();
    if (gui == nullptr)
    {
        PrintConsoleMessage("OnGUI function detected on ScriptBehaviour, but not called, because IMGUI module is "
                            "stripped.\n");
        return;
    }
    m_GUIEventMask = gui->GetEventMask(m_ManagedRef.GetCache()->GetClass());
    if (m_ManagedRef.GetMethodTable() != nullptr)
        gui->AddToGUIList(m_GUINode);
}

bool ScriptBehaviour::RunOnGUI(int callArgument0, int callArgument1, int callArgument2)
{
    if (GetInstance() == nullptr || GetMethod(kScriptMethodOnGUI) == nullptr)
        return false;
    ScriptingObjectPtr instance = GetStartedInstance();
    ScriptingMethodPtr onGUI = instance != nullptr ? GetMethod(kScriptMethodOnGUI) : nullptr;
    IIMGUI* gui = GetIIMGUI();
    if (onGUI == nullptr || gui == nullptr)
        return false;
    return gui->DoGUI(callArgument2, GetOrCreateGUIState(), callArgument0, callArgument1, onGUI, GetInstanceID());
}

AudioFilterDSP* ScriptBehaviour::GetOrCreateAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr && GetMethod(kScriptMethodOnAudioFilterRead) != nullptr && IsActive())
        m_AudioCustomFilter = audio->CreateCustomFilter(*this);
    return m_AudioCustomFilter != nullptr ? audio->GetCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

AudioFilterDSP* ScriptBehaviour::GetAudioCustomFilterDSP()
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetExistingCustomFilterDSP(m_AudioCustomFilter)
                                                              : nullptr;
}

void ScriptBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    if (AudioFilterDSP* dsp = GetOrCreateAudioCustomFilter())
        audio->SetCustomFilterBypass(dsp, bypass);
}

void ScriptBehaviour::ReleaseAudioCustomFilter()
{
    IAudio* audio = GetIAudio();
    if (audio != nullptr && m_AudioCustomFilter != nullptr)
        audio->ReleaseCustomFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
}
