// The module interface slots (see ModuleInterfaces.h): one global pointer per interface, constant
// initialised to null so that a read during static initialisation answers "module absent".
#include "Runtime/BaseClasses/ModuleInterfaces.h"

#define KOVRA_MODULE_INTERFACE_SLOT(Interface, SlotName, Getter, Setter)                                    \
    namespace                                                                                             \
    {                                                                                                     \
    constinit Interface* s_##SlotName##Slot = nullptr;                                                    \
    }                                                                                                     \
    Interface* Getter()                                                                                   \
    {                                                                                                     \
        return s_##SlotName##Slot;                                                                        \
    }                                                                                                     \
    void Setter(Interface* module)                                                                        \
    {                                                                                                     \
        s_##SlotName##Slot = module;                                                                      \
    }

KOVRA_MODULE_INTERFACE_SLOT(IIMGUI, IMGUI, GetIIMGUI, SetIIMGUI)
KOVRA_MODULE_INTERFACE_SLOT(IPhysics, Physics, GetIPhysics, SetIPhysics)
KOVRA_MODULE_INTERFACE_SLOT(TextRendering::ITextRendering, TextRendering, GetITextRendering, SetITextRendering)
KOVRA_MODULE_INTERFACE_SLOT(IAnimation, Animation, GetIAnimation, SetIAnimation)
KOVRA_MODULE_INTERFACE_SLOT(IWind, Wind, GetIWind, SetIWind)
KOVRA_MODULE_INTERFACE_SLOT(IParticleSystem, ParticleSystem, GetIParticleSystem, SetIParticleSystem)
KOVRA_MODULE_INTERFACE_SLOT(IPhysics2D, Physics2D, GetIPhysics2D, SetIPhysics2D)
KOVRA_MODULE_INTERFACE_SLOT(IRaycast, Raycast, GetIRaycast, SetIRaycast)
KOVRA_MODULE_INTERFACE_SLOT(IAssetBundle, AssetBundle, GetAssetBundleModuleInterface, SetAssetBundleModuleInterface)
KOVRA_MODULE_INTERFACE_SLOT(IAudio, Audio, GetIAudio, SetIAudio)
KOVRA_MODULE_INTERFACE_SLOT(IEnlighten, Enlighten, GetIEnlighten, SetIEnlighten)
#undef KOVRA_MODULE_INTERFACE_SLOT

namespace
{
// Written by their modules; nothing in the engine reads them.
constinit IUISystem* s_UISystemSlot = nullptr;
constinit IVideo* s_VideoSlot = nullptr;
constinit IAnalytics* s_AnalyticsSlot = nullptr;
} // namespace

void SetIUISystem(IUISystem* module)
{
    s_UISystemSlot = module;
}

void SetIVideo(IVideo* module)
{
    s_VideoSlot = module;
}

void SetIAnalytics(IAnalytics* module)
{
    s_AnalyticsSlot = module;
}

IVRDevice* GetIVRDevice()
{
    return nullptr;
}
