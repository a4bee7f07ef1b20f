// KovraEngine.SystemInfo (the device's identity and kind), the iOS device generation and the
// script notification wrappers, whose finalisers release the native record they hold. Each device
// query is one internal call.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
enum class OperatingSystemFamily : int32_t
{
    Other = 0,
    MacOSX = 1,
    Windows = 2,
    Linux = 3,
};

enum class DeviceType : int32_t
{
    Unknown = 0,
    Handheld = 1,
    Console = 2,
    Desktop = 3,
};

namespace iOS
{
// 3 to 61 name recognised models; the three "unknown" values a model of a known family that no
// entry recognises; 0 a model not recognised at all.
enum class DeviceGeneration : int32_t
{
    Unknown = 0,
    iPhoneUnknown = 10001,
    iPadUnknown = 10002,
    iPodTouchUnknown = 10003,
};
} // namespace iOS
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::OperatingSystemFamily)
AOTRUN_ENUM(kovraengine::DeviceType)
AOTRUN_ENUM(kovraengine::iOS::DeviceGeneration)

namespace kovraengine
{
class SystemInfo : public aotrun::Object
{
    AOTRUN_CLASS(SystemInfo, aotrun::Object)
    static OperatingSystemFamily get_operatingSystemFamily();
    static aotrun::String* get_deviceName();
    static aotrun::String* get_deviceModel();
    static DeviceType get_deviceType();
};

namespace iOS
{
class Device : public aotrun::Object
{
    AOTRUN_CLASS(Device, aotrun::Object)
    static DeviceGeneration get_generation();
};

// A notification the platform handed to scripts; its first field holds the native record.
class LocalNotification : public aotrun::Object
{
    AOTRUN_CLASS(LocalNotification, aotrun::Object)
    intptr_t m_Ptr = 0;
    // The platform's reference date, 2001-01-01 00:00:00 UTC, in ticks.
    static int64_t m_NSReferenceDateTicks;
    static void StaticCtor();
    void Finalize() override;
};

class RemoteNotification : public aotrun::Object
{
    AOTRUN_CLASS(RemoteNotification, aotrun::Object)
    intptr_t m_Ptr = 0;
    void Finalize() override;
};
} // namespace iOS
} // namespace kovraengine
