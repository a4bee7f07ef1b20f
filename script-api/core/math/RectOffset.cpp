#include "script-api/core/math/RectOffset.h"

#include <cstdio>

namespace kovraengine
{
namespace
{
using RectOffset_Getter = int32_t (*)(RectOffset*);
using RectOffset_Setter = void (*)(RectOffset*, int32_t);
} // namespace

void RectOffset::Ctor()
{
    m_NativePointer = InternalCreate();
}

void RectOffset::CtorOver(aotrun::Object* sourceStyle, void* source)
{
    m_SourceStyle = sourceStyle;
    m_NativePointer = source;
}

void RectOffset::Finalize()
{
    if (m_SourceStyle == nullptr)
        ReleaseInFinalizer([this] { Destroy(); });
    aotrun::Object::Finalize();
}

void RectOffset::Destroy()
{
    if (m_NativePointer == nullptr)
        return;
    InternalDestroy(m_NativePointer);
    m_NativePointer = nullptr;
}

int32_t RectOffset::get_left()
{
    return KOVRA_ICALL(RectOffset_Getter, "KovraEngine.RectOffset::get_left()")(this);
}
void RectOffset::set_left(int32_t value)
{
    KOVRA_ICALL(RectOffset_Setter, "KovraEngine.RectOffset::set_left(System.Int32)")(this, value);
}
int32_t RectOffset::get_right()
{
    return KOVRA_ICALL(RectOffset_Getter, "KovraEngine.RectOffset::get_right()")(this);
}
int32_t RectOffset::get_top()
{
    return KOVRA_ICALL(RectOffset_Getter, "KovraEngine.RectOffset::get_top()")(this);
}
void RectOffset::set_top(int32_t value)
{
    KOVRA_ICALL(RectOffset_Setter, "KovraEngine.RectOffset::set_top(System.Int32)")(this, value);
}
int32_t RectOffset::get_bottom()
{
    return KOVRA_ICALL(RectOffset_Getter, "KovraEngine.RectOffset::get_bottom()")(this);
}
void RectOffset::set_bottom(int32_t value)
{
    KOVRA_ICALL(RectOffset_Setter, "KovraEngine.RectOffset::set_bottom(System.Int32)")(this, value);
}
int32_t RectOffset::get_horizontal()
{
    return KOVRA_ICALL(RectOffset_Getter, "KovraEngine.RectOffset::get_horizontal()")(this);
}
int32_t RectOffset::get_vertical()
{
    return KOVRA_ICALL(RectOffset_Getter, "KovraEngine.RectOffset::get_vertical()")(this);
}

void* RectOffset::InternalCreate()
{
    return KOVRA_ICALL(void* (*)(), "KovraEngine.RectOffset::InternalCreate()")();
}

void RectOffset::InternalDestroy(void* record)
{
    KOVRA_ICALL(void (*)(void*), "KovraEngine.RectOffset::InternalDestroy(System.IntPtr)")(record);
}

aotrun::String* RectOffset::ToString()
{
    char text[96];
    const int length = std::snprintf(text, sizeof text, "(left %d, right %d, top %d, bottom %d)", get_left(),
                                     get_right(), get_top(), get_bottom());
    return aotrun::StringNewLen(text, size_t(length));
}

void RectOffset::Describe(aotrun::ClassBuilder<RectOffset>& builder)
{
    builder.Sealed().Finalizer();
    builder.Field("nativePointer", &RectOffset::m_NativePointer, aotrun::kFieldPrivate);
    builder.Field("sourceStyle", &RectOffset::m_SourceStyle, aotrun::kFieldPrivate);
    builder.Constructor<&RectOffset::Ctor>();
    builder.Constructor<&RectOffset::CtorOver>();
    builder.Method<&RectOffset::ToString>("ToString");
    builder.Method<&RectOffset::Destroy>("Destroy");
    builder.Method<&RectOffset::Finalize>("Finalize");
    builder.Method<&RectOffset::InternalCreate>("InternalCreate");
    builder.Method<&RectOffset::InternalDestroy>("InternalDestroy");
    builder.Method<&RectOffset::get_left>("get_left");
    builder.Method<&RectOffset::set_left>("set_left");
    builder.Method<&RectOffset::get_right>("get_right");
    builder.Method<&RectOffset::get_top>("get_top");
    builder.Method<&RectOffset::set_top>("set_top");
    builder.Method<&RectOffset::get_bottom>("get_bottom");
    builder.Method<&RectOffset::set_bottom>("set_bottom");
    builder.Method<&RectOffset::get_horizontal>("get_horizontal");
    builder.Method<&RectOffset::get_vertical>("get_vertical");
}
} // namespace kovraengine
