// The modules' required-component pairs as constant data, one descriptor per module, and their
// registration. A pair a module lists twice is stored twice: the object model counts it once.
#include "Runtime/Scripting/ClassTables/ModuleRequiredComponents.h"

#include <utility>

#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"

namespace
{
constexpr ModuleRequiredComponentPair kCoreModulePairs[] = {
    {"Camera", "Transform"},       {"GUIElement", "Transform"},     {"GUITexture", "Transform"},
    {"LineRenderer", "Transform"}, {"Renderer", "Transform"},       {"MeshFilter", "Transform"},
    {"MeshRenderer", "Transform"}, {"SortingGroup", "Transform"},   {"SpriteRenderer", "Transform"},
    {"SpriteRenderer", "Transform"}, {"FlareLayer", "Camera"},      {"GUILayer", "Camera"},
};
constexpr ModuleRequiredComponentPair kAudioModulePairs[] = {
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
};
constexpr ModuleRequiredComponentPair kParticleSystemModulePairs[] = {
    {"ParticleSystem", "Transform"},         {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"}, {"ParticleSystemRenderer", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
};
constexpr ModuleRequiredComponentPair kPhysicsModulePairs[] = {
    {"Rigidbody", "Transform"},    {"Collider", "Transform"},    {"CharacterController", "Transform"},
    {"MeshCollider", "Transform"}, {"BoxCollider", "Transform"},
};
constexpr ModuleRequiredComponentPair kPhysics2DModulePairs[] = {
    {"Rigidbody2D", "Transform"},       {"Collider2D", "Transform"},     {"CircleCollider2D", "Transform"},
    {"CapsuleCollider2D", "Transform"}, {"EdgeCollider2D", "Transform"}, {"BoxCollider2D", "Transform"},
    {"PolygonCollider2D", "Transform"},
};
constexpr ModuleRequiredComponentPair kSpriteMaskModulePairs[] = {{"SpriteMask", "Transform"}};
constexpr ModuleRequiredComponentPair kTextRenderingModulePairs[] = {{"GUIText", "Transform"}};
constexpr ModuleRequiredComponentPair kUIModulePairs[] = {{"Canvas", "RectTransform"}};
constexpr ModuleRequiredComponentPair kVideoModulePairs[] = {{"VideoPlayer", "Transform"}};

struct ModuleRequirementsData
{
    const ModuleRequiredComponentPair* pairs;
    UInt64 count;
};
template <size_t N>
constexpr ModuleRequirementsData ModuleRequirements_Of(const ModuleRequiredComponentPair (&pairs)[N])
{
    return {pairs, N};
}
constexpr ModuleRequirementsData kNoRequirements = {nullptr, 0};

// Indexed by EngineModule.
constexpr ModuleRequirementsData kModuleRequirements[] = {
    ModuleRequirements_Of(kCoreModulePairs),
    kNoRequirements, // animation: its classes with requirements are not in this engine
    kNoRequirements,
    ModuleRequirements_Of(kAudioModulePairs),
    kNoRequirements,
    ModuleRequirements_Of(kParticleSystemModulePairs),
    ModuleRequirements_Of(kPhysicsModulePairs),
    ModuleRequirements_Of(kPhysics2DModulePairs),
    ModuleRequirements_Of(kSpriteMaskModulePairs),
    ModuleRequirements_Of(kTextRenderingModulePairs),
    ModuleRequirements_Of(kUIModulePairs),
    kNoRequirements,
    ModuleRequirements_Of(kVideoModulePairs),
    kNoRequirements, // immediate-mode GUI
    kNoRequirements, // image conversion
    kNoRequirements, // JSON serialization
    kNoRequirements, // analytics
    kNoRequirements, // game center
    kNoRequirements, // text core
    kNoRequirements, // grid
    kNoRequirements, // connect services
    kNoRequirements, // crash reporting
    kNoRequirements, // TLS
};
constexpr size_t kModuleCount = static_cast<size_t>(EngineModule::Count);
static_assert(sizeof(kModuleRequirements) / sizeof(kModuleRequirements[0]) == kModuleCount);

ModuleDescriptor s_moduleDescriptors[kModuleCount];

// Every module places a function of its own on the secondary hook list.
template <size_t Module>
void ModuleRequirements_SecondaryHook()
{
}
template <size_t... Modules>
constexpr auto ModuleRequirements_MakeHooks(std::index_sequence<Modules...>)
{
    struct Hooks
    {
        void (*functions[sizeof...(Modules)])();
    };
    return Hooks{{&ModuleRequirements_SecondaryHook<Modules>...}};
}
constexpr auto kSecondaryHooks = ModuleRequirements_MakeHooks(std::make_index_sequence<kModuleCount>());
} // namespace

const ModuleDescriptor* GetModuleRequirements(EngineModule module)
{
    const size_t index = static_cast<size_t>(module);
    ModuleDescriptor& descriptor = s_moduleDescriptors[index];
    descriptor.requiredComponents = kModuleRequirements[index].pairs;
    descriptor.requiredComponentCount = kModuleRequirements[index].count;
    return &descriptor;
}

const ModuleDescriptor* GetCoreModuleRequirements()
{
    return GetModuleRequirements(EngineModule::Core);
}

const ModuleDescriptor* GetAnimationModuleRequirements()
{
    return GetModuleRequirements(EngineModule::Animation);
}

const ModuleDescriptor* GetAudioModuleRequirements()
{
    return GetModuleRequirements(EngineModule::Audio);
}

const ModuleDescriptor* GetParticleSystemModuleRequirements()
{
    return GetModuleRequirements(EngineModule::ParticleSystem);
}

const ModuleDescriptor* GetPhysicsModuleRequirements()
{
    return GetModuleRequirements(EngineModule::Physics);
}

void RegisterModuleRequirements(ModuleRegistry& registry, EngineModule module)
{
    registry.AddModuleDescriptor(GetModuleRequirements(module));
    registry.GetSecondaryHooks().Register(kSecondaryHooks.functions[static_cast<size_t>(module)]);
}
