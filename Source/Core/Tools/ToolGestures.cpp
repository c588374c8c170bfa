/*
 * Turns a gesture and the editor context into what the tracing tools work with: plan positions
 * inside the site, the active storey, tolerances relative to the view, and the shared start and
 * end of a trace. Positions go from pixel to ground plane to plan axes and are clamped last.
 * beginTrace and endTrace form a pair around a drag, and the caller opens the transaction
 * somewhere between them. Nothing is stored here: storey, solver and transaction stay with the
 * calling tool.
 */
#include "Core/Tools/ToolGestures.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Storey.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Entities/MergeSolver.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"

namespace core {
namespace toolGestures {

// Bit 0 is the primary button, so a mask of 3 passes and a mask of 2 does not.
bool isPrimary(const engine3D::GUIGestureState& gesture) { return gesture.buttons == 0 || (gesture.buttons & 1) != 0; }

bool isSingleDrag(const engine3D::GUIGestureState& gesture) { return isPrimary(gesture) && gesture.pointerCount <= 1; }

float clampToSite(float value)
{
    // NaN fails every comparison, so the min and max below would turn it into 50 and put the point
    // on the site's edge; here it becomes 0, as infinities do.
    if (!std::isfinite(value))
        return 0.0f;
    return std::max(-kSiteHalfExtent, std::min(kSiteHalfExtent, value));
}

math::Vector2<int> pixelOf(const engine3D::GUIPixel& pixel) { return {pixel.x, pixel.y}; }

math::Vector3<float> castOnPlane(const EditorContext& context, const math::Vector2<int>& pixel, float height)
{
    SceneManager* scene = sceneManager(context);
    if (!scene)
        return {0, 0, 0};
    // A point p lies on the plane when normal·p + d = 0, hence the negated height: for height 2.5,
    // d is -2.5 and the plane is y = 2.5.
    PickPlane plane;
    plane.normal = {0, 1, 0};
    plane.d = -height;
    return scene->screenToPlane(pixel, plane);
}

SceneManager* sceneManager(const EditorContext& context) { return context.getServices().scene; }

CameraManager* cameraManager(const EditorContext& context)
{
    SceneManager* scene = sceneManager(context);
    return scene ? scene->getCameraManager() : nullptr;
}

StoreyNode* activeStoreyNode(const EditorContext& context)
{
    ArchitectureSiteManager* sites = context.getServices().sites;
    ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    return site ? site->getActiveStoreyNode() : nullptr;
}

arch::Storey* activeStorey(const EditorContext& context)
{
    StoreyNode* node = activeStoreyNode(context);
    return node ? node->getStorey() : nullptr;
}

float orthoViewWidth(const EditorContext& context)
{
    CameraManager* camera = cameraManager(context);
    const float width = camera ? camera->getOrthoViewWidth() : 0.0f;
    // Callers multiply the width by a share to get a tolerance, so a zero or non-finite width must
    // not get through. The fallback of 20 gives beginTrace a tolerance of 0.2.
    return std::isfinite(width) && width > 0.0f ? width : 20.0f;
}

void scrollAtBorder(const EditorContext& context, const engine3D::GUIPixel& pixel)
{
    if (CameraManager* camera = cameraManager(context))
        camera->updateBorderScrolling(pixelOf(pixel), false, true);
}

math::Vector2f planAt(const EditorContext& context, const engine3D::GUIPixel& pixel)
{
    // World z becomes plan x: a hit at world (3, 0, 60) is plan (60, 3) and comes out as (50, 3).
    const math::Vector2f plan = planOf(castOnPlane(context, pixelOf(pixel), 0.0f));
    return {clampToSite(plan.x), clampToSite(plan.y)};
}

arch::Storey* beginTrace(const EditorContext& context, const engine3D::GUIGestureState& gesture,
                         math::Vector2f& start)
{
    if (CameraManager* camera = cameraManager(context))
        camera->setBorderScrollSuppressed(true);
    // From the press: the drag is only recognised some pixels further on, and a shape started
    // there would miss the corner the user pressed on.
    const bool pressed = gesture.origin.x != engine3D::GUIGestureState::kUnset;
    // kUnset in x marks a press that was not recorded; the point where the drag was recognised
    // then has to do.
    start = planAt(context, pressed ? gesture.origin : gesture.gestureStart);
    arch::Storey* storey = activeStorey(context);
    const float tolerance = orthoViewWidth(context) * kTraceSnapShare;
    start = SceneManager::computeAxisSnap(storey, {}, {}, start, tolerance, context.getServices().settings).snapped;
    return storey;
}

void selectOnly(SelectionModel& selection, const std::vector<ElementEntity*>& entities,
                const std::vector<const arch::Element*>& elements)
{
    selection.clear(true);
    for (ElementEntity* entity : entities)
        if (entity && std::find(elements.begin(), elements.end(), entity->getElement()) != elements.end())
            selection.select(entity, false);
}

void endTrace(EditorContext& context, const engine3D::GUIGestureState& gesture, arch::Storey* storey,
              MergeSolver* solver, Transaction& trace, bool traced, const std::function<void()>& finish)
{
    // Comes before the early return, so scrolling also stops after a drag that drew nothing.
    if (CameraManager* camera = cameraManager(context))
        camera->stopBorderScrolling(pixelOf(gesture.current), false);
    // The transaction is left as it is on this path; closing it is up to the caller.
    if (!traced || !storey)
        return;
    // Read before the last frame is kept and `finish` runs, since `finish` may change the storey.
    // Both readings must be free of invalid elements for the trace to be kept: invalid before and
    // valid after still ends it with false.
    const bool invalidBefore = storey->hasInvalidElement();
    if (solver)
        solver->keepFrame();
    if (finish)
        finish();
    trace.end(!invalidBefore && !storey->hasInvalidElement());
}

WallSize defaultWallSize(const arch::Storey* storey)
{
    const arch::Architecture* architecture = storey ? storey->getArchitecture() : nullptr;
    const float height = architecture ? architecture->getDefaultWallHeight() : arch::Architecture::DefaultWallHeight;
    const float thickness =
        architecture ? architecture->getDefaultWallThickness() : arch::Architecture::DefaultWallThickness;
    // Halved because shapeNodeSides gives each of an anchor's two sides its own thickness: a 0.2
    // wall gets 0.1 per side.
    return {height, 0.5f * thickness};
}

void shapeNodeSides(arch::Node* node, const WallSize& size, bool forTerrain, std::optional<bool> visible)
{
    if (!node)
        return;
    for (int anchor = 0; anchor < 2; ++anchor)
        for (int side = 0; side < 2; ++side)
            if (arch::NodeAnchorSide* s = node->anchorSide(anchor, side)) {
                s->setHeight(size.height);
                s->setThickness(size.halfThickness);
                s->setForTerrain(forTerrain);
                // Tests whether a value was given, not the value itself: an optional holding false
                // still gets here and hides the side.
                if (visible)
                    s->setVisible(*visible);
            }
}

} // namespace toolGestures
} // namespace core
