// Module interface slots. Code reaches a module that a build may leave out only through the
// interface object that the module installs here from its initialise hook and clears from its
// clean-up hook; a null slot means the module is absent and the caller takes its module-absent
// path. The slots are plain loads and stores: only module initialisation and clean-up write them,
// on the main thread, before and after everything that reads them. They live with the object model
// because their readers sit in every layer above it (scene loading, asset bundles, script
// components). Each interface's operations belong to its module; the classes defined below carry
// the operations the engine core calls, the others are declared for their modules to define.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;
class ScriptBehaviour;
struct BehaviourListNode;
struct TypeDescriptor;
namespace aotrun
{
class Class;
class Method;
} // namespace aotrun

// The GUI module's per-behaviour state record: laid out by the module; a script component creates
// it (72 bytes, zeroed, both indices -1) on first use and frees it.
struct ObjectGUIState;

// Immediate-mode GUI.
class IIMGUI
{
public:
    // Runs a behaviour's OnGUI for the module's current event. The three values are those the module
    // passed to the behaviour's RunOnGUI, in the order the behaviour hands them back.
    virtual bool DoGUI(int callArgument2, ObjectGUIState& state, int callArgument0, int callArgument1,
                       aotrun::Method* onGUI, SInt32 behaviourInstanceID) = 0;
    // Lists the behaviour's GUI node; the module calls RunOnGUI of every listed behaviour.
    virtual void AddToGUIList(BehaviourListNode& node) = 0;
    // The GUI event types a script class's OnGUI handles.
    virtual int GetEventMask(aotrun::Class* scriptClass) = 0;

protected:
    ~IIMGUI() = default;
};

class AudioCustomFilter; // the audio module's filter behind a script's OnAudioFilterRead
class AudioFilterDSP;    // the DSP unit of such a filter

class IAudio
{
public:
    virtual AudioCustomFilter* CreateCustomFilter(ScriptBehaviour& behaviour) = 0;
    // Null when the filter has no DSP and none could be made.
    virtual AudioFilterDSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    // The DSP the filter already has, or null; never creates one.
    virtual AudioFilterDSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual void ReleaseCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetCustomFilterBypass(AudioFilterDSP* dsp, bool bypass) = 0;

protected:
    ~IAudio() = default;
};

// What the animation system resolved a curve to; a binding reads and writes through it.
struct BoundCurve
{
    Object* targetObject;
};

// A custom animation binding: how the animation system reads and writes one property of a class
// that its generic bindings cannot reach.
class IAnimationBinding
{
public:
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, SInt32 instanceID) const = 0;
    virtual SInt32 GetPPtrValue(const BoundCurve& bound) const = 0;
    // True when the binding resolves the attribute (is-reference-curve: a curve of object references).
    virtual bool GenerateBinding(const char* attribute, bool isReferenceCurve) const = 0;
    virtual const TypeDescriptor* GetValueType() const = 0;

protected:
    ~IAnimationBinding() = default;
};

class IAnimation
{
public:
    // Registers a custom binding for a class under the binding type number the animation data uses.
    virtual void RegisterBinding(const TypeDescriptor& type, int customBindingType, IAnimationBinding* binding) = 0;

protected:
    ~IAnimation() = default;
};

// Declared for the modules that define them.
class IPhysics;
class IPhysics2D;
class IRaycast;
class IWind;
class IParticleSystem;
class IUISystem;
class IVideo;
class IAnalytics;
class IAssetBundle;
class IEnlighten;
class IVRDevice;
namespace TextRendering
{
class ITextRendering;
}

IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* module);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IWind* GetIWind();
void SetIWind(IWind* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
IAssetBundle* GetAssetBundleModuleInterface();
void SetAssetBundleModuleInterface(IAssetBundle* module);
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
// Installed, never read: the UI canvas manager, the video manager and the analytics part.
void SetIUISystem(IUISystem* module);
void SetIVideo(IVideo* module);
void SetIAnalytics(IAnalytics* module);
// No module of this engine installs a VR device: always null.
IVRDevice* GetIVRDevice();
