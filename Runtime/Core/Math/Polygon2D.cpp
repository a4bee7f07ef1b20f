// Polygon2D path editing.
#include "Runtime/Core/Math/Polygon2D.h"

#include <cmath>

#include "Runtime/Core/Logging/Log.h"

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return total;
}

void Polygon2D::Clear()
{
    m_Paths.clear();
}

void Polygon2D::SetPathCount(size_t count)
{
    if (count < m_Paths.size())
    {
        m_Paths.erase(m_Paths.begin() + count, m_Paths.end());
        return;
    }
    m_Paths.reserve(count);
    while (m_Paths.size() < count)
        m_Paths.push_back(MakePath());
}

bool Polygon2D::SetPath(size_t index, const Vector2f* points, size_t count)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.push_back(MakePath());
    if (index >= m_Paths.size())
    {
        LOG_ERROR("Failed setting path. Index is out of bounds.");
        return false;
    }
    m_Paths[index].assign(points, points + count);
    return true;
}

void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    SetPathCount(1);
    m_Paths[0].assign(points, points + count);
}

void Polygon2D::Sanitise()
{
    for (Path& path : m_Paths)
        for (Vector2f& p : path)
            if (!IsFinite(p))
                p = Vector2f(0.0f, 0.0f);
}

void Polygon2D::GenerateRegularPolygon(int pointCount, const Vector2f& radius, const Vector2f& center)
{
    SetPathCount(1);
    Path& path = m_Paths[0];
    path.clear();
    if (pointCount <= 0)
        return;
    path.reserve(static_cast<size_t>(pointCount));
    const double step = 2.0 * 3.14159265358979323846 / pointCount;
    for (int i = 0; i < pointCount; ++i)
    {
        const double angle = step * i;
        path.push_back(Vector2f(center.x + radius.x * static_cast<float>(std::cos(angle)),
                                center.y + radius.y * static_cast<float>(std::sin(angle))));
    }
}
