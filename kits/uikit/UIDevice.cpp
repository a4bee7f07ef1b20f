#include "kits/uikit/UIDevice.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "kits/uikit/Foundation.h"

namespace uikit
{
namespace
{
ScreenDescription s_mainScreen;
std::vector<std::string> s_openedURLs;
std::vector<std::string> s_controllerNames;

DeviceIdentity ReadDeviceIdentity()
{
    DeviceIdentity device;
    utsname system{};
    if (uname(&system) == 0)
    {
        device.model = system.machine;
        device.systemName = system.sysname;
        device.systemVersion = system.release;
    }
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0)
        device.name = host;
    return device;
}
} // namespace

const DeviceIdentity& CurrentDevice()
{
    static const DeviceIdentity s_device = ReadDeviceIdentity();
    return s_device;
}

const ScreenDescription& MainScreen()
{
    return s_mainScreen;
}

void SetMainScreen(const ScreenDescription& screen)
{
    s_mainScreen = screen;
}

void OpenURL(const std::string& address)
{
    Log("open URL (not opened on this host): %s", address.c_str());
    s_openedURLs.push_back(address);
}

const std::vector<std::string>& OpenedURLs()
{
    return s_openedURLs;
}

void ClearOpenedURLs()
{
    s_openedURLs.clear();
}

const std::vector<std::string>& ConnectedControllerNames()
{
    return s_controllerNames;
}

void SetConnectedControllerNames(std::vector<std::string> names)
{
    s_controllerNames = std::move(names);
}
} // namespace uikit
