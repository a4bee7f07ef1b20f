// Geometry the shaped colliders share: the convexity check that tells whether a point set makes a
// solver polygon, the rotation about Z of a quaternion, and the two thin adapters over the external
// polygon libraries (tessellation into convex pieces, union of overlapping outlines).
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

struct Quaternionf;

typedef dynamic_array<Vector2f> Physics2DPath;
typedef dynamic_array<Physics2DPath> Physics2DPathList;

// True when a solver polygon can be built from the points: 3 to 8 points, at least 3 of them apart
// by the squared weld distance, a gift-wrapped hull of at most 8 points, no hull edge shorter than
// the solver accepts and a finite area above epsilon.
bool Physics2DConvexPolygonCheck(const Vector2f* points, int count, float squaredWeldDistance);

// A stored collider size: a non-finite component replaces it with the fallback; components below
// 0.0001 are raised to it.
Vector2f Physics2DSanitiseSize(const Vector2f& size, const Vector2f& fallback);
// A size set from code: a change of at most 1e-5 (or NaN) is ignored and answers false; otherwise
// the sanitised size is stored and the caller rebuilds its shapes.
bool Physics2DApplySize(Vector2f& stored, const Vector2f& size);
// A stored edge radius: negative or non-finite gives 0, at most 1000000.
float Physics2DSanitiseEdgeRadius(float radius);

// The angle in radians about Z of a rotation, taking the quaternion with a non-negative w.
float Physics2DAngleAboutZ(const Quaternionf& rotation);

// Tessellates closed contours with the odd winding rule into convex polygons of at most maxVertices
// counter-clockwise vertices. Answers false (and nothing) when the tessellator fails or makes none.
bool Physics2DTessellateContours(const Physics2DPathList& contours, int maxVertices,
                                 Physics2DPathList& outPolygons);

// The union of the paths (non-zero fill rule), cleaned of points closer than cleanDistance, in
// integer space scaled by 10^7. False when the union is empty.
bool Physics2DUnitePaths(const Physics2DPathList& paths, double cleanDistance, Physics2DPathList& outPaths);
