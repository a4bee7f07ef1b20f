// KovraEngine.RectTransform: the transform of 2D layout. Its anchors, pivot, size delta, anchored
// position and rectangle live in the engine (internal calls); the corner queries and the layout
// helpers are script code over them. The reapplyDrivenProperties event is raised by the engine
// through SendReapplyDrivenProperties when driven values must be applied again.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "script-api/core/Transform.h"
#include "script-api/core/math/Rect.h"

namespace kovraengine
{
class RectTransform;

class ReapplyDrivenProperties : public aotrun::DelegateOf<void(RectTransform*)>
{
    AOTRUN_CLASS(ReapplyDrivenProperties, aotrun::MulticastDelegate)
};

class RectTransform : public Transform
{
    AOTRUN_CLASS(RectTransform, Transform)

    // The sides PlaceAgainstParentEdge names: 0 left, 1 right, 2 top, 3 bottom.
    enum Edge : int32_t
    {
        kEdgeLeft = 0,
        kEdgeRight = 1,
        kEdgeTop = 2,
        kEdgeBottom = 3,
    };

    static aotrun::Event<ReapplyDrivenProperties> s_ReapplyDrivenProperties;
    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void SendReapplyDrivenProperties(RectTransform* driven);

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    // Corners 0..3 of the rectangle (bottom left, top left, top right, bottom right); an array
    // shorter than 4 (or null) is logged and left untouched.
    void GetLocalCorners(aotrun::Array<Vector3>* fourCornersArray);
    void GetWorldCorners(aotrun::Array<Vector3>* fourCornersArray);
    void PlaceAgainstParentEdge(int32_t edge, float inset, float size);
    void SetSizeAlongAxis(int32_t axis, float size);
    Vector2 ParentRectSize();
};
} // namespace kovraengine
