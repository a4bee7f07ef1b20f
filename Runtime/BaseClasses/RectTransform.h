// RectTransform: a Transform that also carries a rectangle laid out against its parent's rectangle
// (UI elements). Anchors pick a sub-rectangle of the parent (normalised, min..max), the size delta
// is added to it, the pivot places the rectangle around the transform's origin, and the anchored
// position is the pivot's offset from the anchors' reference point; the transform's local x and y
// follow from them. Moving or re-parenting the transform from outside leaves the layout "pending":
// it is noticed through the transform change dispatch and applied before the next layout read.
#pragma once
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

// Sent to a rect transform's game object when its rectangle changed size or place.
extern EngineMessage kRectTransformDimensionsChange;

class RectTransform : public Transform
{
    KOVRA_DECLARE_OBJECT(RectTransform, Transform)
public:
    RectTransform(MemLabelId label, ObjectCreationMode mode);

    void AwakeWithMode(int awakeMode) override;

    // Plain reads of the stored layout values.
    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }
    // Applies pending layout first (a move from outside changes the anchored position).
    Vector2f GetAnchoredPosition();
    // The rectangle in the transform's own space, after pending layout.
    Rectf GetRect();

    // Setters: false (nothing changes) when both components are within 10 units in the last place
    // of the stored ones; otherwise store, re-lay out this rect transform and its children, true.
    bool SetAnchorMin(const Vector2f& value);
    bool SetAnchorMax(const Vector2f& value);
    bool SetAnchoredPosition(const Vector2f& value);
    bool SetSizeDelta(const Vector2f& value);
    bool SetPivot(const Vector2f& value);

    // Applies the pending layout of this rect transform, unless a layout update is already running
    // further up the stack (nesting above 1).
    void UpdateIfTransformDispatchIsDirty(bool sendMessage);
    // Recomputes the rectangle (or takes newRect) and the transform's local x, y; when the rectangle
    // changed, sends kRectTransformDimensionsChange (with sendMessage) and re-lays out the children.
    void UpdateRectAndPropagate(bool sendMessage, const Rectf* newRect);

    // For a rect transform that has just replaced a plain Transform: keeps the transform's current local
    // position by deriving the anchored position from it (the other layout values stay as they are).
    void AdoptLocalPositionInternal();

    // Called after awake when the script manager exists, so script-side drivers re-apply the values
    // they drive. Installed by the scripting layer; null does nothing.
    typedef void (*ReapplyDrivenPropertiesHook)(RectTransform& rectTransform);
    static void SetReapplyDrivenPropertiesHook(ReapplyDrivenPropertiesHook hook);

    // Units-in-the-last-place distance test of the setters: floats of different sign are close only
    // when equal (+0 and -0); otherwise the magnitude bits are compared as integers.
    static bool AreWithinUlps(float a, float b, UInt32 ulps);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool SetLayoutValue(Vector2f& field, const Vector2f& value);
    Rectf GetParentRect() const;
    Rectf ComputeRect() const;
    Vector2f GetAnchorReference() const;
    // Writes the transform's local x, y from the layout and forgets the change this write causes.
    void ApplyLayoutPosition();

    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    Rectf m_Rect;
};

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", 0);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", 0);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", 0);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", 0);
    transfer.Transfer(m_Pivot, "m_Pivot", 0);
}
