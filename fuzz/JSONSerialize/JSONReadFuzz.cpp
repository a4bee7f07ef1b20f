// Feeds arbitrary bytes to the JSON reader as the text of a fixture with fields of every kind the
// reader converts (scalars, 64-bit values in both forms, strings, value types, curves, gradients,
// styles, arrays of each), once copying and once in place, then writes the result back out; then
// as the text of a script object with fields of every kind, read into a new object and over an
// existing one, which is written back out; and as the text of a script object whose fields wrap
// native values (curve, gradient, rect offset, style; single, in arrays and in a list), likewise.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Modules/JSONSerialize/EngineValueTypes.h"
#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"

namespace
{
struct JSONReadFuzz_Fixture
{
    bool flag = false;
    UInt8 byteFlag = 0;
    SInt8 sbyte = 0;
    SInt16 shortValue = 0;
    UInt16 charValue = 0;
    SInt32 intValue = 0;
    UInt32 uintValue = 0;
    SInt64 longValue = 0;
    UInt64 hexValue = 0;
    float single = 0;
    double dbl = 0;
    core::string text;
    Vector3f v3;
    Vector4f v4;
    Quaternionf q;
    ColorRGBAf color;
    ColorRGBA32 color32;
    Rectf rect;
    RectInt rectInt;
    AABB bounds;
    BoundsInt boundsInt;
    Matrix4x4f matrix;
    BitField mask;
    PropertyName property;
    AnimationCurve curve;
    Gradient gradient;
    RectOffset offset;
    GUIStyle style;
    dynamic_array<UInt8> flags;
    dynamic_array<SInt64> longs;
    dynamic_array<Vector2f> vectors;
    dynamic_array<Gradient> gradients;
    dynamic_array<GUIStyle> styles;
    dynamic_array<AnimationCurve> curves;
    std::vector<core::string> texts;

    static const char* GetTypeString() { return "JSONReadFuzzFixture"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(byteFlag, "byteFlag", kBoolByteFlag);
        transfer.Transfer(sbyte, "sbyte");
        transfer.Transfer(shortValue, "shortValue");
        transfer.Transfer(charValue, "charValue", kCharPropertyMask);
        transfer.Transfer(intValue, "intValue");
        transfer.Transfer(uintValue, "uintValue");
        transfer.Transfer(longValue, "longValue");
        transfer.Transfer(hexValue, "hexValue", kTransferAsHex64Flag);
        transfer.Transfer(single, "single");
        transfer.Transfer(dbl, "dbl");
        transfer.Transfer(text, "text");
        transfer.Transfer(v3, "v3");
        transfer.Transfer(v4, "v4");
        transfer.Transfer(q, "q");
        transfer.Transfer(color, "color");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(rectInt, "rectInt");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(boundsInt, "boundsInt");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(property, "property");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(style, "style");
        transfer.Transfer(flags, "flags", kBoolByteFlag);
        transfer.Transfer(longs, "longs", kTransferAsHex64Flag);
        transfer.Transfer(vectors, "vectors");
        transfer.Transfer(gradients, "gradients");
        transfer.Transfer(styles, "styles");
        transfer.Transfer(curves, "curves");
        transfer.Transfer(texts, "texts");
    }
};

void JSONReadFuzz_ReadAndWrite(const char* text, bool inSitu)
{
    JSONRead reader(text, 0, inSitu);
    if (!reader.IsRootObject())
        return;
    JSONReadFuzz_Fixture fixture;
    fixture.Transfer(reader);
    if (fixture.gradient.GetNumColorKeys() > Gradient::kMaxKeys || fixture.gradient.GetNumAlphaKeys() > Gradient::kMaxKeys)
        __builtin_trap();
    fixture.gradient.Evaluate(0.5f);
    JSONWrite writer;
    fixture.Transfer(writer);
    core::string out;
    writer.OutputToString(out, 1);
}
void JSONReadFuzz_ScriptObject(const char* text, size_t size)
{
    static const bool s_started = []
    {
        if (!aotrun::Initialize())
            __builtin_trap();
        jsontests::InstallScriptJSONTestTables();
        // The last input's garbage too, before the leak check at exit (registered earlier, runs later).
        std::atexit(
            []
            {
                aotrun::GCCollect();
                aotrun::GCWaitForPendingFinalizers();
            });
        return true;
    }();
    (void)s_started;
    const core::string copy(text, size);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr created = ScriptObjectFromJSON(copy, nullptr, jsontests::Every::StaticClass(), &exception);
    if ((created == nullptr) == (exception == nullptr))
        __builtin_trap(); // exactly one of an object and an exception
    // Over an object that already holds arrays, nested objects and a list.
    jsontests::Every* every = aotrun::New<jsontests::Every>();
    every->m_Ints = aotrun::Array<int32_t>::New(3);
    every->m_Items = aotrun::Array<jsontests::Item*>::New(2);
    every->m_Holders = aotrun::Array<jsontests::Holder>::New(1);
    every->m_Strings = aotrun::Array<aotrun::String*>::New(2);
    every->m_IntList = aotrun::New<aotrun::List<int32_t>>();
    exception = nullptr;
    ScriptObjectFromJSON(copy, every, jsontests::Every::StaticClass(), &exception);
    const core::string written = ScriptObjectToJSON(every, 1);
    // What was written reads back.
    core::string error;
    core::string again(written);
    if (!OverwriteScriptObjectFromJSON(again.data(), every, error, 0))
        __builtin_trap();
}

template <class W>
W* JSONReadFuzz_NewWrapper()
{
    W* wrapper = aotrun::New<W>();
    wrapper->Ctor();
    return wrapper;
}

// Every wrapper reachable from the object holds a value, and its gradients respect the key limit.
void JSONReadFuzz_CheckWrapped(const jsontests::Wrapped& wrapped)
{
    const auto checkGradient = [](const jsontests::GradientWrapper* gradient)
    {
        if (gradient == nullptr)
            return;
        if (gradient->m_Ptr == nullptr || gradient->m_Ptr->GetNumColorKeys() > Gradient::kMaxKeys ||
            gradient->m_Ptr->GetNumAlphaKeys() > Gradient::kMaxKeys)
            __builtin_trap();
        gradient->m_Ptr->Evaluate(0.5f);
    };
    const auto checkHolds = [](const auto* wrapper)
    {
        if (wrapper != nullptr && wrapper->m_Ptr == nullptr)
            __builtin_trap();
    };
    checkGradient(wrapped.m_Gradient);
    checkHolds(wrapped.m_Curve);
    checkHolds(wrapped.m_Offset);
    checkHolds(wrapped.m_Style);
    if (wrapped.m_Gradients != nullptr)
        for (uint32_t i = 0; i < wrapped.m_Gradients->Length(); ++i)
            checkGradient((*wrapped.m_Gradients)[i]);
    if (wrapped.m_Curves != nullptr)
        for (uint32_t i = 0; i < wrapped.m_Curves->Length(); ++i)
            checkHolds((*wrapped.m_Curves)[i]);
    if (wrapped.m_Offsets != nullptr)
        for (uint32_t i = 0; i < wrapped.m_Offsets->Length(); ++i)
            checkHolds((*wrapped.m_Offsets)[i]);
    if (wrapped.m_Styles != nullptr)
        for (int32_t i = 0; i < wrapped.m_Styles->get_Count(); ++i)
            checkHolds(wrapped.m_Styles->get_Item(i));
}

void JSONReadFuzz_WrappedObject(const char* text, size_t size)
{
    const core::string copy(text, size);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr created = ScriptObjectFromJSON(copy, nullptr, jsontests::Wrapped::StaticClass(), &exception);
    if ((created == nullptr) == (exception == nullptr))
        __builtin_trap();
    if (created != nullptr)
        JSONReadFuzz_CheckWrapped(*static_cast<jsontests::Wrapped*>(created));
    // Over an object whose fields already hold wrappers, arrays with a null hole and a list.
    jsontests::Wrapped* wrapped = aotrun::New<jsontests::Wrapped>();
    wrapped->m_Curve = JSONReadFuzz_NewWrapper<jsontests::CurveWrapper>();
    wrapped->m_Curve->m_Ptr->AddKey(AnimationCurve::Key(0.5f, 2.0f));
    wrapped->m_Gradient = JSONReadFuzz_NewWrapper<jsontests::GradientWrapper>();
    wrapped->m_Offset = JSONReadFuzz_NewWrapper<jsontests::RectOffsetWrapper>();
    wrapped->m_Curves = aotrun::Array<jsontests::CurveWrapper*>::New(2);
    (*wrapped->m_Curves)[0] = JSONReadFuzz_NewWrapper<jsontests::CurveWrapper>();
    wrapped->m_Gradients = aotrun::Array<jsontests::GradientWrapper*>::New(1);
    wrapped->m_Offsets = aotrun::Array<jsontests::RectOffsetWrapper*>::New(3);
    (*wrapped->m_Offsets)[2] = JSONReadFuzz_NewWrapper<jsontests::RectOffsetWrapper>();
    wrapped->m_Styles = aotrun::New<aotrun::List<jsontests::StyleWrapper*>>();
    wrapped->m_Styles->Add(JSONReadFuzz_NewWrapper<jsontests::StyleWrapper>());
    exception = nullptr;
    ScriptObjectFromJSON(copy, wrapped, jsontests::Wrapped::StaticClass(), &exception);
    JSONReadFuzz_CheckWrapped(*wrapped);
    const core::string written = ScriptObjectToJSON(wrapped, 1);
    core::string error;
    core::string again(written);
    if (!OverwriteScriptObjectFromJSON(again.data(), wrapped, error, 0))
        __builtin_trap();
    JSONReadFuzz_CheckWrapped(*wrapped);
    // Reading its own text again changes nothing: the second text equals the first.
    if (ScriptObjectToJSON(wrapped, 1) != written)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    JSONReadFuzz_ReadAndWrite(text.data(), false);
    JSONReadFuzz_ReadAndWrite(text.data(), true);
    JSONReadFuzz_ScriptObject(text.data(), size);
    JSONReadFuzz_WrappedObject(text.data(), size);
    // Wrappers own native values their finalizers free; collecting and finalizing within each input
    // keeps the leak check from taking the collector's not-yet-finalized garbage for a leak (and
    // shows a real one: a wrapper value lost by the converters stays reported).
    aotrun::GCCollect();
    aotrun::GCWaitForPendingFinalizers();
    return 0;
}
