// View-volume helpers for culling and shadows: projected bounds of convex solids, spot light cone
// corners, the eight world-space corners of a clip-space cube and slices of it along its depth.
// Corner order everywhere: the near face (-1,-1), (+1,-1), (+1,+1), (-1,+1), then the far face in
// the same order.
#pragma once
#include "Runtime/Core/Math/Intersection.h"

class Matrix4x4f;

// Faces are consecutive runs of `vertices`: face f uses the next faceVertexCounts[f] vertices.
// Each face is taken to clip space, clipped against w >= 0 then z + w >= 0, divided by w, and the
// min/max of the remaining x, y, z returned (not clamped to the view). With nothing left the box
// stays empty (min +inf, max -inf). A vertex left exactly on w = 0 cannot be divided and is skipped.
void CalculateProjectedConvexBounds(const Vector3f* vertices, const int* faceVertexCounts, int faceCount,
                                    const Matrix4x4f& worldToClip, MinMaxAABB* outBounds);

// outCorners[0] is the apex (the matrix translation); then the four far corners at
// apex + range * axis2 +- (range / cotangent) * axis0 +- (range / cotangent) * axis1 in the order
// (-,-), (+,-), (+,+), (-,+) of the two side axes.
void CalculateSpotLightCorners(const Matrix4x4f& lightToWorld, Vector3f* outCorners, float range,
                               float cotangent);

// World corners of the clip cube through the inverse view-projection, each divided by its w; a
// corner with |w| <= 1e-7 becomes the zero vector. Two names for one operation.
void ExtractFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f* outCorners);
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f* outCorners);

// The part of the frustum between two fractions (0 = near, 1 = far) of its depth, measured along
// each of the four edges.
void GetFrustumSliceCorners(const Vector3f* corners, float startFraction, float endFraction,
                            Vector3f* outSliceCorners);
// A bounding sphere of the eight slice corners: their centroid and the largest distance to it.
Sphere GetFrustumSliceSphere(const Vector3f* sliceCorners);

// Most points ClipFrustumSliceToBounds can return: 6 faces clipped by 6 planes (10 points each)
// plus the 8 box corners.
inline constexpr int kMaxFrustumSliceClipPoints = 68;
// The vertices of the intersection of the (convex) slice with the box: slice faces clipped to the
// box plus the box corners inside the slice. Points may repeat. Returns the count (0 when disjoint);
// `outPoints` holds kMaxFrustumSliceClipPoints.
int ClipFrustumSliceToBounds(const Vector3f* sliceCorners, const MinMaxAABB& bounds, Vector3f* outPoints);
