// Registrations and bodies of the test script classes.
#include "kits/aotrun/Tests/TestClasses.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

#include <cstdio>
#include <stdexcept>

AOTRUN_REGISTER_ENUM(testgame::Team, "TestScripts.dll", "TestGame", "Team")
{
    values.Value("Red", testgame::Team::Red).Value("Blue", testgame::Team::Blue);
}

namespace testgame
{
constexpr const char* kTestAssembly = "TestScripts.dll";

AOTRUN_REGISTER_CLASS(SerializeField, kTestAssembly, "TestGame", "SerializeField")
void SerializeField::Describe(aotrun::ClassBuilder<SerializeField>&) {}

AOTRUN_REGISTER_CLASS(FormerlySerializedAs, kTestAssembly, "TestGame", "FormerlySerializedAs")
void FormerlySerializedAs::Describe(aotrun::ClassBuilder<FormerlySerializedAs>& builder)
{
    builder.Field("oldName", &FormerlySerializedAs::m_OldName);
}

AOTRUN_REGISTER_CLASS(Vec2, kTestAssembly, "TestGame", "Vec2")
void Vec2::Describe(aotrun::ClassBuilder<Vec2>& builder)
{
    builder.Field("x", &Vec2::x);
    builder.Field("y", &Vec2::y);
    builder.Method<&Vec2::Dot>("Dot");
}

AOTRUN_REGISTER_CLASS(IDamageable, kTestAssembly, "TestGame", "IDamageable")
void IDamageable::Describe(aotrun::ClassBuilder<IDamageable>& builder)
{
    builder.Method<&IDamageable::TakeDamage>("TakeDamage");
}

AOTRUN_REGISTER_CLASS(EngineObject, "KovraEngine.CoreModule.dll", "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}

AOTRUN_REGISTER_CLASS(Actor, kTestAssembly, "TestGame", "Actor")
void Actor::Describe(aotrun::ClassBuilder<Actor>& builder)
{
    builder.Field("m_Name", &Actor::m_Name).Attribute<FormerlySerializedAs>("name");
    builder.Field("m_Health", &Actor::m_Health, aotrun::kFieldPrivate).Attribute<SerializeField>();
    builder.Field("m_Position", &Actor::m_Position);
    builder.Method<&Actor::Score>("Score");
    builder.Method<&Actor::SetName>("SetName");
}

List<Player*>* Player::s_Registry = nullptr;

AOTRUN_REGISTER_CLASS(Player, kTestAssembly, "TestGame", "Player")
void Player::Describe(aotrun::ClassBuilder<Player>& builder)
{
    builder.Implements<IDamageable>().Attribute<SerializeField>();
    builder.Field("m_Inventory", &Player::m_Inventory);
    builder.Field("m_Friends", &Player::m_Friends);
    builder.Field("m_Team", &Player::m_Team);
    builder.Field("m_Stats", &Player::m_Stats);
    builder.Field("m_Secret", &Player::m_Secret, aotrun::kFieldPrivate);
    builder.StaticField("s_Registry", &Player::s_Registry);
    builder.Constructor<&Player::Ctor>();
    builder.Method<&Player::Score>("Score");
    builder.Method<&Player::TakeDamage>("TakeDamage");
    builder.Method<&Player::Explode>("Explode");
    builder.Method<&Player::Describe12>("Describe12");
    builder.Method<&Player::MakeActor>("MakeActor");
    builder.Method<&Player::MakeVec>("MakeVec");
    builder.Method<&Player::IsEven>("IsEven");
    builder.Method<&Player::ThrowNative>("ThrowNative");
    builder.Method<&Player::Patrol>("Patrol");
    builder.Method<&Player::Failing>("Failing");
}

AOTRUN_REGISTER_CLASS(Player::Stats, kTestAssembly, "TestGame", "Stats")
void Player::Stats::Describe(aotrun::ClassBuilder<Stats>& builder)
{
    builder.NestedIn<Player>();
    builder.Field("m_Level", &Stats::m_Level);
}

void Player::Explode(String* reason)
{
    aotrun::Raise(aotrun::New<aotrun::ArgumentException>(reason, aotrun::Str("reason")));
}

String* Player::Describe12(bool b, int32_t i, float f, double d, String* s, Object* o, Vec2 v,
                           Array<int32_t>* a, Team t, int64_t l, void* p, uint64_t u)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%d|%d|%.2f|%.3f|%s|%s|%.1f,%.1f|%u|%d|%lld|%p|%llu", b ? 1 : 0, i,
                  double(f), d, aotrun::StringToUtf8(s).c_str(),
                  o ? aotrun::ClassGetName(o->GetClass()) : "null", double(v.x), double(v.y),
                  a ? a->Length() : 0u, int(t), static_cast<long long>(l), p,
                  static_cast<unsigned long long>(u));
    return aotrun::StringNew(text);
}

void Player::MakeActor(String* name, aotrun::Out<Actor*> result, int32_t& counter)
{
    Actor* actor = aotrun::New<Actor>();
    actor->m_Name = name;
    result = actor;
    ++counter;
}

void Player::ThrowNative()
{
    throw std::runtime_error("native failure");
}

aotrun::Generator Player::Patrol(int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        m_Health -= 1;
        co_yield i;
    }
}

aotrun::Generator Player::Failing()
{
    co_yield nullptr;
    aotrun::RaiseByName("System", "InvalidOperationException", "patrol failed");
}

AOTRUN_REGISTER_GENERIC_DEFINITION(PairDefinition, kTestAssembly, "TestGame", "Pair`1")

AOTRUN_REGISTER_CLASS(Payload, kTestAssembly, "TestGame", "Payload")
Payload* Payload::s_StaticRoot = nullptr;
void Payload::Describe(aotrun::ClassBuilder<Payload>& builder)
{
    builder.Field("m_Value", &Payload::m_Value);
    builder.Field("m_Check", &Payload::m_Check);
    builder.Field("m_Next", &Payload::m_Next);
    builder.StaticField("s_StaticRoot", &Payload::s_StaticRoot);
}

AOTRUN_REGISTER_CLASS(NativeHandle, kTestAssembly, "TestGame", "NativeHandle")
void NativeHandle::Describe(aotrun::ClassBuilder<NativeHandle>& builder)
{
    builder.Finalizer();
    builder.Field("m_NativeId", &NativeHandle::m_NativeId);
}

void NativeHandle::Finalize()
{
    using ReleaseFn = void (*)(int32_t);
    static std::atomic<const void*> s_release{nullptr};
    aotrun::ResolveInternalCallCached<ReleaseFn>(
        s_release, "TestGame.NativeHandle::Internal_Release(System.Int32)")(m_NativeId);
}

AOTRUN_REGISTER_CLASS(FaultyHandle, kTestAssembly, "TestGame", "FaultyHandle")
void FaultyHandle::Describe(aotrun::ClassBuilder<FaultyHandle>& builder)
{
    builder.Finalizer();
}
void FaultyHandle::Finalize()
{
    aotrun::RaiseByName("System", "InvalidOperationException", "release failed");
}

AOTRUN_REGISTER_CLASS(OnValue, kTestAssembly, "TestGame", "OnValue")
void OnValue::Describe(aotrun::ClassBuilder<OnValue>&) {}

AOTRUN_REGISTER_CLASS(Counter, kTestAssembly, "TestGame", "Counter")
void Counter::Describe(aotrun::ClassBuilder<Counter>& builder)
{
    builder.Field("m_Total", &Counter::m_Total);
    builder.Method<&Counter::Add>("Add");
}

std::atomic<int> Configured::s_Runs{0};
AOTRUN_REGISTER_CLASS(Configured, kTestAssembly, "TestGame", "Configured")
void Configured::Describe(aotrun::ClassBuilder<Configured>& builder)
{
    builder.StaticConstructor(&Configured::StaticCtor);
}
void Configured::StaticCtor()
{
    ++s_Runs;
    aotrun::EnsureClassConstructed<Configured>(); // re-entry from the running thread returns at once
}

AOTRUN_REGISTER_CLASS(Misconfigured, kTestAssembly, "TestGame", "Misconfigured")
void Misconfigured::Describe(aotrun::ClassBuilder<Misconfigured>& builder)
{
    builder.StaticConstructor(&Misconfigured::StaticCtor);
}
void Misconfigured::StaticCtor()
{
    aotrun::RaiseByName("System", "InvalidOperationException", "no configuration");
}

aotrun::Generator CountTo(int32_t limit, Payload* keep)
{
    for (int32_t i = 1; i <= limit; ++i)
    {
        if (!keep->Intact(7))
            aotrun::RaiseByName("System", "InvalidOperationException", "payload corrupted");
        co_yield aotrun::New<Payload>(i);
    }
}
} // namespace testgame
