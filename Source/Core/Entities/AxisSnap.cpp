/*
 * Aligns a point on nearby control points, one axis at a time. One pass looks for the closest y
 * and the other for the closest x, so the two coordinates may come from different points. With p
 * (2, 3), a tolerance of 0.1 and candidates (5, 3.04) and (2.05, 9), the result is (2.05, 3.04).
 */
#include "Core/Entities/AxisSnap.h"

#include <algorithm>
#include <cmath>

#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Math/AABB2.h"

namespace core {

AxisSnap alignOnAxes(arch::Storey* storey, const std::vector<arch::ControlPoint*>& extra,
                     const std::vector<arch::ControlPoint*>& excluded, const math::Vector2<float>& p, float tol)
{
    AxisSnap result;
    result.snapped = p;
    auto pass = [&](bool alongY) {
        std::vector<arch::ControlPoint*> candidates = extra;
        if (storey) {
            const math::AABB2f box = alongY ? math::AABB2f({-50.0f, p.y - tol}, {50.0f, p.y + tol})
                                            : math::AABB2f({p.x - tol, -50.0f}, {p.x + tol, 50.0f});
            storey->queryControlPointsInBox(box, candidates);
        }
        float limit = tol;
        for (const arch::ControlPoint* c : candidates) {
            if (!c || std::find(excluded.begin(), excluded.end(), c) != excluded.end())
                continue;
            // Measured from p and not from the snapped point, so the order of the two passes does
            // not matter.
            const float distance = alongY ? std::fabs(c->position().y - p.y) : std::fabs(c->position().x - p.x);
            // A point exactly at the tolerance does not count, and of equally near points the
            // first one wins.
            if (distance < limit) {
                limit = distance;
                if (alongY) {
                    result.snapped.y = c->position().y;
                    result.yFound = true;
                } else {
                    result.snapped.x = c->position().x;
                    result.xFound = true;
                }
            }
        }
    };
    pass(true);
    pass(false);
    return result;
}

} // namespace core
