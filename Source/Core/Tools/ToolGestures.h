#pragma once

#include "Engine3D/GUI/GUIGestureRecognizer.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace arch {
class Storey;
}

namespace core {

class CameraManager;
class ElementEntity;
class SceneManager;
class StoreyNode;

// What the tools share in reading a gesture and finding what it acts on.
namespace toolGestures {

// Everything drawn lies within this distance of the origin on each plan axis.
constexpr float kSiteHalfExtent = 50.0f;

// Touch (no buttons) or a mouse gesture with the primary button.
bool isPrimary(const engine3D::GUIGestureState& gesture);
// A primary gesture with at most one touch point.
bool isSingleDrag(const engine3D::GUIGestureState& gesture);
float clampToSite(float value);
math::Vector2<int> pixelOf(const engine3D::GUIPixel& pixel);
// The pixel cast onto the horizontal plane at the height; the origin without a scene manager.
math::Vector3<float> castOnPlane(const math::Vector2<int>& pixel, float height);
// The plan position (z, x) of a world point.
inline math::Vector2f planOf(const math::Vector3<float>& world) { return {world.z, world.x}; }

SceneManager* sceneManager();
CameraManager* cameraManager();
StoreyNode* activeStoreyNode();
arch::Storey* activeStorey();
// The plan view's width in metres; the merge solver's default when no camera tells it.
float orthoViewWidth();

} // namespace toolGestures
} // namespace core
