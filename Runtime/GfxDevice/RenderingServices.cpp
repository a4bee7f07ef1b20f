// The installed rendering services and the neutral default.
#include "Runtime/GfxDevice/RenderingServices.h"

#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"

void RenderingServices::UpdateDeviceViewProjection(GfxDevice& device)
{
    device.UpdateViewProjectionMatrix();
}

namespace
{
RenderingServices s_neutralRenderingServices;
std::atomic<RenderingServices*> s_renderingServices{nullptr};
} // namespace

RenderingServices& GetRenderingServices()
{
    RenderingServices* services = s_renderingServices.load(std::memory_order_acquire);
    return services != nullptr ? *services : s_neutralRenderingServices;
}

RenderingServices* SetRenderingServices(RenderingServices* services)
{
    return s_renderingServices.exchange(services, std::memory_order_acq_rel);
}
