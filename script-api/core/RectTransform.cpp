// KovraEngine.RectTransform: the layout values through internal calls, corners and layout helpers in
// script code.
#include "script-api/core/RectTransform.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/Internal/ScriptLogging.h"

AOTRUN_REGISTER_CLASS(kovraengine::ReapplyDrivenProperties, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "ReapplyDrivenProperties")
AOTRUN_REGISTER_CLASS(kovraengine::RectTransform, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "RectTransform")

namespace kovraengine
{
aotrun::Event<ReapplyDrivenProperties> RectTransform::s_ReapplyDrivenProperties;

namespace
{
using RectTransform_GetVector = void (*)(RectTransform*, Vector2*);
using RectTransform_SetVector = void (*)(RectTransform*, const Vector2*);

float& RectTransform_Axis(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

bool RectTransform_HasFourCorners(aotrun::Array<Vector3>* corners, const char* message)
{
    if (corners != nullptr && corners->Length() >= 4)
        return true;
    DebugLogError(aotrun::Str(message));
    return false;
}
} // namespace

void ReapplyDrivenProperties::Describe(aotrun::ClassBuilder<ReapplyDrivenProperties>& builder)
{
    builder.NestedIn<RectTransform>();
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    s_ReapplyDrivenProperties.Add(handler);
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    s_ReapplyDrivenProperties.Remove(handler);
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    if (ReapplyDrivenProperties* handlers = s_ReapplyDrivenProperties.Get())
        handlers->Invoke(driven);
}

Rect RectTransform::get_rect()
{
    Rect result;
    KOVRA_ICALL(void (*)(RectTransform*, Rect*),
                "KovraEngine.RectTransform::get_rect_Injected(KovraEngine.Rect&)")
    (this, &result);
    return result;
}

Vector2 RectTransform::get_anchorMin()
{
    Vector2 result;
    KOVRA_ICALL(RectTransform_GetVector,
                "KovraEngine.RectTransform::get_anchorMin_Injected(KovraEngine.Vector2&)")
    (this, &result);
    return result;
}
void RectTransform::set_anchorMin(Vector2 value)
{
    KOVRA_ICALL(RectTransform_SetVector,
                "KovraEngine.RectTransform::set_anchorMin_Injected(KovraEngine.Vector2&)")
    (this, &value);
}
Vector2 RectTransform::get_anchorMax()
{
    Vector2 result;
    KOVRA_ICALL(RectTransform_GetVector,
                "KovraEngine.RectTransform::get_anchorMax_Injected(KovraEngine.Vector2&)")
    (this, &result);
    return result;
}
void RectTransform::set_anchorMax(Vector2 value)
{
    KOVRA_ICALL(RectTransform_SetVector,
                "KovraEngine.RectTransform::set_anchorMax_Injected(KovraEngine.Vector2&)")
    (this, &value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    Vector2 result;
    KOVRA_ICALL(RectTransform_GetVector,
                "KovraEngine.RectTransform::get_anchoredPosition_Injected(KovraEngine.Vector2&)")
    (this, &result);
    return result;
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    KOVRA_ICALL(RectTransform_SetVector,
                "KovraEngine.RectTransform::set_anchoredPosition_Injected(KovraEngine.Vector2&)")
    (this, &value);
}
Vector2 RectTransform::get_sizeDelta()
{
    Vector2 result;
    KOVRA_ICALL(RectTransform_GetVector,
                "KovraEngine.RectTransform::get_sizeDelta_Injected(KovraEngine.Vector2&)")
    (this, &result);
    return result;
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    KOVRA_ICALL(RectTransform_SetVector,
                "KovraEngine.RectTransform::set_sizeDelta_Injected(KovraEngine.Vector2&)")
    (this, &value);
}
Vector2 RectTransform::get_pivot()
{
    Vector2 result;
    KOVRA_ICALL(RectTransform_GetVector,
                "KovraEngine.RectTransform::get_pivot_Injected(KovraEngine.Vector2&)")
    (this, &result);
    return result;
}
void RectTransform::set_pivot(Vector2 value)
{
    KOVRA_ICALL(RectTransform_SetVector,
                "KovraEngine.RectTransform::set_pivot_Injected(KovraEngine.Vector2&)")
    (this, &value);
}

void RectTransform::GetLocalCorners(aotrun::Array<Vector3>* fourCornersArray)
{
    if (!RectTransform_HasFourCorners(fourCornersArray,
                                      "GetLocalCorners needs an array of at least four elements"))
        return;
    const Rect r = get_rect();
    (*fourCornersArray)[0] = Vector3(r.m_X, r.m_Y, 0.0f);
    (*fourCornersArray)[1] = Vector3(r.m_X, r.m_Y + r.m_Height, 0.0f);
    (*fourCornersArray)[2] = Vector3(r.m_X + r.m_Width, r.m_Y + r.m_Height, 0.0f);
    (*fourCornersArray)[3] = Vector3(r.m_X + r.m_Width, r.m_Y, 0.0f);
}

void RectTransform::GetWorldCorners(aotrun::Array<Vector3>* fourCornersArray)
{
    if (!RectTransform_HasFourCorners(fourCornersArray,
                                      "GetWorldCorners needs an array of at least four elements"))
        return;
    GetLocalCorners(fourCornersArray);
    const Matrix4x4 localToWorld = get_localToWorldMatrix();
    for (uint32_t i = 0; i < 4; ++i)
        (*fourCornersArray)[i] = localToWorld.MultiplyPoint((*fourCornersArray)[i]);
}

void RectTransform::PlaceAgainstParentEdge(int32_t edge, float inset, float size)
{
    const int32_t axis = (edge == kEdgeTop || edge == kEdgeBottom) ? 1 : 0;
    const bool far = edge == kEdgeRight || edge == kEdgeTop;
    const float farValue = far ? 1.0f : 0.0f;

    Vector2 anchor = get_anchorMin();
    RectTransform_Axis(anchor, axis) = farValue;
    set_anchorMin(anchor);
    anchor = get_anchorMax();
    RectTransform_Axis(anchor, axis) = farValue;
    set_anchorMax(anchor);

    Vector2 sizeDelta = get_sizeDelta();
    RectTransform_Axis(sizeDelta, axis) = size;
    set_sizeDelta(sizeDelta);

    Vector2 position = get_anchoredPosition();
    Vector2 pivot = get_pivot();
    const float pivotOnAxis = RectTransform_Axis(pivot, axis);
    RectTransform_Axis(position, axis) =
        far ? -inset - (1.0f - pivotOnAxis) * size : inset + pivotOnAxis * size;
    set_anchoredPosition(position);
}

void RectTransform::SetSizeAlongAxis(int32_t axis, float size)
{
    Vector2 sizeDelta = get_sizeDelta();
    Vector2 parentSize = ParentRectSize();
    Vector2 anchorMax = get_anchorMax();
    Vector2 anchorMin = get_anchorMin();
    RectTransform_Axis(sizeDelta, axis) =
        size - RectTransform_Axis(parentSize, axis) *
                   (RectTransform_Axis(anchorMax, axis) - RectTransform_Axis(anchorMin, axis));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::ParentRectSize()
{
    Transform* parent = get_parent();
    // Exactly a RectTransform (no subclass) that is alive.
    if (parent == nullptr || aotrun::ObjectGetClass(parent) != StaticClass() || !Object::op_Implicit(parent))
        return Vector2(0.0f, 0.0f);
    return static_cast<RectTransform*>(parent)->get_rect().get_size();
}

void RectTransform::Describe(aotrun::ClassBuilder<RectTransform>& builder)
{
    builder.Sealed();
    builder.StaticField("reapplyDrivenProperties", &RectTransform::s_ReapplyDrivenProperties,
                        aotrun::kFieldPrivate);
    builder.Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties");
    builder.Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties");
    builder.Method<&RectTransform::get_rect>("get_rect");
    builder.Method<&RectTransform::get_anchorMin>("get_anchorMin");
    builder.Method<&RectTransform::set_anchorMin>("set_anchorMin");
    builder.Method<&RectTransform::get_anchorMax>("get_anchorMax");
    builder.Method<&RectTransform::set_anchorMax>("set_anchorMax");
    builder.Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition");
    builder.Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition");
    builder.Method<&RectTransform::get_sizeDelta>("get_sizeDelta");
    builder.Method<&RectTransform::set_sizeDelta>("set_sizeDelta");
    builder.Method<&RectTransform::get_pivot>("get_pivot");
    builder.Method<&RectTransform::set_pivot>("set_pivot");
    builder.Method<&RectTransform::GetLocalCorners>("GetLocalCorners");
    builder.Method<&RectTransform::GetWorldCorners>("GetWorldCorners");
    builder.Method<&RectTransform::PlaceAgainstParentEdge>("PlaceAgainstParentEdge");
    builder.Method<&RectTransform::SetSizeAlongAxis>("SetSizeAlongAxis");
    builder.Method<&RectTransform::ParentRectSize>("ParentRectSize");
    builder.Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties");
}
} // namespace kovraengine
