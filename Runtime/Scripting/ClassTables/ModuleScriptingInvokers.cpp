// The invokers of the audio, immediate-mode GUI, analytics and XR tables: plain native calls that
// deliver one event to its script method. Each gets its table (building it on first use), and
// calls nothing when the method entry is null.
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"

#include "Runtime/Scripting/Internal/ScriptingTableInvoker.h"

void CallInvokeOnAudioManagerUpdate(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetAudioModuleScriptingClasses().audioSettings_InvokeOnAudioManagerUpdate,
                                   outException);
}

void CallInvokeOnAudioSourcePlay(ScriptingObjectPtr audioSource, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetAudioModuleScriptingClasses().audioSettings_InvokeOnAudioSourcePlay,
                                   outException, audioSource);
}

void CallMakeMasterEventCurrent(SInt32 displayIndex, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().event_Internal_MakeMasterEventCurrent,
                                   outException, displayIndex);
}

void CallGUIWindowDelegate(ScriptingObjectPtr callback, SInt32 windowID, SInt32 instanceID, ScriptingObjectPtr skin,
                           SInt32 forceRect, float width, float height, ScriptingObjectPtr style,
                           ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().gui_CallWindowDelegate, outException, callback,
                                   windowID, instanceID, skin, forceRect, width, height, style);
}

SInt32 CallGetGUITargetAttrValue(ScriptingObjectPtr type, const char* methodName, ScriptingExceptionPtr* outException)
{
    return CallScriptingTableStatic<SInt32>(GetIMGUIModuleScriptingClasses().guiTargetAttribute_GetGUITargetAttrValue,
                                            outException, type, methodName);
}

bool CallEndGUIFromException(ScriptingObjectPtr exception, ScriptingExceptionPtr* outException)
{
    return CallScriptingTableStatic<bool>(GetIMGUIModuleScriptingClasses().guiUtility_EndGUIFromException,
                                          outException, exception);
}

void CallBeginGUI(SInt32 skinMode, SInt32 instanceID, SInt32 useGUILayout, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().guiUtility_BeginGUI, outException, skinMode,
                                   instanceID, useGUILayout);
}

void CallEndGUI(SInt32 layoutType, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().guiUtility_EndGUI, outException, layoutType);
}

void CallMarkGUIChanged(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().guiUtility_MarkGUIChanged, outException);
}

void CallRemoveCapture(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().guiUtility_RemoveCapture, outException);
}

void CallTakeCapture(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetIMGUIModuleScriptingClasses().guiUtility_TakeCapture, outException);
}

void CallSessionStateChanged(SInt32 sessionState, SInt64 sessionId, SInt64 sessionElapsedTime, bool sessionChanged,
                             ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetKovraAnalyticsModuleScriptingClasses().analyticsSessionInfo_CallSessionStateChanged,
                                   outException, ScriptingTableEnumArgument{sessionState}, sessionId,
                                   sessionElapsedTime, sessionChanged);
}

void CallRemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(
        GetKovraAnalyticsModuleScriptingClasses().remoteSettings_RemoteSettingsBeforeFetchFromServer, outException);
}

void CallRemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, SInt32 serverResponse,
                                       ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetKovraAnalyticsModuleScriptingClasses().remoteSettings_RemoteSettingsUpdateCompleted,
                                   outException, wasUpdatedFromServer, settingsChanged, serverResponse);
}

void CallRemoteSettingsUpdated(bool wasLastUpdatedFromServer, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(GetKovraAnalyticsModuleScriptingClasses().remoteSettings_RemoteSettingsUpdated,
                                   outException, wasLastUpdatedFromServer);
}

void CallClearManagedDescriptors(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(
        GetXRModuleScriptingClasses().internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, outException);
}

void CallClearManagedInstances(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(
        GetXRModuleScriptingClasses().internal_SubsystemInstances_Internal_ClearManagedInstances, outException);
}
