#pragma once

#include <string>

#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace core {

class Entity;
class SubEntity;
struct Services;

// What every grip shares: a picture on a flat quad in two parts, the plain one and its overlay
// copy drawn over everything; shown only outside thumbnail captures; kept the same size on
// screen wherever it stands.
struct GripPicture {
    static constexpr unsigned int kRenderMask = 512u;
    static constexpr int kOverlayGroup = 5;
    static constexpr float kScaleDamping = 0.98f;

    // Builds the two parts of `entity`, each with its renderable and own copy of the quad, both
    // hidden.
    static void build(Entity& entity, const std::string& mainPart, const std::string& overlayPart,
                      const std::string& mainRenderable, const std::string& overlayRenderable,
                      const std::string& picture, const math::Vector3<float> corners[4],
                      const math::Vector2<float> uvs[4], SubEntity*& main, SubEntity*& overlay);
    // The request, unless a thumbnail is being captured (both are tracked reads).
    static bool shown(const Services& services, bool requested);
    static void applyVisibility(SubEntity* main, SubEntity* overlay, bool shown);
    // The factor that keeps one unit about one pixel at `point`; 1 without a camera.
    static float screenScale(const Services& services, const math::Vector3<float>& point,
                             float damping = kScaleDamping);
    // A dirty counter's next value: 0 on its first evaluation, one more on each after.
    template <typename Counter>
    static unsigned int nextCount(const Counter& counter)
    {
        return counter.isNeverEvaluated() ? 0u : counter.getStoredValue() + 1u;
    }
};

} // namespace core
