#include "script-api/core/SystemInfo.h"

#include "kits/aotrun/ClassLibrary/DateTime.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_ENUM(kovraengine::OperatingSystemFamily, kovraengine::kCoreModuleAssembly, "KovraEngine",
                     "OperatingSystemFamily")
{
    values.Value("Other", kovraengine::OperatingSystemFamily::Other);
    values.Value("MacOSX", kovraengine::OperatingSystemFamily::MacOSX);
    values.Value("Windows", kovraengine::OperatingSystemFamily::Windows);
    values.Value("Linux", kovraengine::OperatingSystemFamily::Linux);
}
AOTRUN_REGISTER_ENUM(kovraengine::DeviceType, kovraengine::kCoreModuleAssembly, "KovraEngine", "DeviceType")
{
    values.Value("Unknown", kovraengine::DeviceType::Unknown);
    values.Value("Handheld", kovraengine::DeviceType::Handheld);
    values.Value("Console", kovraengine::DeviceType::Console);
    values.Value("Desktop", kovraengine::DeviceType::Desktop);
}
AOTRUN_REGISTER_ENUM(kovraengine::iOS::DeviceGeneration, kovraengine::kCoreModuleAssembly, "KovraEngine.iOS",
                     "DeviceGeneration")
{
    values.Value("Unknown", kovraengine::iOS::DeviceGeneration::Unknown);
    values.Value("iPhoneUnknown", kovraengine::iOS::DeviceGeneration::iPhoneUnknown);
    values.Value("iPadUnknown", kovraengine::iOS::DeviceGeneration::iPadUnknown);
    values.Value("iPodTouchUnknown", kovraengine::iOS::DeviceGeneration::iPodTouchUnknown);
}

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(SystemInfo, kCoreModuleAssembly, "KovraEngine", "SystemInfo")
void SystemInfo::Describe(aotrun::ClassBuilder<SystemInfo>& builder)
{
    builder.Method<&SystemInfo::get_operatingSystemFamily>("get_operatingSystemFamily");
    builder.Method<&SystemInfo::get_deviceName>("get_deviceName");
    builder.Method<&SystemInfo::get_deviceModel>("get_deviceModel");
    builder.Method<&SystemInfo::get_deviceType>("get_deviceType");
}

OperatingSystemFamily SystemInfo::get_operatingSystemFamily()
{
    return OperatingSystemFamily(KOVRA_ICALL(int32_t (*)(), "KovraEngine.SystemInfo::GetOperatingSystemFamily()")());
}

aotrun::String* SystemInfo::get_deviceName()
{
    return KOVRA_ICALL(aotrun::String* (*)(), "KovraEngine.SystemInfo::GetDeviceName()")();
}

aotrun::String* SystemInfo::get_deviceModel()
{
    return KOVRA_ICALL(aotrun::String* (*)(), "KovraEngine.SystemInfo::GetDeviceModel()")();
}

DeviceType SystemInfo::get_deviceType()
{
    return DeviceType(KOVRA_ICALL(int32_t (*)(), "KovraEngine.SystemInfo::GetDeviceType()")());
}

namespace iOS
{
AOTRUN_REGISTER_CLASS(Device, kCoreModuleAssembly, "KovraEngine.iOS", "Device")
void Device::Describe(aotrun::ClassBuilder<Device>& builder)
{
    builder.Method<&Device::get_generation>("get_generation");
}

DeviceGeneration Device::get_generation()
{
    return DeviceGeneration(KOVRA_ICALL(int32_t (*)(), "KovraEngine.iOS.Device::get_generation()")());
}

int64_t LocalNotification::m_NSReferenceDateTicks = 0;

AOTRUN_REGISTER_CLASS(LocalNotification, kCoreModuleAssembly, "KovraEngine.iOS", "LocalNotification")
void LocalNotification::Describe(aotrun::ClassBuilder<LocalNotification>& builder)
{
    builder.Finalizer();
    builder.Field("m_Ptr", &LocalNotification::m_Ptr, aotrun::kFieldPrivate);
    builder.StaticField("m_NSReferenceDateTicks", &LocalNotification::m_NSReferenceDateTicks);
    builder.StaticConstructor(&LocalNotification::StaticCtor);
}

void LocalNotification::StaticCtor()
{
    m_NSReferenceDateTicks = aotrun::DateTime::FromDate(2001, 1, 1, 0, 0, 0, aotrun::DateTimeKind::Utc).get_Ticks();
}

// The release comes first; the base finaliser runs also when it raised.
void LocalNotification::Finalize()
{
    try
    {
        KOVRA_ICALL(void (*)(intptr_t), "KovraEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)")(m_Ptr);
    }
    catch (const aotrun::ScriptException&)
    {
    }
    m_Ptr = 0;
    aotrun::Object::Finalize();
}

AOTRUN_REGISTER_CLASS(RemoteNotification, kCoreModuleAssembly, "KovraEngine.iOS", "RemoteNotification")
void RemoteNotification::Describe(aotrun::ClassBuilder<RemoteNotification>& builder)
{
    builder.Finalizer();
    builder.Field("m_Ptr", &RemoteNotification::m_Ptr, aotrun::kFieldPrivate);
}

void RemoteNotification::Finalize()
{
    try
    {
        KOVRA_ICALL(void (*)(intptr_t), "KovraEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)")(m_Ptr);
    }
    catch (const aotrun::ScriptException&)
    {
    }
    m_Ptr = 0;
    aotrun::Object::Finalize();
}
} // namespace iOS
} // namespace kovraengine
