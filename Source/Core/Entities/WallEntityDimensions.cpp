/*
 * Draws a wall's length dimensions in 2D edition: on each side a label, two arrowheads, a line
 * and, with the selected look, a frame. Two dirty bindings drive this. The visibility binding
 * creates or destroys each side's parts and marks the layout binding dirty; that one reads the
 * first, records what the layout depends on, then lets placeDimensions move the nodes and
 * rebuildDimensionEntity rebuild the geometry. A null label pointer tells them that a side has no
 * dimension. The last two methods build and hide the lines shown while a material is dragged.
 */
#include <algorithm>
#include <cmath>

#include "Architecture/ControlPoint.h"
#include "Architecture/Object.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TextEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Entities/TranslateGripWall.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/Font.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/Logger.h"
#include "Platform/Profiler.h"

namespace core {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
// Lines, arrows, frames and label nodes all use this height, so a dimension lies in one horizontal
// plane.
constexpr float kDimensionHeight = 11.0f;
constexpr float kLabelSize = 12.0f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Creation and removal look parts up by these names, so both must go through this table or parts
// would be left behind.
struct DimensionSide {
    int code;
    const char* arrow;
    const char* arrowRenderable;
    const char* line;
    const char* lineRenderable;
    const char* frame;
    const char* frameRenderable;
};

// Index 0 is left and 1 is right; placeDimensions pairs these indexes with its segments, so the
// order matters.
const DimensionSide kSides[2] = {
    {arch::Wall::LeftSide, "leftArrow", "WallLeftArrows", "leftLine", "WallLeftArrowLine", "leftFrame",
     "WallLeftFrame"},
    {arch::Wall::RightSide, "rightArrow", "WallRightArrows", "rightLine", "WallRightArrowLine", "rightFrame",
     "WallRightFrame"},
};

// The world size of one pixel at the view centre.
float pixelSize(CameraManager* camera)
{
    // A missing camera or a zero, negative or non-finite projection gives 0.01, so sizes scaled by
    // it do not collapse or become NaN.
    const float s = camera ? camera->projectLength(0.0f).x : 0.0f;
    return std::isfinite(s) && s > 0.0f ? s : 0.01f;
}

float devicePixelRatio()
{
    // The result is used as a divisor, hence the fallback to 1.
    platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance();
    const float r = platform ? static_cast<float>(platform->devicePixelRatio()) : 1.0f;
    return std::isfinite(r) && r > 0.0f ? r : 1.0f;
}

float lineHeight(TextEntity* label)
{
    engine3D::Font* font = label ? label->getFont() : nullptr;
    return font && font->height() > 0.0f ? font->height() : kLabelSize;
}

void setPoints(SubEntity* part, const char* name, engine3D::EPrimitive mode,
               const std::vector<math::Vector3<float>>& points, float sortKey)
{
    // The renderable is made once and reused, so name, mode and sortKey count only on a part's
    // first call; later calls replace just the vertices. The part must not be null.
    engine3D::RenderableEntity* renderable = part->getRenderableEntity(0);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity(name);
        renderable->setGeometry(std::make_unique<engine3D::GeometryBuffer>(
            engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), mode, engine3D::EBufferUsage::DynamicDraw));
        renderable->setSortOrder(sortKey);
        part->setRenderable(0, renderable);
    }
    if (renderable->setVertices(points.size(), points.data())) {
        renderable->updateBoundingBox();
        part->refreshRenderable(0);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Which dimensions exist

bool WallEntity::hasSelectedLook() const
{
    // The look also comes from a selected opening or from a selected neighbour at either end, on
    // either side. During a capture the answer is false whatever is selected.
    bool openingSelected = false;
    bool look = isSelectedOrOpeningSelected(openingSelected);
    if (arch::Wall* wall = getWall())
        for (int end = 0; end < 2 && !look; ++end)
            for (int code : {arch::Wall::LeftSide, arch::Wall::RightSide}) {
                const WallEntity* neighbour = wallEntityOf(wall->neighbourWall(end, code));
                look = look || (neighbour && neighbour->isSelected());
            }
    return look && capturingMode() == ThumbnailManager::CapturingNone;
}

void WallEntity::createDimensionSide(int side)
{
    // May be called again for an existing side, since only absent parts are made. The frame is
    // left to the visibility binding because it depends on the selected look.
    const DimensionSide& names = kSides[side == arch::Wall::LeftSide ? 0 : 1];
    TextEntity*& label = side == arch::Wall::LeftSide ? m_leftDimensionLabel : m_rightDimensionLabel;
    if (!label) {
        label = new TextEntity(getEditorContext());
        label->setFont(getContext().getInterfaceFontFile(), kLabelSize);
        label->setHorizontalAlignment(2);
        label->setVerticalAlignment(2);
        label->setRenderableScalar(-1001.0f);
        label->onAddedToScene();
        getDimensionNode(side)->attachObject(label);
    }
    for (const char* part : {names.arrow, names.line})
        if (!getSubEntity(part))
            createSubEntity(part)->getMaterial()->setShader("DiffuseColor");
}

void WallEntity::removeDimensionSide(int side)
{
    const DimensionSide& names = kSides[side == arch::Wall::LeftSide ? 0 : 1];
    TextEntity*& label = side == arch::Wall::LeftSide ? m_leftDimensionLabel : m_rightDimensionLabel;
    // The label must leave its node and the scene before it is deleted. The null pointer then
    // makes a second call skip it and tells the layout binding that the side is gone.
    if (label) {
        getDimensionNode(side)->detachObject(label);
        label->onRemovedFromScene();
        delete label;
        label = nullptr;
    }
    for (const char* name : {names.arrow, names.line, names.frame})
        if (SubEntity* part = getSubEntity(name)) {
            part->removeAllRenderables();
            destroySubEntity(part);
        }
}

unsigned int WallEntity::dimentionsVisibleDirtyBinding()
{
    const unsigned int result = next(m_dimensionsVisibleDirty, m_dimensionsVisibleDirty.getStoredValue());
    arch::Wall* wall = getWall();
    const bool look = hasSelectedLook();
    const int capture = capturingMode();
    // If one of these conditions fails, both sides stay false and the loop below removes their
    // parts.
    const bool shown = wall && editionMode() == EditionModeStateEditionMode2D && isVisible() &&
                       capture != ThumbnailManager::CapturingThumbnail && isOnEditedStorey();
    Settings* settings = services().settings;
    const bool displayed = settings && settings->areWallCotationsDisplayed();
    bool sides[2] = {false, false};
    // The selected look shows both sides; otherwise a side needs the setting and a room. An
    // unselected wall with a room on its left only gets just the left dimension.
    for (int i = 0; i < 2 && shown; ++i)
        sides[i] = look || (displayed && wall->findSideRoom(kSides[i].code) != nullptr);

    // The conditions have been read by now, so creating and removing parts below adds no
    // dependencies to this binding.
    utilities::ScopedCaptureOff off;
    for (int i = 0; i < 2; ++i) {
        if (!sides[i]) {
            removeDimensionSide(kSides[i].code);
            continue;
        }
        createDimensionSide(kSides[i].code);
        SubEntity* frame = getSubEntity(kSides[i].frame);
        if (look && !frame) {
            frame = createSubEntity(kSides[i].frame);
            frame->getMaterial()->setShader("DiffuseColor");
        } else if (!look && frame) {
            frame->removeAllRenderables();
            destroySubEntity(frame);
        }
    }
    m_dimensionEntitiesDirty.markDirty();
    m_renderingStateDirty.markDirty();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Where they are


unsigned int WallEntity::dimensionEntitiesDirtyBinding()
{
    const unsigned int result = next(m_dimensionEntitiesDirty, m_dimensionEntitiesDirty.getStoredValue());
    // Brings the labels up to date before they are tested, and ties this binding to the visibility
    // one even on an early return.
    m_dimensionsVisibleDirty.get();
    arch::Wall* wall = getWall();
    if (!wall || (!m_leftDimensionLabel && !m_rightDimensionLabel))
        return result;
    math::Segment2f left, right;
    getSideSegments(left, right);
    // placeDimensions uses both control points unchecked, so a wall lacking one stops here. One
    // side segment of non-zero length is enough to go on.
    if (!wall->controlPoint(0) || !wall->controlPoint(1) || (left.start == left.end && right.start == right.end))
        return result;
    // The reads that make the lines follow the wall, the camera and the selection. The camera
    // is asked here, while reads are recorded: asked first with recording off, its own lazy
    // view would record nothing it depends on and stay as it was at start-up.
    wall->controlPoint(0)->position();
    wall->controlPoint(1)->position();
    const float s = pixelSize(cameraManager());
    // Clear of the grip while selected: its size is read here so that the lines follow it
    // once the grip has taken its on-screen scale.
    SceneRegistry* scene = services().sceneRegistry;
    const TranslateGripWall* grip = scene ? scene->getWallGrip(0) : nullptr;
    const bool besideGrip = isSelected() && grip && grip->getWallEntity() == this;
    // Without the grip the gap is five pixels plus a text line: with s = 0.01 and a line height of
    // 12, 0.05 + 0.12 = 0.17, before the division by the device pixel ratio.
    const float offset = besideGrip
        ? grip->getWidth()
        : s * 5.0f + s * lineHeight(m_leftDimensionLabel ? m_leftDimensionLabel : m_rightDimensionLabel);
    // The labels' texts follow the units and the way the language writes numbers.
    if (const Settings* settings = services().settings) {
        (void)settings->isInMeters();
        (void)settings->getLanguage();
    }
    utilities::ScopedCaptureOff off;
    placeDimensions(offset / devicePixelRatio());
    return result;
}

void WallEntity::placeDimensions(float o)
{
    arch::Wall* wall = getWall();
    math::Segment2f left, right;
    getSideSegments(left, right);
    const float s = pixelSize(cameraManager());
    const math::Vector2f d = left.end - left.start;
    const float length = d.length();
    // This is d turned by a right angle and scaled to length o. For a left side from (0, 0) to (4,
    // 0) it is (0, -o), and the right side moves the opposite way. A left side of zero length
    // leaves both unmoved.
    const math::Vector2f away = length > kEpsilon ? math::Vector2f(d.y, -d.x) * (o / length) : math::Vector2f();
    const math::Segment2f movedLeft(left.start + away, left.end + away);
    const math::Segment2f movedRight(right.start - away, right.end - away);

    const math::Vector2f axis = (wall->controlPoint(1)->position() - wall->controlPoint(0)->position())
                                    .normalizedOrZero(kEpsilon);
    // Folding the angle into -90 to 90 degrees keeps the text from standing upside down: 135
    // degrees becomes -45, the same line read from its other end.
    float angle = math::Vector2f::signedAngle(axis, math::Vector2f(1.0f, 0.0f));
    if (angle > kHalfPi)
        angle -= kPi;
    else if (angle < -kHalfPi)
        angle += kPi;
    const math::Quaternion<float> turn(std::cos(angle / 2), 0.0f, -std::sin(angle / 2), 0.0f);
    struct Placed {
        engine3D::SceneNode* node;
        const math::Segment2f& moved;
    };
    // Both nodes are placed even if a side has no label, so both must exist.
    for (const Placed& placed : {Placed{m_leftDimensionNode, movedLeft}, Placed{m_rightDimensionNode, movedRight}}) {
        math::Transform3<float> t = placed.node->getTransform();
        math::Transform3<float>::lookAt(t, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        t.position = planPoint((placed.moved.start + placed.moved.end) * 0.5f, kDimensionHeight);
        t.orientation = math::Quaternion<float>::multiply(turn, t.orientation);
        placed.node->setTransform(t);
    }
    for (int i = 0; i < 2; ++i) {
        TextEntity* label = getDimensionLabel(kSides[i].code);
        if (!label)
            continue;
        rebuildDimensionEntity(i == 0 ? left : right, i == 0 ? movedLeft : movedRight, s, label,
                               getSubEntity(kSides[i].line), getSubEntity(kSides[i].frame),
                               getSubEntity(kSides[i].arrow));
    }
}

// ---------------------------------------------------------------------------------------------
// One dimension

void WallEntity::rebuildDimensionEntity(const math::Segment2f& measured, const math::Segment2f& placed, float pixel,
                                        TextEntity* label, SubEntity* line, SubEntity* frame, SubEntity* arrows)
{
    Profiler::begin("WallEntity::rebuildDimensionEntity");
    const math::Vector3<float> p0 = planPoint(placed.start, kDimensionHeight);
    const math::Vector3<float> p1 = planPoint(placed.end, kDimensionHeight);
    math::Vector3<float> d = p1 - p0;
    // Taken before d is normalised, because c is reached by going this far from p0.
    const float half = d.length() / 2;
    d.normalize(kEpsilon);
    // A quarter turn about the vertical axis, so e lies in the plan at right angles to d and gives
    // arrows and frame their width.
    const math::Vector3<float> e =
        math::Quaternion<float>::rotatePoint(math::Quaternion<float>(0.70710677f, 0.0f, 0.70710677f, 0.0f), d);
    const math::Vector3<float> c = p0 + d * half;

    Localizer* localizer = services().localizer;
    // The text is set before its width is read for g; otherwise the frame would fit the previous
    // text.
    if (label)
        label->setText(localizer ? localizer->localizeLength(localizer->isInMeters(),
                                                             (measured.end - measured.start).length())
                                 : std::string());
    // Pixel sizes turned into world units. At 0.01 per pixel a is 0.08 and b is 0.12; a text 30
    // wide gives g = 0.35, and a line height of 12 gives f = 0.085, half the frame's height.
    const float a = 8.0f * pixel;
    const float b = 12.0f * pixel;
    const float g = ((label ? label->getTextWidth() : 0.0f) + 5.0f) * pixel;
    const float f = (lineHeight(label) + 5.0f) * pixel / 2;

    // Two segments run from the arrowheads to the middle, so c is listed twice. The name compared
    // here must match kSides, or the left line would get the right one's name.
    if (line)
        setPoints(line, line == getSubEntity("leftLine") ? "WallLeftArrowLine" : "WallRightArrowLine",
                  engine3D::EPrimitive::Lines, {p0 + d * a, c, p1 - d * a, c}, -1000.0f);
    // Each head is two triangles sharing the edge from tip to notch. The barbs lie b behind the
    // tip and the notch only a, which is where the line starts.
    if (arrows)
        setPoints(arrows, arrows == getSubEntity("leftArrow") ? "WallLeftArrows" : "WallRightArrows",
                  engine3D::EPrimitive::Triangles,
                  {p0, p0 + d * b - e * (a / 2), p0 + d * a, p0 + d * b + e * (a / 2), p0, p0 + d * a, p1,
                   p1 - d * b + e * (a / 2), p1 - d * a, p1 - d * b - e * (a / 2), p1, p1 - d * a},
                  -1001.0f);
    // Half the frame's height, so a shifted frame rests with one edge on the line; selection
    // chooses which side of it.
    const math::Vector3<float> shift = m_labelOffsetEnabled ? e * (isSelected() ? -f : f) : math::Vector3<float>();
    if (frame) {
        const math::Vector3<float> quad[4] = {c + e * f + d * (g / 2) + shift, c + d * (g / 2) - e * f + shift,
                                              c - d * (g / 2) - e * f + shift, c - d * (g / 2) + e * f + shift};
        engine3D::MeshData mesh;
        mesh.appendQuad(quad);
        mesh.computePlanarUVs(math::Vector2<float>(1.0f, 1.0f), 0.0f);
        frame->fillRenderable(0, frame == getSubEntity("leftFrame") ? "WallLeftFrame" : "WallRightFrame", mesh,
                              -1000.0f);
    }
    // Added to the position placeDimensions has just set. Without that reset the label would drift
    // further on each rebuild.
    if (engine3D::SceneNode* node = label ? label->getSceneNode() : nullptr)
        node->setPosition(node->getTransform().position + shift);
    Profiler::end("WallEntity::rebuildDimensionEntity");
}

// ---------------------------------------------------------------------------------------------
// Paint lines

void WallEntity::rebuildLineEntity(const math::Vector3<float>& bottom, const math::Vector3<float>& top,
                                   SubEntity* line)
{
    // Tested before Profiler::begin, so that each begin is matched by an end.
    if (!line)
        return;
    Profiler::begin("WallEntity::rebuildLineEntity");
    const math::Vector3<float> points[2] = {bottom, top};
    engine3D::RenderableEntity* renderable = line->getRenderableEntity(0);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity("WallPaintLine");
        auto buffer = std::make_unique<engine3D::GeometryBuffer>(
            engine3D::VertexFormat::get(engine3D::VAM_POSITION3D), engine3D::EPrimitive::Lines,
            engine3D::EBufferUsage::DynamicDraw);
        renderable->setGeometry(std::move(buffer));
        renderable->setSortOrder(-1000.0f);
        line->setRenderable(0, renderable);
    }
    if (renderable->setVertices(2, points)) {
        renderable->updateBoundingBox();
        line->refreshRenderable(0);
    }
    Profiler::end("WallEntity::rebuildLineEntity");
}

void WallEntity::hidePaintLines()
{
    // Only the visibility changes; paintDraggedMaterial rebuilds the geometry before it shows the
    // lines again.
    setPartVisible(m_startPaintLine, false);
    setPartVisible(m_endPaintLine, false);
}

} // namespace core
