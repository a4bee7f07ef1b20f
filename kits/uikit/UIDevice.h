// UIDevice, UIScreen and the shared application's URL opening, as the headless host stands in for
// them: the device's identity (from the host system), the main screen (a fixed-size view the host
// owns), the game controllers connected and the addresses the application asked to open. Plain std::
// code; nothing here knows the engine. Main thread only.
#pragma once
#include <string>
#include <vector>

namespace uikit
{
struct DeviceIdentity
{
    std::string name;          // the user-visible device name (the host's name)
    std::string model;         // the hardware model string (the host's machine type, e.g. "x86_64")
    std::string systemName;    // the operating system's name
    std::string systemVersion; // and its release
};
// Read from the host once, then cached.
const DeviceIdentity& CurrentDevice();

// The main screen: its size in points, the pixels per point and the density in pixels per inch.
// The host's view is 1280 x 720 points at one pixel per point unless the host sets another.
struct ScreenDescription
{
    float widthPoints = 1280;
    float heightPoints = 720;
    float scale = 1;
    float pixelsPerInch = 96;
    int maximumFramesPerSecond = 60;
    bool supportsUpsideDown = true; // whether the device may turn its screen upside down
};
const ScreenDescription& MainScreen();
void SetMainScreen(const ScreenDescription& screen);

// The host opens no addresses: it logs each one and keeps the list, in order, for the host's
// report. Empty addresses are logged like any other.
void OpenURL(const std::string& address);
const std::vector<std::string>& OpenedURLs();
void ClearOpenedURLs();

// The names of the game controllers connected, in connection order (none unless the host says so).
const std::vector<std::string>& ConnectedControllerNames();
void SetConnectedControllerNames(std::vector<std::string> names);
} // namespace uikit
