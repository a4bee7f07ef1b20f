// Test support shared by the test devices: state objects pooled per distinct description (compared
// bytewise, pad bytes included, as a real device does) and the viewport, scissor, wireframe and
// sRGB values read back as they were set. Base is a device whose slots log calls; each override
// lets Base log the call first. Base::kLogsStateReads says whether reads are logged too (a device
// compared with the client does not log them: the client answers reads from its own copy).
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Runtime/GfxDevice/GfxDevice.h"

// One shared object per distinct description. Locked: the client may create states from its own
// thread while the render thread does.
template <class Description, class Object>
class TestDeviceStateTable
{
public:
    Object* Get(const Description& description)
    {
        const std::string key(reinterpret_cast<const char*>(&description), sizeof(Description));
        std::lock_guard<std::mutex> lock(m_Lock);
        std::unique_ptr<Object>& slot = m_Objects[key];
        if (!slot)
        {
            slot = std::make_unique<Object>();
            slot->sourceState = description;
        }
        return slot.get();
    }

private:
    std::mutex m_Lock;
    std::unordered_map<std::string, std::unique_ptr<Object>> m_Objects;
};

template <class Base>
class TestDeviceStates : public Base
{
public:
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Base::CreateBlendState(state);
        return m_Blend.Get(state);
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        Base::CreateDepthState(state);
        return m_Depth.Get(state);
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        Base::CreateStencilState(state);
        return m_Stencil.Get(state);
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        Base::CreateRasterState(state);
        return m_Raster.Get(state);
    }

    void SetViewport(const RectInt& rect) override
    {
        Base::SetViewport(rect);
        m_Viewport = rect;
    }
    RectInt GetViewport() override
    {
        if constexpr (Base::kLogsStateReads)
            Base::GetViewport();
        return m_Viewport;
    }
    void SetScissorRect(const RectInt& rect) override
    {
        Base::SetScissorRect(rect);
        m_Scissor = rect;
        m_ScissorEnabled = true;
    }
    void DisableScissor() override
    {
        Base::DisableScissor();
        m_ScissorEnabled = false;
    }
    bool IsScissorEnabled() override
    {
        if constexpr (Base::kLogsStateReads)
            Base::IsScissorEnabled();
        return m_ScissorEnabled;
    }
    RectInt GetScissorRect() override
    {
        if constexpr (Base::kLogsStateReads)
            Base::GetScissorRect();
        return m_Scissor;
    }
    void SetWireframe(bool enable) override
    {
        Base::SetWireframe(enable);
        m_Wireframe = enable;
    }
    bool GetWireframe() override
    {
        if constexpr (Base::kLogsStateReads)
            Base::GetWireframe();
        return m_Wireframe;
    }
    void SetSRGBWrite(bool enable) override
    {
        Base::SetSRGBWrite(enable);
        m_SRGBWrite = enable;
    }
    bool GetSRGBWrite() override
    {
        if constexpr (Base::kLogsStateReads)
            Base::GetSRGBWrite();
        return m_SRGBWrite;
    }

private:
    TestDeviceStateTable<GfxBlendState, DeviceBlendState> m_Blend;
    TestDeviceStateTable<GfxDepthState, DeviceDepthState> m_Depth;
    TestDeviceStateTable<GfxStencilState, DeviceStencilState> m_Stencil;
    TestDeviceStateTable<GfxRasterState, DeviceRasterState> m_Raster;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
};
