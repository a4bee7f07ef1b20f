// RectTransform: rectangle layout against the parent, pending-layout detection through the transform
// change dispatch, propagation to child rect transforms and the setters' tolerance test.
#include "Runtime/BaseClasses/RectTransform.h"

#include <cstring>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"

// No persistent class ID is fixed for this class elsewhere; 226 is free in the class table.
KOVRA_IMPLEMENT_OBJECT(RectTransform, 226);

EngineMessage kRectTransformDimensionsChange("OnRectTransformDimensionsChange", kSendToScripts);

namespace
{
// Depth of running layout setters: pending layout is applied by the outermost one only, so a
// re-layout triggered from inside a setter does not re-enter the dispatch check.
int s_RectTransformNesting = 0;
RectTransform::ReapplyDrivenPropertiesHook s_RectTransformReapplyHook = nullptr;

struct RectTransform_NestingScope
{
    RectTransform_NestingScope() { ++s_RectTransformNesting; }
    ~RectTransform_NestingScope() { --s_RectTransformNesting; }
};

// The change system through which outside moves and re-parents of rect transforms are noticed.
// Registered on first use; -1 (all slots taken) disables pending-layout detection.
TransformChangeSystemHandle RectTransform_System()
{
    static TransformChangeSystemHandle s_handle =
        GetTransformChangeDispatch().RegisterSystem("RectTransform", kTransformChangePosition);
    return s_handle;
}

UInt32 RectTransform_FloatBits(float f)
{
    UInt32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
} // namespace

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode)
{
    m_Rect = ComputeRect();
    const TransformChangeSystemHandle system = RectTransform_System();
    if (system >= 0)
        GetTransformChangeDispatch().SetSystemInterested(*this, system, true);
}

void RectTransform::SetReapplyDrivenPropertiesHook(ReapplyDrivenPropertiesHook hook)
{
    s_RectTransformReapplyHook = hook;
}

void RectTransform::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    // Loaded or animated values: the rectangle and position follow from them now.
    UpdateRectAndPropagate(false, nullptr);
    // Without the scripting manager no script can drive anything.
    if (s_RectTransformReapplyHook != nullptr && GetManagerPtr(kScriptingManager) != nullptr)
        s_RectTransformReapplyHook(*this);
}

bool RectTransform::AreWithinUlps(float a, float b, UInt32 ulps)
{
    const UInt32 ia = RectTransform_FloatBits(a), ib = RectTransform_FloatBits(b);
    if ((ia ^ ib) & 0x80000000u)
        return a == b;
    const UInt32 ma = ia & 0x7FFFFFFFu, mb = ib & 0x7FFFFFFFu;
    return (ma > mb ? ma - mb : mb - ma) <= ulps;
}

Rectf RectTransform::GetParentRect() const
{
    // Only a parent that is itself a rect transform gives a rectangle to lay out against.
    const Transform* parent = GetParent();
    if (parent == nullptr || !parent->Is<RectTransform>())
        return Rectf();
    return static_cast<const RectTransform*>(parent)->m_Rect;
}

Rectf RectTransform::ComputeRect() const
{
    const Rectf p = GetParentRect();
    const float w = p.width * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x;
    const float h = p.height * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y;
    return Rectf(-m_Pivot.x * w, -m_Pivot.y * h, w, h);
}

Vector2f RectTransform::GetAnchorReference() const
{
    // The point between the anchors that the pivot refers to, in the parent's space.
    const Rectf p = GetParentRect();
    const float ax = m_AnchorMin.x + (m_AnchorMax.x - m_AnchorMin.x) * m_Pivot.x;
    const float ay = m_AnchorMin.y + (m_AnchorMax.y - m_AnchorMin.y) * m_Pivot.y;
    return Vector2f(p.x + p.width * ax, p.y + p.height * ay);
}

void RectTransform::ApplyLayoutPosition()
{
    const Vector2f reference = GetAnchorReference();
    const Vector3f local = GetLocalPosition();
    SetLocalPosition(
        Vector3f(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, local.z));
    const TransformChangeSystemHandle system = RectTransform_System();
    if (system >= 0)
    {
        const TransformAccess a = GetTransformAccess();
        a.hierarchy->changedSystems[a.index] &= ~(1ull << system);
    }
}

void RectTransform::UpdateIfTransformDispatchIsDirty(bool sendMessage)
{
    if (s_RectTransformNesting > 1)
        return;
    const TransformChangeSystemHandle system = RectTransform_System();
    if (system < 0)
        return;
    const TransformAccess a = GetTransformAccess();
    const UInt64 bit = 1ull << system;
    if ((a.hierarchy->changedSystems[a.index] & bit) == 0)
        return;
    a.hierarchy->changedSystems[a.index] &= ~bit;
    // Moved or re-parented from outside: the local position holds, the anchored position follows.
    const Vector2f reference = GetAnchorReference();
    const Vector3f local = GetLocalPosition();
    m_AnchoredPosition = Vector2f(local.x - reference.x, local.y - reference.y);
    UpdateRectAndPropagate(sendMessage, nullptr);
}

void RectTransform::AdoptLocalPositionInternal()
{
    const Vector2f reference = GetAnchorReference();
    const Vector3f local = GetLocalPosition();
    m_AnchoredPosition = Vector2f(local.x - reference.x, local.y - reference.y);
}

void RectTransform::UpdateRectAndPropagate(bool sendMessage, const Rectf* newRect)
{
    ApplyLayoutPosition();
    const Rectf rect = newRect != nullptr ? *newRect : ComputeRect();
    if (rect.x == m_Rect.x && rect.y == m_Rect.y && rect.width == m_Rect.width &&
        rect.height == m_Rect.height)
        return;
    m_Rect = rect;
    // Receivers may destroy objects: children are collected by ID first and resolved one by one.
    dynamic_array<SInt32> children(kMemTempAlloc);
    for (int i = 0; i < GetChildrenCount(); ++i)
        children.push_back(GetChild(i)->GetInstanceID());
    const SInt32 selfID = GetInstanceID();
    if (sendMessage && GetGameObjectPtr() != nullptr)
    {
        MessageData none;
        GetGameObjectPtr()->SendMessageAny(kRectTransformDimensionsChange, none);
    }
    for (SInt32 id : children)
    {
        Object* child = Object::IDToPointer(id);
        if (child == nullptr || !child->Is<RectTransform>())
            continue;
        // A receiver may also have moved the child elsewhere; it then follows its new parent.
        RectTransform* rt = static_cast<RectTransform*>(child);
        if (Object::IDToPointer(selfID) == this && rt->GetParent() != this)
            continue;
        rt->UpdateRectAndPropagate(sendMessage, nullptr);
    }
}

Vector2f RectTransform::GetAnchoredPosition()
{
    RectTransform_NestingScope scope;
    UpdateIfTransformDispatchIsDirty(true);
    return m_AnchoredPosition;
}

Rectf RectTransform::GetRect()
{
    RectTransform_NestingScope scope;
    UpdateIfTransformDispatchIsDirty(true);
    return m_Rect;
}

bool RectTransform::SetLayoutValue(Vector2f& field, const Vector2f& value)
{
    RectTransform_NestingScope scope;
    UpdateIfTransformDispatchIsDirty(true);
    if (AreWithinUlps(field.x, value.x, 10) && AreWithinUlps(field.y, value.y, 10))
        return false;
    field = value;
    UpdateRectAndPropagate(true, nullptr);
    return true;
}

bool RectTransform::SetAnchorMin(const Vector2f& value)
{
    return SetLayoutValue(m_AnchorMin, value);
}
bool RectTransform::SetAnchorMax(const Vector2f& value)
{
    return SetLayoutValue(m_AnchorMax, value);
}
bool RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    return SetLayoutValue(m_AnchoredPosition, value);
}
bool RectTransform::SetSizeDelta(const Vector2f& value)
{
    return SetLayoutValue(m_SizeDelta, value);
}
bool RectTransform::SetPivot(const Vector2f& value)
{
    return SetLayoutValue(m_Pivot, value);
}
