// The internal-call wrapper family: look-up by the full name, resolve once, MissingMethodException
// on a failed look-up (and a later registration found by the next call), the by-address form of
// record-typed values, and the receiver checks of the native halves.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace wrappertests
{
struct Pair
{
    AOTRUN_CLASS(Pair, void)
    float a;
    float b;
};

// A script class whose wrappers name internal calls the tests register (or not) themselves.
class Probe : public aotrun::Object
{
    AOTRUN_CLASS(Probe, aotrun::Object)
    static int32_t Twice(int32_t value)
    {
        using Fn = int32_t (*)(int32_t);
        return KOVRA_ICALL(Fn, "KovraEngineTests.Probe::Twice(System.Int32)")(value);
    }
    static Pair GetPair()
    {
        using Fn = void (*)(Pair*);
        Pair result{};
        KOVRA_ICALL(Fn, "KovraEngineTests.Probe::GetPair_Injected(KovraEngineTests.Pair&)")(&result);
        return result;
    }
};

// A handle class: native state in its first field.
class Handle : public aotrun::Object
{
    AOTRUN_CLASS(Handle, aotrun::Object)
    void* m_NativePtr = nullptr;
    int32_t GetValue()
    {
        using Fn = int32_t (*)(Handle*);
        return KOVRA_ICALL(Fn, "KovraEngineTests.Handle::GetValue()")(this);
    }
};
} // namespace wrappertests

AOTRUN_REGISTER_CLASS(wrappertests::Pair, "KovraEngineTests.dll", "KovraEngineTests", "Pair")
void wrappertests::Pair::Describe(aotrun::ClassBuilder<Pair>& builder)
{
    builder.Field("a", &Pair::a);
    builder.Field("b", &Pair::b);
}
AOTRUN_REGISTER_CLASS(wrappertests::Probe, "KovraEngineTests.dll", "KovraEngineTests", "Probe")
void wrappertests::Probe::Describe(aotrun::ClassBuilder<Probe>& builder)
{
    builder.Method<&Probe::Twice>("Twice");
}
AOTRUN_REGISTER_CLASS(wrappertests::Handle, "KovraEngineTests.dll", "KovraEngineTests", "Handle")
void wrappertests::Handle::Describe(aotrun::ClassBuilder<Handle>& builder)
{
    builder.Field("m_NativePtr", &Handle::m_NativePtr, aotrun::kFieldPrivate);
}

namespace
{
int32_t WrapperTests_Twice(int32_t value)
{
    return value * 2;
}
int32_t WrapperTests_Thrice(int32_t value)
{
    return value * 3;
}
void WrapperTests_WritesNothing(wrappertests::Pair*) {}
int32_t WrapperTests_HandleValue(ScriptingObjectPtr self)
{
    return *static_cast<int32_t*>(GetHandleNativePtrOrRaise(self));
}

} // namespace

TEST(InternalCallWrapper, MissingCallRaisesOnEveryCallUntilRegisteredThenResolvesOnce)
{
    const char* const signature = "KovraEngineTests.Probe::Twice(System.Int32)";
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        aotrun::Exception* raised = coretests::Raised([] { wrappertests::Probe::Twice(4); });
        ASSERT_NE(raised, nullptr);
        EXPECT_TRUE(aotrun::IsInstanceOf(raised, aotrun::MissingMethodException::StaticClass()));
        EXPECT_EQ(coretests::MessageOf(raised), signature); // the full name, parameter list included
    }

    // The engine registers the name without its parameter list.
    RegisterInternalCall("KovraEngineTests.Probe::Twice", reinterpret_cast<const void*>(&WrapperTests_Twice));
    EXPECT_EQ(wrappertests::Probe::Twice(4), 8);
    // Resolved once: a later registration under the same name does not reach a resolved wrapper.
    RegisterInternalCall("KovraEngineTests.Probe::Twice", reinterpret_cast<const void*>(&WrapperTests_Thrice));
    EXPECT_EQ(wrappertests::Probe::Twice(5), 10);
}

TEST(InternalCallWrapper, RecordGetterReturnsZerosWhenNativeWritesNothing)
{
    RegisterInternalCall("KovraEngineTests.Probe::GetPair_Injected",
                         reinterpret_cast<const void*>(&WrapperTests_WritesNothing));
    const wrappertests::Pair pair = wrappertests::Probe::GetPair();
    EXPECT_EQ(pair.a, 0.0f);
    EXPECT_EQ(pair.b, 0.0f);
}

TEST(InternalCallWrapper, HandleWithoutNativeStateRaisesArgumentNullForSelf)
{
    RegisterInternalCall("KovraEngineTests.Handle::GetValue", reinterpret_cast<const void*>(&WrapperTests_HandleValue));
    int32_t state = 42;
    wrappertests::Handle* live = aotrun::New<wrappertests::Handle>();
    live->m_NativePtr = &state;
    EXPECT_EQ(live->GetValue(), 42);

    // A null receiver reaches the native half only from the runtime's own calls: call it directly.
    wrappertests::Handle* released = aotrun::New<wrappertests::Handle>();
    wrappertests::Handle* const receivers[] = {released, nullptr};
    for (wrappertests::Handle* receiver : receivers)
    {
        SCOPED_TRACE(receiver == nullptr ? "null" : "no native state");
        aotrun::Exception* raised = coretests::Raised([receiver] { WrapperTests_HandleValue(receiver); });
        ASSERT_NE(raised, nullptr);
        ASSERT_TRUE(aotrun::IsInstanceOf(raised, aotrun::ArgumentNullException::StaticClass()));
        EXPECT_EQ(aotrun::StringToUtf8(static_cast<aotrun::ArgumentNullException*>(raised)->m_ParamName), "_kovra_self");
    }
}

TEST(InternalCallWrapper, NullUnboundAndDestroyedEngineObjectsRaiseEmptyNullReference)
{
    GameObject* go = CreateGameObject("probe");
    kovraengine::Object* bound = aotrun::New<kovraengine::Object>();
    ASSERT_EQ(GetOrBindCachedScriptingObject(bound, go), bound);
    EXPECT_EQ(aotrun::StringToUtf8(bound->get_name()), "probe");
    bound->set_name(aotrun::Str("renamed"));
    EXPECT_STREQ(go->GetName(), "renamed");

    kovraengine::Object* unbound = aotrun::New<kovraengine::Object>();
    DestroyObjectImmediate(go);
    using GetNameFn = aotrun::String* (*)(aotrun::Object*);
    using SetNameFn = void (*)(aotrun::Object*, aotrun::String*);
    const GetNameFn getName =
        reinterpret_cast<GetNameFn>(const_cast<void*>(ResolveInternalCall("KovraEngine.Object::GetName(KovraEngine.Object)")));
    const SetNameFn setName = reinterpret_cast<SetNameFn>(
        const_cast<void*>(ResolveInternalCall("KovraEngine.Object::SetName(KovraEngine.Object,System.String)")));
    ASSERT_NE(getName, nullptr);
    ASSERT_NE(setName, nullptr);
    // Destroyed and unbound receivers through the wrappers.
    for (kovraengine::Object* receiver : {unbound, bound})
    {
        aotrun::Exception* raised = coretests::Raised([receiver] { receiver->get_name(); });
        ASSERT_NE(raised, nullptr);
        EXPECT_TRUE(aotrun::IsInstanceOf(raised, aotrun::NullReferenceException::StaticClass()));
    }
    ASSERT_EQ(bound->m_CachedPtr, nullptr); // destruction clears the binding

    struct Case
    {
        const char* what;
        kovraengine::Object* receiver;
    };
    const Case cases[] = {{"null", nullptr}, {"unbound", unbound}, {"destroyed", bound}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kovraengine::Object* receiver = c.receiver;
        // Through the native functions themselves, as the wrappers would reach them.
        aotrun::Exception* raised = coretests::Raised([receiver, getName] { getName(receiver); });
        ASSERT_NE(raised, nullptr);
        EXPECT_TRUE(aotrun::IsInstanceOf(raised, aotrun::NullReferenceException::StaticClass()));
        EXPECT_EQ(coretests::MessageOf(raised), "");
        raised = coretests::Raised([receiver, setName] { setName(receiver, aotrun::Str("x")); });
        ASSERT_NE(raised, nullptr);
        EXPECT_TRUE(aotrun::IsInstanceOf(raised, aotrun::NullReferenceException::StaticClass()));
    }
}
