// Polygon2D: a list of paths, each a dynamic_array of Vector2f (outlines of 2D colliders and
// sprite shapes). Every path array is allocated under kMemDynamicArray; copying a polygon copies
// every path. Serialized as "m_Paths" (a vector of vectors of Vector2f).
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;

    Polygon2D() : m_Paths(kMemDynamicArray) {}

    size_t GetPathCount() const { return m_Paths.size(); }
    // Index must be below GetPathCount().
    const Path& GetPath(size_t index) const { return m_Paths[index]; }
    size_t GetTotalPointCount() const;
    bool IsEmpty() const { return m_Paths.empty(); }

    // Frees all paths and leaves none.
    void Clear();
    // Resizes the path list; new paths are empty, removed paths are freed.
    void SetPathCount(size_t count);
    // Replaces path `index` with a copy of the points. Index 0 on a polygon without paths creates
    // the first path. Any other index outside the paths logs "Failed setting path. Index is out of
    // bounds." and changes nothing (result false).
    bool SetPath(size_t index, const Vector2f* points, size_t count);
    // Makes the polygon exactly one path holding a copy of the points.
    void SetPoints(const Vector2f* points, size_t count);
    // Sets every point with a non-finite coordinate to (0, 0).
    void Sanitise();
    // Replaces the paths with one polygon of `pointCount` points (none for a count <= 0) on the
    // ellipse of the given radii around `center`, counter-clockwise from the +x axis.
    void GenerateRegularPolygon(int pointCount, const Vector2f& radius, const Vector2f& center);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    static Path MakePath() { return Path(kMemDynamicArray); }

    dynamic_array<Path> m_Paths;
};
