#pragma once

#include "Engine3D/GUI/GUIGestureRecognizer.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

#include <functional>
#include <optional>
#include <vector>

namespace arch {
class Element;
class Node;
class Storey;
} // namespace arch

namespace core {

class CameraManager;
class EditorContext;
class ElementEntity;
class MergeSolver;
class SceneManager;
class SelectionModel;
class StoreyNode;
class Transaction;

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
math::Vector3<float> castOnPlane(const EditorContext& context, const math::Vector2<int>& pixel, float height);
// The plan position (z, x) of a world point.
inline math::Vector2f planOf(const math::Vector3<float>& world) { return {world.z, world.x}; }

// Each null without the scene.
SceneManager* sceneManager(const EditorContext& context);
CameraManager* cameraManager(const EditorContext& context);
StoreyNode* activeStoreyNode(const EditorContext& context);
arch::Storey* activeStorey(const EditorContext& context);
// The plan view's width in metres; the merge solver's default when no camera tells it.
float orthoViewWidth(const EditorContext& context);
// Clears the selection and selects the entities among `entities` whose element is one of
// `elements`.
void selectOnly(SelectionModel& selection, const std::vector<ElementEntity*>& entities,
                const std::vector<const arch::Element*>& elements);

// The tracers' start alignment tolerance as a share of the view width.
constexpr float kTraceSnapShare = 0.01f;
// A drag's move: near the view's border the view scrolls, in 3D as in the plan.
void scrollAtBorder(const EditorContext& context, const engine3D::GUIPixel& pixel);
// The plan position under the pixel, clamped to the site.
math::Vector2f planAt(const EditorContext& context, const engine3D::GUIPixel& pixel);
// A tracer's drag begin: holds the border scroll, and gives the active storey and the start
// aligned to the storey's control points within 1 % of the view width.
arch::Storey* beginTrace(const EditorContext& context, const engine3D::GUIGestureState& gesture,
                         math::Vector2f& start);

// A tracer's drag end: lets the border scroll go and, when something was traced, keeps the
// solver's last frame, runs `finish` and closes the transaction, kept only when the trace made
// nothing invalid.
void endTrace(EditorContext& context, const engine3D::GUIGestureState& gesture, arch::Storey* storey,
              MergeSolver* solver, Transaction& trace, bool traced,
              const std::function<void()>& finish = {});

struct WallSize {
    float height;
    float halfThickness;
};
// The architecture's default wall height and half its default thickness.
WallSize defaultWallSize(const arch::Storey* storey);
// Sets the four anchor sides of a new wall node; visibility only when given.
void shapeNodeSides(arch::Node* node, const WallSize& size, bool forTerrain, std::optional<bool> visible = {});

} // namespace toolGestures
} // namespace core
