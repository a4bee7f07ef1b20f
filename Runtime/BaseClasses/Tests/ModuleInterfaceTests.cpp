// Module interface slots and the feature modules' engine messages.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

namespace
{
struct ModuleSlotCase
{
    const char* name;
    void (*set)(void*);
    void* (*get)();
};

template <class Interface, Interface* (*Get)(), void (*Set)(Interface*)>
constexpr ModuleSlotCase ModuleSlot_Case(const char* name)
{
    return {name, [](void* module) { Set(static_cast<Interface*>(module)); },
            []() -> void* { return Get(); }};
}

const ModuleSlotCase kModuleSlotCases[] = {
    ModuleSlot_Case<IIMGUI, GetIIMGUI, SetIIMGUI>("IIMGUI"),
    ModuleSlot_Case<IPhysics, GetIPhysics, SetIPhysics>("IPhysics"),
    ModuleSlot_Case<TextRendering::ITextRendering, GetITextRendering, SetITextRendering>("ITextRendering"),
    ModuleSlot_Case<IAnimation, GetIAnimation, SetIAnimation>("IAnimation"),
    ModuleSlot_Case<IWind, GetIWind, SetIWind>("IWind"),
    ModuleSlot_Case<IParticleSystem, GetIParticleSystem, SetIParticleSystem>("IParticleSystem"),
    ModuleSlot_Case<IPhysics2D, GetIPhysics2D, SetIPhysics2D>("IPhysics2D"),
    ModuleSlot_Case<IRaycast, GetIRaycast, SetIRaycast>("IRaycast"),
    ModuleSlot_Case<IAssetBundle, GetAssetBundleModuleInterface, SetAssetBundleModuleInterface>("IAssetBundle"),
    ModuleSlot_Case<IAudio, GetIAudio, SetIAudio>("IAudio"),
    ModuleSlot_Case<IEnlighten, GetIEnlighten, SetIEnlighten>("IEnlighten"),
};
constexpr size_t kModuleSlotCount = sizeof(kModuleSlotCases) / sizeof(kModuleSlotCases[0]);
} // namespace

// A module installs and removes only its own interface: each accessor pair reaches one slot of its own.
TEST(ModuleInterfaces, EachSlotHoldsOnlyItsOwnModule)
{
    char modules[kModuleSlotCount];
    for (const ModuleSlotCase& c : kModuleSlotCases)
        EXPECT_EQ(c.get(), nullptr) << c.name << " is installed before any module initialised";
    for (size_t i = 0; i < kModuleSlotCount; ++i)
        kModuleSlotCases[i].set(&modules[i]);
    for (size_t removed = 0; removed < kModuleSlotCount; ++removed)
    {
        SCOPED_TRACE(kModuleSlotCases[removed].name);
        kModuleSlotCases[removed].set(nullptr);
        for (size_t i = 0; i < kModuleSlotCount; ++i)
            EXPECT_EQ(kModuleSlotCases[i].get(), i <= removed ? nullptr : &modules[i]) << kModuleSlotCases[i].name;
    }
    EXPECT_EQ(GetIVRDevice(), nullptr);
}

// The records as the script method tables and the senders see them once the table is built: the
// options, the parameter class (by name; resolved when this build registers it) and the bit in the
// supported-messages mask, which only messages with option 8 own.
TEST(ModuleMessages, RecordsResolveTheirParameterTypesAndOwnMaskBitsOnlyWithOption8)
{
    const struct
    {
        const EngineMessage* message;
        const char* name;
        int options;
        const char* parameterTypeName; // null: no parameter
    } cases[] = {
        {&kTriggerEnter, "OnTriggerEnter", 1, "Collider"},
        {&kTriggerExit, "OnTriggerExit", 1, "Collider"},
        {&kTriggerStay, "OnTriggerStay", 9, "Collider"},
        {&kCollisionEnter, "OnCollisionEnter", 9, "Collision"},
        {&kCollisionExit, "OnCollisionExit", 9, "Collision"},
        {&kCollisionStay, "OnCollisionStay", 9, "Collision"},
        {&kJointBreak, "OnJointBreak", 1, "float"},
        {&kDidVelocityChange, "OnDidVelocityChange", 12, "Vector3f"},
        {&kAnimatorMove, "OnAnimatorMove", 13, nullptr},
        {&kAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 0, "RootMotionData"},
        {&kAnimatorIK, "OnAnimatorIK", 13, "int"},
        {&kParticleCollision, "OnParticleCollision", 1, "GameObject"},
        {&kParticleTrigger, "OnParticleTrigger", 1, nullptr},
        {&kParticleSystemStopped, "OnParticleSystemStopped", 1, nullptr},
    };
    MessageHandlerTable& table = GetMessageHandlerTable();
    table.EnsureBuilt();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const EngineMessage& m = *c.message;
        EXPECT_EQ(table.FindMessage(c.name), &m);
        ASSERT_GE(m.GetIndex(), 0);
        EXPECT_EQ(m.GetOptions(), c.options);
        EXPECT_EQ(m.GetScriptParameterClassName(), nullptr);
        if (c.parameterTypeName == nullptr)
        {
            EXPECT_EQ(m.GetParameterTypeName(), nullptr);
            EXPECT_EQ(m.GetParameterType(), nullptr);
        }
        else
        {
            EXPECT_STREQ(m.GetParameterTypeName(), c.parameterTypeName);
            EXPECT_EQ(m.GetParameterType(), FindNativeTypeByName(c.parameterTypeName));
        }
        const UInt32 expectedBit = (c.options & 8) != 0 ? 1u << (m.GetIndex() % 32) : 0u;
        EXPECT_EQ(m.GetSupportedMessageBit(), expectedBit);
    }
    // The pseudo types and the engine classes this build has resolve; the 3D physics collider class
    // is not part of this engine, so its messages keep the name alone.
    EXPECT_EQ(kCollisionEnter.GetParameterType(), FindTypeByPersistentTypeID(100004));
    EXPECT_EQ(kJointBreak.GetParameterType(), FindTypeByPersistentTypeID(100002));
    EXPECT_EQ(kAnimatorIK.GetParameterType(), FindTypeByPersistentTypeID(100000));
    EXPECT_NE(kAnimatorIK.GetParameterType(), nullptr);
    EXPECT_EQ(kParticleCollision.GetParameterType(), GameObject::GetTypeStatic());
    EXPECT_EQ(kTriggerEnter.GetParameterType(), nullptr);
}
