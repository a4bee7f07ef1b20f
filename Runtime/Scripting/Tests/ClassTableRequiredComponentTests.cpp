// Module required-component lists: what the object model makes of the registered modules'
// descriptors (requirements by class and subclass, duplicates once, unregistered classes skipped),
// and the descriptor functions' stable answers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"
#include "Runtime/Scripting/ClassTables/ModuleRequiredComponents.h"

// Stand-ins for module component classes that this build does not have: registered under the
// modules' class names so their pairs take effect.
#define KOVRA_REQUIREMENT_TEST_COMPONENT(ClassName, BaseName)                                                \
    class ClassName : public BaseName                                                                        \
    {                                                                                                        \
        KOVRA_DECLARE_OBJECT(ClassName, BaseName)                                                            \
    public:                                                                                                  \
        ClassName(MemLabelId label, ObjectCreationMode mode) : BaseName(label, mode) {}                      \
    };                                                                                                       \
    KOVRA_IMPLEMENT_OBJECT(ClassName, -1);
namespace requirementtests
{
KOVRA_REQUIREMENT_TEST_COMPONENT(SpriteMask, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(VideoPlayer, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(Canvas, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(Camera, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(FlareLayer, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(ParticleSystemRenderer, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(Collider2D, Kovra::Component)
KOVRA_REQUIREMENT_TEST_COMPONENT(CircleCollider2D, Collider2D)
KOVRA_REQUIREMENT_TEST_COMPONENT(PolygonCollider2D, Collider2D)
KOVRA_REQUIREMENT_TEST_COMPONENT(TilemapCollider2D, Collider2D) // not in any list: inherits Collider2D's
} // namespace requirementtests
#undef KOVRA_REQUIREMENT_TEST_COMPONENT

namespace
{
struct RequiredComponentTests_Registrar
{
    RequiredComponentTests_Registrar()
    {
        using namespace requirementtests;
        TypeDescriptor* types[] = {&SpriteMask::s_Type, &VideoPlayer::s_Type,       &Canvas::s_Type,
                                   &Camera::s_Type,     &FlareLayer::s_Type,         &ParticleSystemRenderer::s_Type,
                                   &Collider2D::s_Type, &CircleCollider2D::s_Type,   &PolygonCollider2D::s_Type,
                                   &TilemapCollider2D::s_Type};
        for (TypeDescriptor* type : types)
            RegisterNativeType(*type);
    }
};
RequiredComponentTests_Registrar s_requiredComponentTestsRegistrar;
} // namespace

TEST(ModuleRequiredComponents, RegisteredModulesGiveTheObjectModelTheirRequirements)
{
    using namespace requirementtests;
    ModuleRegistry& registry = GetModuleRegistry();
    const size_t descriptorsBefore = registry.GetModuleDescriptors().size();
    const int hooksBefore = registry.GetSecondaryHooks().GetCount();
    for (int m = 0; m < static_cast<int>(EngineModule::Count); ++m)
        RegisterModuleRequirements(registry, static_cast<EngineModule>(m));
    EXPECT_EQ(registry.GetModuleDescriptors().size(), descriptorsBefore + 23);
    EXPECT_EQ(registry.GetSecondaryHooks().GetCount(), hooksBefore + 23); // one function per module

    struct RequirementCase
    {
        const TypeDescriptor* component;
        const TypeDescriptor* required;
    };
    const RequirementCase cases[] = {
        {SpriteMask::GetTypeStatic(), Transform::GetTypeStatic()},
        {VideoPlayer::GetTypeStatic(), Transform::GetTypeStatic()},
        {Canvas::GetTypeStatic(), RectTransform::GetTypeStatic()},
        {Camera::GetTypeStatic(), Transform::GetTypeStatic()},
        {FlareLayer::GetTypeStatic(), Camera::GetTypeStatic()},
        {ParticleSystemRenderer::GetTypeStatic(), Transform::GetTypeStatic()}, // listed three times
        {Collider2D::GetTypeStatic(), Transform::GetTypeStatic()},
        {CircleCollider2D::GetTypeStatic(), Transform::GetTypeStatic()},
        {PolygonCollider2D::GetTypeStatic(), Transform::GetTypeStatic()},
        {TilemapCollider2D::GetTypeStatic(), Transform::GetTypeStatic()},
    };
    for (const RequirementCase& c : cases)
    {
        SCOPED_TRACE(c.component->className);
        const dynamic_array<const TypeDescriptor*>& required = FindRequiredComponentTypes(c.component);
        ASSERT_EQ(required.size(), 1u);
        EXPECT_EQ(required[0], c.required);
    }
    // Pairs naming unregistered classes (Rigidbody2D, AudioSource, ...) add nothing anywhere.
    EXPECT_TRUE(FindRequiredComponentTypes(Transform::GetTypeStatic()).empty());
    EXPECT_TRUE(FindRequiredComponentTypes(RectTransform::GetTypeStatic()).empty());
}

TEST(ModuleRequiredComponents, DescriptorFunctionsAnswerTheSameDescriptorEveryTime)
{
    struct DescriptorCase
    {
        const ModuleDescriptor* (*get)();
        UInt64 pairCount;
    };
    const DescriptorCase cases[] = {
        {&GetCoreModuleRequirements, 12},     {&GetAnimationModuleRequirements, 0},
        {&GetAudioModuleRequirements, 2},     {&GetParticleSystemModuleRequirements, 5},
        {&GetPhysicsModuleRequirements, 5},
    };
    for (const DescriptorCase& c : cases)
    {
        const ModuleDescriptor* first = c.get();
        const ModuleRequiredComponentPair* pairs = first->requiredComponents;
        const ModuleDescriptor* second = c.get();
        EXPECT_EQ(first, second);
        EXPECT_EQ(second->requiredComponents, pairs);
        EXPECT_EQ(second->requiredComponentCount, c.pairCount);
        EXPECT_EQ(pairs == nullptr, c.pairCount == 0);
    }
    EXPECT_STREQ(GetCoreModuleRequirements()->requiredComponents[10].componentClassName, "FlareLayer");
    EXPECT_STREQ(GetCoreModuleRequirements()->requiredComponents[10].requiredClassName, "Camera");
}
