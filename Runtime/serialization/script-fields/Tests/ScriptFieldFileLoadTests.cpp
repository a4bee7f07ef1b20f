// Script components written into a serialized file by the fixture writer and loaded through the
// persistent manager, with the script-field layer installed the way the player installs it (its
// tables built when the script runtime manager wakes): every kind of field comes back with its
// value (curves and gradients, which script wrappers hold as native values, among them), references
// to engine objects and to other script objects included, also to objects that
// come later in the file than the component naming them. A file written while the class had
// another layout still loads: gained fields keep their defaults, lost ones are skipped, renamed ones
// are found under their former names, retyped ones are converted where the reader can.
// Its own executable: the engine's script classes are the shared stand-ins, not the ones of the
// other script-field tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/EngineStandIns.h"
#include "Runtime/Scripting/Tests/EngineValueWrapperStandIns.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"
#include "kits/aotrun/ClassLibrary/List.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

namespace sffiletests
{
using aotrun::Array;
using aotrun::List;
using aotrun::String;
using scriptingtests::EngineGameObject;
using scriptingtests::EngineObject;
using scriptingtests::EngineScriptBehaviour;
using scriptingtests::CurveWrapper;
using scriptingtests::GradientWrapper;

struct Vector3
{
    AOTRUN_CLASS(Vector3, void)
    float x, y, z;
};
class SerializeField : public aotrun::Attribute
{
    AOTRUN_CLASS(SerializeField, aotrun::Attribute)
};
class FormerlySerializedAs : public aotrun::Attribute
{
    AOTRUN_CLASS(FormerlySerializedAs, aotrun::Attribute)
    FormerlySerializedAs() = default;
    explicit FormerlySerializedAs(const char* oldName) : m_oldName(aotrun::Str(oldName)) {}
    String* m_oldName = nullptr;
};
// The engine's first assembly has to exist for the engine classes to be found behind it.
class EngineAssemblyMarker : public aotrun::Object
{
    AOTRUN_CLASS(EngineAssemblyMarker, aotrun::Object)
};
enum class Mood : int32_t
{
    Calm = 0,
    Restless = 7,
    Gloomy = -3,
};
// [Serializable] class held by value-like nesting, alone and in lists.
class Payload : public aotrun::Object
{
    AOTRUN_CLASS(Payload, aotrun::Object)
    int32_t level = 0;
    String* label = nullptr;
};
// A base class between the script component class and Walker: its renamed field is read under the
// name of the class being loaded (Walker), not of the class declaring it.
class Strider : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Strider, EngineScriptBehaviour)
    int32_t m_Stride = 0;
};
class Walker : public Strider
{
    AOTRUN_CLASS(Walker, Strider)
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    uint16_t m_Unsigned16 = 0;
    int32_t m_Count = 0;
    uint32_t m_Unsigned = 0;
    int64_t m_Wide = 0;
    float m_Speed = 0;
    double m_Precise = 2.5; // the default a file without the field leaves
    String* m_Title = nullptr;
    Mood m_Mood = Mood::Calm;
    Vector3 m_Position = {};
    Array<int32_t>* m_Steps = nullptr;
    List<float>* m_Weights = nullptr;
    List<String*>* m_Words = nullptr;
    Payload* m_Payload = nullptr;
    Array<Payload*>* m_Payloads = nullptr;
    EngineGameObject* m_Target = nullptr;
    Walker* m_Partner = nullptr;
    Array<EngineObject*>* m_Others = nullptr;
    CurveWrapper* m_Curve = nullptr;
    GradientWrapper* m_Gradient = nullptr;
    Array<CurveWrapper*>* m_Curves = nullptr;
    Array<GradientWrapper*>* m_Gradients = nullptr;
    int32_t m_Secret = 0; // private with SerializeField: stored
    int32_t m_Scratch = 0; // private: never stored
};

// The earlier layouts of Payload and Walker, the ones a file written before the classes changed
// holds. Same class names, another namespace: the stored layout names them as the current ones.
class PayloadBefore : public aotrun::Object
{
    AOTRUN_CLASS(PayloadBefore, aotrun::Object)
    int32_t oldLevel = 0; // now "level"
    String* label = nullptr;
};
class StriderBefore : public EngineScriptBehaviour
{
    AOTRUN_CLASS(StriderBefore, EngineScriptBehaviour)
    int32_t m_Pace = 0; // now "m_Stride"
};
class WalkerBefore : public StriderBefore
{
    AOTRUN_CLASS(WalkerBefore, StriderBefore)
    bool m_Flag = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    uint16_t m_Unsigned16 = 0;
    int32_t m_OldCount = 0; // now "m_Count"
    float m_Unsigned = 0;   // now an unsigned integer
    int64_t m_Wide = 0;
    int32_t m_Speed = 0;    // now a float
    String* m_Title = nullptr;
    Array<int32_t>* m_Dropped = nullptr; // gone from the class
    Array<GradientWrapper*>* m_Gradients = nullptr; // the wrapped fields stood elsewhere, in another order
    CurveWrapper* m_Curve = nullptr;
    Array<CurveWrapper*>* m_Curves = nullptr;
    GradientWrapper* m_Gradient = nullptr;
    Mood m_Mood = Mood::Calm;
    Vector3 m_Position = {};
    Array<int32_t>* m_Steps = nullptr;
    List<float>* m_Weights = nullptr;
    List<String*>* m_Words = nullptr;
    PayloadBefore* m_Payload = nullptr;
    Array<PayloadBefore*>* m_Payloads = nullptr;
    EngineGameObject* m_Target = nullptr;
    WalkerBefore* m_Partner = nullptr;
    Array<EngineObject*>* m_Others = nullptr;
    int32_t m_Secret = 0;
    int32_t m_Scratch = 0;
    // m_Precise did not exist yet
};
} // namespace sffiletests
AOTRUN_ENUM(sffiletests::Mood)

namespace sffiletests
{
namespace
{
constexpr const char* kFileTestCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kFileTestAssembly = "TestScripts.dll";
} // namespace
} // namespace sffiletests

AOTRUN_REGISTER_CLASS(sffiletests::Vector3, sffiletests::kFileTestCoreModule, "KovraEngine", "Vector3")
void sffiletests::Vector3::Describe(aotrun::ClassBuilder<Vector3>& builder)
{
    builder.Field("x", &Vector3::x);
    builder.Field("y", &Vector3::y);
    builder.Field("z", &Vector3::z);
}
AOTRUN_REGISTER_CLASS(sffiletests::SerializeField, sffiletests::kFileTestCoreModule, "KovraEngine", "SerializeField")
void sffiletests::SerializeField::Describe(aotrun::ClassBuilder<SerializeField>&) {}
AOTRUN_REGISTER_CLASS(sffiletests::FormerlySerializedAs, sffiletests::kFileTestCoreModule,
                      "KovraEngine.Serialization", "FormerlySerializedAsAttribute")
void sffiletests::FormerlySerializedAs::Describe(aotrun::ClassBuilder<FormerlySerializedAs>& builder)
{
    builder.Field("oldName", &FormerlySerializedAs::m_oldName, aotrun::kFieldPrivate);
}
AOTRUN_REGISTER_CLASS(sffiletests::EngineAssemblyMarker, "KovraEngine.dll", "KovraEngine", "FileTestMarker")
void sffiletests::EngineAssemblyMarker::Describe(aotrun::ClassBuilder<EngineAssemblyMarker>&) {}
AOTRUN_REGISTER_ENUM(sffiletests::Mood, sffiletests::kFileTestAssembly, "FileFixtures", "Mood")
{
    values.Value("Calm", sffiletests::Mood::Calm)
        .Value("Restless", sffiletests::Mood::Restless)
        .Value("Gloomy", sffiletests::Mood::Gloomy);
}
AOTRUN_REGISTER_CLASS(sffiletests::Payload, sffiletests::kFileTestAssembly, "FileFixtures", "Payload")
void sffiletests::Payload::Describe(aotrun::ClassBuilder<Payload>& builder)
{
    builder.Serializable();
    builder.Field("level", &Payload::level).Attribute<FormerlySerializedAs>("oldLevel");
    builder.Field("label", &Payload::label);
}
AOTRUN_REGISTER_CLASS(sffiletests::Strider, sffiletests::kFileTestAssembly, "FileFixtures", "Strider")
void sffiletests::Strider::Describe(aotrun::ClassBuilder<Strider>& builder)
{
    builder.Field("m_Stride", &Strider::m_Stride).Attribute<FormerlySerializedAs>("m_Pace");
}
AOTRUN_REGISTER_CLASS(sffiletests::Walker, sffiletests::kFileTestAssembly, "FileFixtures", "Walker")
void sffiletests::Walker::Describe(aotrun::ClassBuilder<Walker>& builder)
{
    builder.Field("m_Flag", &Walker::m_Flag);
    builder.Field("m_Byte", &Walker::m_Byte);
    builder.Field("m_Short", &Walker::m_Short);
    builder.Field("m_Unsigned16", &Walker::m_Unsigned16);
    builder.Field("m_Count", &Walker::m_Count).Attribute<FormerlySerializedAs>("m_OldCount");
    builder.Field("m_Unsigned", &Walker::m_Unsigned);
    builder.Field("m_Wide", &Walker::m_Wide);
    builder.Field("m_Speed", &Walker::m_Speed);
    builder.Field("m_Precise", &Walker::m_Precise);
    builder.Field("m_Title", &Walker::m_Title);
    builder.Field("m_Mood", &Walker::m_Mood);
    builder.Field("m_Position", &Walker::m_Position);
    builder.Field("m_Steps", &Walker::m_Steps);
    builder.Field("m_Weights", &Walker::m_Weights);
    builder.Field("m_Words", &Walker::m_Words);
    builder.Field("m_Payload", &Walker::m_Payload);
    builder.Field("m_Payloads", &Walker::m_Payloads);
    builder.Field("m_Target", &Walker::m_Target);
    builder.Field("m_Partner", &Walker::m_Partner);
    builder.Field("m_Others", &Walker::m_Others);
    builder.Field("m_Curve", &Walker::m_Curve);
    builder.Field("m_Gradient", &Walker::m_Gradient);
    builder.Field("m_Curves", &Walker::m_Curves);
    builder.Field("m_Gradients", &Walker::m_Gradients);
    builder.Field("m_Secret", &Walker::m_Secret, aotrun::kFieldPrivate).Attribute<SerializeField>();
    builder.Field("m_Scratch", &Walker::m_Scratch, aotrun::kFieldPrivate);
}
AOTRUN_REGISTER_CLASS(sffiletests::PayloadBefore, sffiletests::kFileTestAssembly, "FileFixturesBefore", "Payload")
void sffiletests::PayloadBefore::Describe(aotrun::ClassBuilder<PayloadBefore>& builder)
{
    builder.Serializable();
    builder.Field("oldLevel", &PayloadBefore::oldLevel);
    builder.Field("label", &PayloadBefore::label);
}
AOTRUN_REGISTER_CLASS(sffiletests::StriderBefore, sffiletests::kFileTestAssembly, "FileFixturesBefore", "Strider")
void sffiletests::StriderBefore::Describe(aotrun::ClassBuilder<StriderBefore>& builder)
{
    builder.Field("m_Pace", &StriderBefore::m_Pace);
}
AOTRUN_REGISTER_CLASS(sffiletests::WalkerBefore, sffiletests::kFileTestAssembly, "FileFixturesBefore", "Walker")
void sffiletests::WalkerBefore::Describe(aotrun::ClassBuilder<WalkerBefore>& builder)
{
    builder.Field("m_Flag", &WalkerBefore::m_Flag);
    builder.Field("m_Byte", &WalkerBefore::m_Byte);
    builder.Field("m_Short", &WalkerBefore::m_Short);
    builder.Field("m_Unsigned16", &WalkerBefore::m_Unsigned16);
    builder.Field("m_OldCount", &WalkerBefore::m_OldCount);
    builder.Field("m_Unsigned", &WalkerBefore::m_Unsigned);
    builder.Field("m_Wide", &WalkerBefore::m_Wide);
    builder.Field("m_Speed", &WalkerBefore::m_Speed);
    builder.Field("m_Title", &WalkerBefore::m_Title);
    builder.Field("m_Dropped", &WalkerBefore::m_Dropped);
    builder.Field("m_Gradients", &WalkerBefore::m_Gradients);
    builder.Field("m_Curve", &WalkerBefore::m_Curve);
    builder.Field("m_Curves", &WalkerBefore::m_Curves);
    builder.Field("m_Gradient", &WalkerBefore::m_Gradient);
    builder.Field("m_Mood", &WalkerBefore::m_Mood);
    builder.Field("m_Position", &WalkerBefore::m_Position);
    builder.Field("m_Steps", &WalkerBefore::m_Steps);
    builder.Field("m_Weights", &WalkerBefore::m_Weights);
    builder.Field("m_Words", &WalkerBefore::m_Words);
    builder.Field("m_Payload", &WalkerBefore::m_Payload);
    builder.Field("m_Payloads", &WalkerBefore::m_Payloads);
    builder.Field("m_Target", &WalkerBefore::m_Target);
    builder.Field("m_Partner", &WalkerBefore::m_Partner);
    builder.Field("m_Others", &WalkerBefore::m_Others);
    builder.Field("m_Secret", &WalkerBefore::m_Secret, aotrun::kFieldPrivate).Attribute<SerializeField>();
    builder.Field("m_Scratch", &WalkerBefore::m_Scratch, aotrun::kFieldPrivate);
}

namespace sffiletests
{
namespace
{
// The player's order: classes and hooks before anything loads, the script-field layer before the
// script runtime manager wakes (which builds its tables).
struct FileLoadTestRegistrar
{
    FileLoadTestRegistrar()
    {
        RegisterScriptingTypes();
        RegisterScriptComponentTypes();
        InstallScriptSerializationHooks();
        size_t count = 0;
        const ScriptConverterTableBuilder* builders = GetEngineConverterTableBuilders(&count);
        InstallScriptFieldSerialization(builders, count);
    }
};
FileLoadTestRegistrar s_fileLoadTestRegistrar;

class FileLoadTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(aotrun::Initialize());
        InitializeObjectModelSerialization();
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
        manager->SetAssemblyList(
            dynamic_array<core::string>{"KovraEngine.dll", kFileTestCoreModule, kFileTestAssembly},
            dynamic_array<SInt32>{0, 2, 0});
        ScopedLogCapture capture; // the core table misses most of its entries in this assembly
        manager->AwakeWithMode(kDidLoadFromDisk);
    }
};
::testing::Environment* const s_fileLoadTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new FileLoadTestEnvironment());

template <class T>
Array<T>* FileLoad_Array(std::initializer_list<T> values)
{
    Array<T>* array = Array<T>::New(static_cast<int64_t>(values.size()));
    int i = 0;
    for (T value : values)
        (*array)[i++] = value;
    return array;
}
Payload* FileLoad_Payload(int32_t level, const char* label)
{
    Payload* payload = aotrun::New<Payload>();
    payload->level = level;
    payload->label = label != nullptr ? aotrun::Str(label) : nullptr;
    return payload;
}
template <class Wrapper>
Wrapper* FileLoad_NewWrapper()
{
    Wrapper* wrapper = aotrun::New<Wrapper>();
    wrapper->Ctor();
    return wrapper;
}
// Keys with slopes and weights, ends that differ from the default clamp; a seed of 0 gives a
// single key.
CurveWrapper* FileLoad_Curve(int seed)
{
    CurveWrapper* wrapper = FileLoad_NewWrapper<CurveWrapper>();
    ::AnimationCurve& curve = *wrapper->m_Ptr;
    ::AnimationCurve::Key first(0.0f, 1.5f * static_cast<float>(seed));
    first.outSlope = -0.75f;
    curve.AddKey(first);
    if (seed != 0)
    {
        ::AnimationCurve::Key last(2.0f + static_cast<float>(seed), -4.0f);
        last.inSlope = 0.125f * static_cast<float>(seed);
        last.weightedMode = kWeightedModeIn;
        last.inWeight = 0.6f;
        curve.AddKey(last);
    }
    curve.SetPreInfinity(seed == 1 ? kCurveWrapRepeat : kCurveWrapPingPong);
    curve.SetPostInfinity(kCurveWrapPingPong);
    return wrapper;
}
GradientWrapper* FileLoad_Gradient(int seed)
{
    GradientWrapper* wrapper = FileLoad_NewWrapper<GradientWrapper>();
    ::Gradient& gradient = *wrapper->m_Ptr;
    const float shade = 0.1f * static_cast<float>(seed);
    GradientColorKey colors[3] = {{ColorRGBAf(1.0f, shade, 0.0f, 1.0f), 0.0f},
                                  {ColorRGBAf(0.0f, 1.0f, shade, 1.0f), 0.25f + shade},
                                  {ColorRGBAf(shade, 0.0f, 1.0f, 1.0f), 1.0f}};
    gradient.SetColorKeys(colors, 3);
    GradientAlphaKey alphas[2] = {{0.5f, 0.0f}, {shade, 0.75f}};
    gradient.SetAlphaKeys(alphas, 2);
    gradient.SetMode(seed % 2 == 1 ? kGradientModeFixed : kGradientModeBlend);
    return wrapper;
}

// The values of every non-reference field, from a seed (two components get different values).
void FileLoad_FillValues(Walker& w, int seed)
{
    w.m_Stride = 11 * seed;
    w.m_Flag = seed % 2 == 1;
    w.m_Byte = static_cast<uint8_t>(200 + seed);
    w.m_Short = static_cast<int16_t>(-1000 * seed);
    w.m_Unsigned16 = static_cast<uint16_t>(60000 + seed);
    w.m_Count = 123456 * seed;
    w.m_Unsigned = 0xF0000000u + static_cast<uint32_t>(seed);
    w.m_Wide = (int64_t(1) << 40) * seed - 5;
    w.m_Speed = 1.25f * static_cast<float>(seed);
    w.m_Precise = 1.0 / 3.0 + seed;
    w.m_Title = aotrun::Str(seed == 1 ? "first walker" : "zweiter Läufer");
    w.m_Mood = seed == 1 ? Mood::Restless : Mood::Gloomy;
    w.m_Position = {0.5f * static_cast<float>(seed), -2.0f, 1e6f};
    w.m_Steps = seed == 1 ? FileLoad_Array<int32_t>({3, -1, 4, 1, -5}) : Array<int32_t>::New(0);
    w.m_Weights = aotrun::New<List<float>>();
    for (int i = 0; i < seed + 2; ++i)
        w.m_Weights->Add(0.25f * static_cast<float>(i + seed));
    w.m_Words = aotrun::New<List<String*>>();
    w.m_Words->Add(aotrun::Str("alpha"));
    w.m_Words->Add(aotrun::Str(""));
    w.m_Words->Add(aotrun::Str(seed == 1 ? "gamma" : "delta"));
    w.m_Payload = FileLoad_Payload(40 + seed, "carried");
    w.m_Payloads = FileLoad_Array<Payload*>({FileLoad_Payload(seed, "one"), FileLoad_Payload(-seed, "two")});
    w.m_Curve = FileLoad_Curve(seed);
    w.m_Gradient = FileLoad_Gradient(seed);
    // A null element is read back as a new wrapper holding the default value.
    w.m_Curves = seed == 1 ? FileLoad_Array<CurveWrapper*>({FileLoad_Curve(0), nullptr, FileLoad_Curve(3)})
                           : Array<CurveWrapper*>::New(0);
    w.m_Gradients = FileLoad_Array<GradientWrapper*>({FileLoad_Gradient(seed + 4), FileLoad_Gradient(seed + 6)});
    w.m_Secret = 77 + seed;
    w.m_Scratch = 999;
}

std::vector<std::string> FileLoad_Words(List<String*>* list)
{
    std::vector<std::string> words;
    for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        words.push_back(aotrun::StringToUtf8(list->get_Item(i)));
    return words;
}
std::vector<float> FileLoad_Weights(List<float>* list)
{
    std::vector<float> weights;
    for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        weights.push_back(list->get_Item(i));
    return weights;
}
std::vector<int32_t> FileLoad_Steps(Array<int32_t>* array)
{
    std::vector<int32_t> steps;
    for (int64_t i = 0; array != nullptr && i < array->Length(); ++i)
        steps.push_back((*array)[i]);
    return steps;
}
void FileLoad_ExpectPayload(const Payload* loaded, const Payload* expected, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->level, expected->level);
    EXPECT_EQ(aotrun::StringToUtf8(loaded->label), aotrun::StringToUtf8(expected->label));
}

// A loaded wrapper holds the expected wrapper's value (the type's default for a null expectation).
void FileLoad_ExpectCurve(const CurveWrapper* loaded, const CurveWrapper* expected, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->m_Ptr, nullptr);
    const ::AnimationCurve fallback;
    const ::AnimationCurve& want = expected != nullptr ? *expected->m_Ptr : fallback;
    const ::AnimationCurve& got = *loaded->m_Ptr;
    ASSERT_EQ(got.GetKeyCount(), want.GetKeyCount());
    for (int i = 0; i < got.GetKeyCount(); ++i)
    {
        const ::AnimationCurve::Key& g = got.GetKey(i);
        const ::AnimationCurve::Key& e = want.GetKey(i);
        EXPECT_EQ(g.time, e.time) << i;
        EXPECT_EQ(g.value, e.value) << i;
        EXPECT_EQ(g.inSlope, e.inSlope) << i;
        EXPECT_EQ(g.outSlope, e.outSlope) << i;
        EXPECT_EQ(g.weightedMode, e.weightedMode) << i;
        EXPECT_EQ(g.inWeight, e.inWeight) << i;
        EXPECT_EQ(g.outWeight, e.outWeight) << i;
    }
    EXPECT_EQ(got.GetPreInfinity(), want.GetPreInfinity());
    EXPECT_EQ(got.GetPostInfinity(), want.GetPostInfinity());
    EXPECT_EQ(got.GetRotationOrder(), want.GetRotationOrder());
}
void FileLoad_ExpectGradient(const GradientWrapper* loaded, const GradientWrapper* expected, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->m_Ptr, nullptr);
    ASSERT_NE(expected, nullptr);
    const ::Gradient& got = *loaded->m_Ptr;
    const ::Gradient& want = *expected->m_Ptr;
    EXPECT_EQ(got.GetMode(), want.GetMode());
    ASSERT_EQ(got.GetNumColorKeys(), want.GetNumColorKeys());
    ASSERT_EQ(got.GetNumAlphaKeys(), want.GetNumAlphaKeys());
    for (int i = 0; i < ::Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(got.GetKey(i).r, want.GetKey(i).r) << i;
        EXPECT_EQ(got.GetKey(i).g, want.GetKey(i).g) << i;
        EXPECT_EQ(got.GetKey(i).b, want.GetKey(i).b) << i;
        EXPECT_EQ(got.GetKey(i).a, want.GetKey(i).a) << i;
    }
    for (int i = 0; i < got.GetNumColorKeys(); ++i)
        EXPECT_EQ(got.GetColorTime(i), want.GetColorTime(i)) << i;
    for (int i = 0; i < got.GetNumAlphaKeys(); ++i)
        EXPECT_EQ(got.GetAlphaTime(i), want.GetAlphaTime(i)) << i;
}

// Every stored non-reference field equals the expectation; the unstored one has its default.
void FileLoad_ExpectValues(const Walker& loaded, const Walker& expected)
{
    EXPECT_EQ(loaded.m_Stride, expected.m_Stride);
    EXPECT_EQ(loaded.m_Flag, expected.m_Flag);
    EXPECT_EQ(loaded.m_Byte, expected.m_Byte);
    EXPECT_EQ(loaded.m_Short, expected.m_Short);
    EXPECT_EQ(loaded.m_Unsigned16, expected.m_Unsigned16);
    EXPECT_EQ(loaded.m_Count, expected.m_Count);
    EXPECT_EQ(loaded.m_Unsigned, expected.m_Unsigned);
    EXPECT_EQ(loaded.m_Wide, expected.m_Wide);
    EXPECT_EQ(loaded.m_Speed, expected.m_Speed);
    EXPECT_EQ(loaded.m_Precise, expected.m_Precise);
    EXPECT_EQ(aotrun::StringToUtf8(loaded.m_Title), aotrun::StringToUtf8(expected.m_Title));
    EXPECT_EQ(loaded.m_Mood, expected.m_Mood);
    EXPECT_EQ(loaded.m_Position.x, expected.m_Position.x);
    EXPECT_EQ(loaded.m_Position.y, expected.m_Position.y);
    EXPECT_EQ(loaded.m_Position.z, expected.m_Position.z);
    ASSERT_NE(loaded.m_Steps, nullptr); // an empty array is read as an empty array, not null
    EXPECT_EQ(FileLoad_Steps(loaded.m_Steps), FileLoad_Steps(expected.m_Steps));
    EXPECT_EQ(FileLoad_Weights(loaded.m_Weights), FileLoad_Weights(expected.m_Weights));
    EXPECT_EQ(FileLoad_Words(loaded.m_Words), FileLoad_Words(expected.m_Words));
    FileLoad_ExpectPayload(loaded.m_Payload, expected.m_Payload, "m_Payload");
    ASSERT_NE(loaded.m_Payloads, nullptr);
    ASSERT_EQ(loaded.m_Payloads->Length(), expected.m_Payloads->Length());
    for (int64_t i = 0; i < loaded.m_Payloads->Length(); ++i)
        FileLoad_ExpectPayload((*loaded.m_Payloads)[i], (*expected.m_Payloads)[i], "m_Payloads");
    FileLoad_ExpectCurve(loaded.m_Curve, expected.m_Curve, "m_Curve");
    FileLoad_ExpectGradient(loaded.m_Gradient, expected.m_Gradient, "m_Gradient");
    ASSERT_NE(loaded.m_Curves, nullptr);
    ASSERT_EQ(loaded.m_Curves->Length(), expected.m_Curves->Length());
    for (int64_t i = 0; i < loaded.m_Curves->Length(); ++i)
        FileLoad_ExpectCurve((*loaded.m_Curves)[i], (*expected.m_Curves)[i], "m_Curves");
    ASSERT_NE(loaded.m_Gradients, nullptr);
    ASSERT_EQ(loaded.m_Gradients->Length(), expected.m_Gradients->Length());
    for (int64_t i = 0; i < loaded.m_Gradients->Length(); ++i)
        FileLoad_ExpectGradient((*loaded.m_Gradients)[i], (*expected.m_Gradients)[i], "m_Gradients");
    EXPECT_EQ(loaded.m_Secret, expected.m_Secret);
    EXPECT_EQ(loaded.m_Scratch, 0) << "a private field without SerializeField is not stored";
}

// What one layout case writes and how its loaded values are judged. The script asset in the file
// always names Walker; a case whose written class differs from it stands for a class that changed
// between writing and loading (the safe reader's business).
struct FileLoadCase
{
    const char* name;
    aotrun::Class* (*writtenClass)();
    void (*fillWritten)(aotrun::Object& instance, int seed);
    // A names B's game object and component; B names A's component and (in its array) A's game
    // object, a missing reference and itself.
    void (*linkWritten)(aotrun::Object& a, aotrun::Object& b, ScriptingObjectPtr goA, ScriptingObjectPtr goB);
    void (*expectLoaded)(const Walker& loaded, int seed);
};
void FileLoad_FillWalker(aotrun::Object& instance, int seed)
{
    FileLoad_FillValues(static_cast<Walker&>(instance), seed);
}
template <class WrittenWalker>
void FileLoad_LinkWalkers(aotrun::Object& a, aotrun::Object& b, ScriptingObjectPtr goA, ScriptingObjectPtr goB)
{
    WrittenWalker& wa = static_cast<WrittenWalker&>(a);
    WrittenWalker& wb = static_cast<WrittenWalker&>(b);
    wa.m_Target = static_cast<EngineGameObject*>(goB);
    wa.m_Partner = &wb;
    wa.m_Others = Array<EngineObject*>::New(0);
    wb.m_Target = nullptr;
    wb.m_Partner = &wa;
    wb.m_Others = FileLoad_Array<EngineObject*>({static_cast<EngineObject*>(goA), nullptr, &wb});
}
void FileLoad_ExpectWalker(const Walker& loaded, int seed)
{
    Walker* expected = aotrun::New<Walker>();
    FileLoad_FillValues(*expected, seed);
    FileLoad_ExpectValues(loaded, *expected);
}

// The earlier layout holds what the current one would, under the old names and types; the speed
// is a whole number there.
PayloadBefore* FileLoad_PayloadBefore(const Payload* current)
{
    PayloadBefore* payload = aotrun::New<PayloadBefore>();
    payload->oldLevel = current->level;
    payload->label = current->label;
    return payload;
}
void FileLoad_FillWalkerBefore(aotrun::Object& instance, int seed)
{
    WalkerBefore& w = static_cast<WalkerBefore&>(instance);
    Walker* current = aotrun::New<Walker>();
    FileLoad_FillValues(*current, seed);
    w.m_Pace = current->m_Stride;
    w.m_Flag = current->m_Flag;
    w.m_Byte = current->m_Byte;
    w.m_Short = current->m_Short;
    w.m_Unsigned16 = current->m_Unsigned16;
    w.m_OldCount = current->m_Count;
    w.m_Unsigned = 5.5f * static_cast<float>(seed);
    w.m_Wide = current->m_Wide;
    w.m_Speed = 3 * seed + 1;
    w.m_Title = current->m_Title;
    w.m_Dropped = FileLoad_Array<int32_t>({9, 8, 7});
    w.m_Mood = current->m_Mood;
    w.m_Position = current->m_Position;
    w.m_Steps = current->m_Steps;
    w.m_Weights = current->m_Weights;
    w.m_Words = current->m_Words;
    w.m_Payload = FileLoad_PayloadBefore(current->m_Payload);
    w.m_Payloads = Array<PayloadBefore*>::New(current->m_Payloads->Length());
    for (int64_t i = 0; i < current->m_Payloads->Length(); ++i)
        (*w.m_Payloads)[i] = FileLoad_PayloadBefore((*current->m_Payloads)[i]);
    w.m_Curve = current->m_Curve;
    w.m_Gradient = current->m_Gradient;
    w.m_Curves = current->m_Curves;
    w.m_Gradients = current->m_Gradients;
    w.m_Secret = current->m_Secret;
    w.m_Scratch = current->m_Scratch;
}
void FileLoad_ExpectWalkerFromBefore(const Walker& loaded, int seed)
{
    Walker* expected = aotrun::New<Walker>();
    FileLoad_FillValues(*expected, seed);
    expected->m_Precise = 2.5;                              // gained: keeps its default
    expected->m_Unsigned = 0;                               // float -> unsigned int: no conversion, kept
    expected->m_Speed = static_cast<float>(3 * seed + 1);   // int -> float: converted
    FileLoad_ExpectValues(loaded, *expected);               // m_Count, m_Stride, level: under former names
}

const FileLoadCase kFileLoadCases[] = {
    {"same layout", &Walker::StaticClass, &FileLoad_FillWalker, &FileLoad_LinkWalkers<Walker>,
     &FileLoad_ExpectWalker},
    {"changed layout", &WalkerBefore::StaticClass, &FileLoad_FillWalkerBefore, &FileLoad_LinkWalkers<WalkerBefore>,
     &FileLoad_ExpectWalkerFromBefore},
};

class ScriptFieldFileLoadTest : public testing::TestWithParam<FileLoadCase>
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_sffile_XXXXXX";
        m_Directory = mkdtemp(pattern);
    }
    void TearDown() override
    {
        for (SInt32 id : m_Loaded)
            if (Object* object = FindLoadedObject(id); object != nullptr && object->Is<GameObject>())
                DestroyObjectImmediate(object);
        for (SInt32 id : m_Loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectImmediate(object);
        CleanupPersistentManager();
        unlink((m_Directory + "/walkers.serialized").c_str());
        rmdir(m_Directory.c_str());
    }

    // Path 1 the script asset, paths 2-4 game object "A" with its transform and a component, paths
    // 5-7 the same for "B"; the case links them.
    void WriteAndLoad(const FileLoadCase& c)
    {
        ScriptAsset* script = CreateScriptAssetForClass(c.writtenClass());
        ASSERT_NE(script, nullptr);
        script->SetScriptName("Walker", "FileFixtures", kFileTestAssembly);
        GameObject* goA = CreateGameObject("A", false);
        GameObject* goB = CreateGameObject("B", false);
        ScriptBehaviour* walkerA = AddWalker(*goA, *script);
        ScriptBehaviour* walkerB = AddWalker(*goB, *script);
        ASSERT_TRUE(walkerA != nullptr && walkerB != nullptr);
        aotrun::Object* a = walkerA->GetInstance();
        aotrun::Object* b = walkerB->GetInstance();
        ASSERT_TRUE(a != nullptr && b != nullptr);
        c.fillWritten(*a, 1);
        c.fillWritten(*b, 2);
        ScriptingObjectPtr wrapperA = GetOrCreateScriptingWrapper(goA);
        ScriptingObjectPtr wrapperB = GetOrCreateScriptingWrapper(goB);
        ASSERT_TRUE(wrapperA != nullptr && wrapperB != nullptr);
        c.linkWritten(*a, *b, wrapperA, wrapperB);

        LiveObjectFile file;
        file.name = "walkers.serialized";
        Object* objects[] = {script, goA, goA->GetTransformPtr(), walkerA, goB, goB->GetTransformPtr(), walkerB};
        for (int i = 0; i < 7; ++i)
            file.objects.push_back({i + 1, objects[i]});
        ASSERT_TRUE(WriteLiveObjectFiles(m_Directory, {file}));
        DestroyLiveObjects({goA, goB, script});

        InitPathNamePersistentManager();
        PersistentManager& manager = GetPersistentManager();
        dynamic_array<SInt32> ids;
        const std::string path = m_Directory + "/" + file.name;
        ASSERT_TRUE(manager.LoadFileCompletely(path.c_str(), nullptr, &ids, -1, kLoadFileFresh, nullptr, kLockNone));
        manager.IntegrateAllThreadedObjects();
        ASSERT_EQ(ids.size(), 7u);
        m_Loaded.assign(ids.begin(), ids.end());
    }
    ScriptBehaviour* AddWalker(GameObject& go, ScriptAsset& script)
    {
        auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(go, ScriptBehaviour::GetTypeStatic()));
        if (behaviour != nullptr)
            behaviour->GetManagedScriptReference().SetScript(*behaviour, script.GetInstanceID(), nullptr);
        return behaviour;
    }
    template <class T>
    T* Loaded(int pathID) const
    {
        Object* object = FindLoadedObject(m_Loaded[static_cast<size_t>(pathID - 1)]);
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }

    std::string m_Directory;
    std::vector<SInt32> m_Loaded; // by path ID - 1
};

TEST_P(ScriptFieldFileLoadTest, ScriptComponentsComeBackWithEveryField)
{
    const FileLoadCase& c = GetParam();
    {
        ScopedLogCapture capture;
        WriteAndLoad(c);
        std::string messages;
        for (const CapturedLogRecord& record : capture.Records())
            messages += record.message + "\n";
        EXPECT_EQ(capture.Count(), 0u) << messages;
    }
    if (HasFatalFailure())
        return;
    ScriptBehaviour* walkerA = Loaded<ScriptBehaviour>(4);
    ScriptBehaviour* walkerB = Loaded<ScriptBehaviour>(7);
    ASSERT_TRUE(walkerA != nullptr && walkerB != nullptr);
    ASSERT_NE(walkerA->GetInstance(), nullptr);
    ASSERT_NE(walkerB->GetInstance(), nullptr);
    ASSERT_EQ(aotrun::ObjectGetClass(walkerA->GetInstance()), Walker::StaticClass());
    const Walker& a = *static_cast<const Walker*>(walkerA->GetInstance());
    const Walker& b = *static_cast<const Walker*>(walkerB->GetInstance());
    {
        SCOPED_TRACE("A");
        c.expectLoaded(a, 1);
    }
    {
        SCOPED_TRACE("B");
        c.expectLoaded(b, 2);
    }

    // References come back as the loaded objects' script objects, also those read after the
    // component that names them.
    GameObject* goA = Loaded<GameObject>(2);
    GameObject* goB = Loaded<GameObject>(5);
    ASSERT_TRUE(goA != nullptr && goB != nullptr);
    ASSERT_NE(a.m_Target, nullptr);
    EXPECT_EQ(a.m_Target, GetOrCreateScriptingWrapper(goB));
    EXPECT_EQ(a.m_Partner, &b);
    EXPECT_EQ(b.m_Partner, &a);
    EXPECT_EQ(b.m_Target, nullptr);
    ASSERT_NE(a.m_Others, nullptr);
    EXPECT_EQ(a.m_Others->Length(), 0);
    ASSERT_NE(b.m_Others, nullptr);
    ASSERT_EQ(b.m_Others->Length(), 3);
    EXPECT_EQ((*b.m_Others)[0], GetOrCreateScriptingWrapper(goA));
    EXPECT_EQ((*b.m_Others)[1], nullptr);
    EXPECT_EQ((*b.m_Others)[2], &b);
    // The wrappers are bound to the loaded objects, not to leftovers of the written ones.
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(a.m_Target), goB->GetInstanceID());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScriptFieldFileLoadTest, testing::ValuesIn(kFileLoadCases),
                         [](const testing::TestParamInfo<FileLoadCase>& info)
                         {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });
} // namespace
} // namespace sffiletests
