// Script classes used by the kit's tests: a small game-like hierarchy with a value type, an enum,
// an interface, a nested class, a generic class, attributes, static fields and coroutines.
#pragma once

#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/Collections.h"
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "kits/aotrun/ClassLibrary/Enumerator.h"

namespace testgame
{
enum class Team : int32_t
{
    Red = 1,
    Blue = 2
};
}
AOTRUN_ENUM(testgame::Team)

namespace testgame
{
using aotrun::Array;
using aotrun::List;
using aotrun::Object;
using aotrun::String;

class SerializeField : public aotrun::Attribute
{
    AOTRUN_CLASS(SerializeField, aotrun::Attribute)
};

class FormerlySerializedAs : public aotrun::Attribute
{
    AOTRUN_CLASS(FormerlySerializedAs, aotrun::Attribute)
    FormerlySerializedAs() = default;
    explicit FormerlySerializedAs(const char* oldName) : m_OldName(aotrun::Str(oldName)) {}
    String* m_OldName = nullptr;
};

struct Vec2
{
    AOTRUN_CLASS(Vec2, void)
    float x = 0;
    float y = 0;
    float Dot(Vec2 other) const { return x * other.x + y * other.y; }
};

class IDamageable
{
    AOTRUN_CLASS(IDamageable, void)
    virtual int32_t TakeDamage(int32_t amount) = 0;

protected:
    ~IDamageable() = default;
};

// Stands in for the engine object wrapper: the native pointer is the first field.
class EngineObject : public Object
{
    AOTRUN_CLASS(EngineObject, Object)
    void* m_CachedPtr = nullptr;
};

class Actor : public EngineObject
{
    AOTRUN_CLASS(Actor, EngineObject)
    String* m_Name = nullptr;
    int32_t m_Health = 100;
    Vec2 m_Position;
    virtual int32_t Score() { return m_Health; }
    void SetName(String* name) { m_Name = name; }
};

class Player : public Actor, public IDamageable
{
    AOTRUN_CLASS(Player, Actor)
    class Stats : public Object
    {
        AOTRUN_CLASS(Stats, Object)
        int32_t m_Level = 1;
    };

    Array<int32_t>* m_Inventory = nullptr;
    List<Actor*>* m_Friends = nullptr;
    Team m_Team = Team::Red;
    Stats* m_Stats = nullptr;
    double m_Secret = 0;

    static List<Player*>* s_Registry;

    int32_t Score() override { return m_Health * 2; }
    int32_t TakeDamage(int32_t amount) override
    {
        m_Health -= amount;
        return m_Health;
    }
    void Explode(String* reason);
    static String* Describe12(bool b, int32_t i, float f, double d, String* s, Object* o, Vec2 v,
                              Array<int32_t>* a, Team t, int64_t l, void* p, uint64_t u);
    static void MakeActor(String* name, aotrun::Out<Actor*> result, int32_t& counter);
    static Vec2 MakeVec(float x, float y) { return Vec2{x, y}; }
    static bool IsEven(int32_t value) { return value % 2 == 0; }
    static void ThrowNative();
    aotrun::Generator Patrol(int32_t steps);
    aotrun::Generator Failing();
    void Ctor() { m_Health = 500; }
};

// A generic script class ("Pair`1" in the test assembly).
template <class T>
class Pair : public Object
{
public:
    using Super = Object;
    static aotrun::Class* StaticClass() { return s_aotrunSlot.Get(&RegisterSelf); }
    static void Describe(aotrun::ClassBuilder<Pair>& builder)
    {
        builder.Field("first", &Pair::m_First);
        builder.Field("second", &Pair::m_Second);
    }
    T m_First{};
    T m_Second{};

private:
    static void RegisterSelf(aotrun::Class* klass);
    static inline aotrun::detail::ClassSlot s_aotrunSlot;
};
aotrun::Class* PairDefinition();
template <class T>
void Pair<T>::RegisterSelf(aotrun::Class* klass)
{
    aotrun::detail::DefineGenericInstance<Pair, T>(klass, PairDefinition());
}

// Payload for collector tests: a checksum proves the memory was not reused.
class Payload : public Object
{
    AOTRUN_CLASS(Payload, Object)
    Payload() = default;
    explicit Payload(int32_t value) : m_Value(value), m_Check(~value) {}
    bool Intact(int32_t value) const { return m_Value == value && m_Check == ~value; }
    int32_t m_Value = 0;
    int32_t m_Check = -1;
    Payload* m_Next = nullptr;
    static Payload* s_StaticRoot;
};

// Calls a native function (an internal call) from its finalizer, like handle classes do.
class NativeHandle : public Object
{
    AOTRUN_CLASS(NativeHandle, Object)
    int32_t m_NativeId = 0;
    void Finalize() override;
};

// A finalizer that raises: the finalizer thread must report it and carry on.
class FaultyHandle : public Object
{
    AOTRUN_CLASS(FaultyHandle, Object)
    void Finalize() override;
};

class OnValue : public aotrun::DelegateOf<int32_t(int32_t)>
{
    AOTRUN_CLASS(OnValue, aotrun::MulticastDelegate)
};

class Counter : public Object
{
    AOTRUN_CLASS(Counter, Object)
    int32_t m_Total = 0;
    int32_t m_Step = 1;
    int32_t Add(int32_t value)
    {
        m_Total += value * m_Step;
        return m_Total;
    }
};

// Static constructors: one that counts its runs, one that fails.
class Configured : public Object
{
    AOTRUN_CLASS(Configured, Object)
    static std::atomic<int> s_Runs;
    static void StaticCtor();
};
class Misconfigured : public Object
{
    AOTRUN_CLASS(Misconfigured, Object)
    static void StaticCtor();
};

aotrun::Generator CountTo(int32_t limit, Payload* keep);
} // namespace testgame
