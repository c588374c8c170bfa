/*
 * Answers what lies under a pixel or a small square by running the scene's picking pass into a
 * queue of its own and testing the collected triangles on the CPU. Both picks convert the event
 * position to clip coordinates, fill the queue, and then visit the groups in key order, lending
 * each group's frustum to the camera. pickAt intersects a ray and returns one object, while
 * pickInRect rasterises each candidate into its own depth grid. PickScope gives the camera its
 * frustum back and empties the queue at the end. setViewport must have supplied a sized viewport
 * first, or picks find nothing.
 */
#include "Engine3D/Scene/PickLayer.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/MovableObject.h"
#include "Engine3D/Scene/Scene.h"
#include "Math/Segment2.h"

namespace engine3D {

namespace {

constexpr std::uint32_t kTriangles = 4;
constexpr std::uint32_t kDepthBufferBit = 0x100;
constexpr float kFarthest = 3.4028235e38f;

// Drops w without dividing, which suits affine matrices such as a world matrix and its inverse.
math::Vector3<float> transformPoint(const math::Matrix4<float>& m, const math::Vector3<float>& p)
{
    const math::Vector4<float> r = math::Matrix4<float>::transformVector4(m, {p.x, p.y, p.z, 1.0f});
    return {r.x, r.y, r.z};
}

// Restores the camera's frustum and empties the pick groups however a pick leaves.
class PickScope {
public:
    // Must be built before the first group's frustum is copied in, since it saves whatever the
    // camera holds at that moment.
    PickScope(Camera* camera, PickableQueue* queue) : m_camera(camera), m_queue(queue), m_saved(camera->getFrustum()) {}
    ~PickScope()
    {
        m_queue->clearGroups();
        m_camera->copyFrustum(m_saved);
    }
    // A copy would clear the groups and restore the frustum a second time, possibly in the middle
    // of a pick.
    PickScope(const PickScope&) = delete;
    PickScope& operator=(const PickScope&) = delete;

private:
    Camera* m_camera;
    PickableQueue* m_queue;
    Frustum m_saved;
};

bool isExcluded(const std::vector<Pickable*>& exclusions, const Pickable* p)
{
    return std::find(exclusions.begin(), exclusions.end(), p) != exclusions.end();
}

} // namespace

PickLayer::PickLayer(Viewport* viewport) { setViewport(viewport); }

// Unregisters the listener and deletes the queue through the same path as a viewport change.
PickLayer::~PickLayer() { setViewport(nullptr); }

void PickLayer::setViewport(Viewport* viewport)
{
    if (viewport == m_viewport)
        return;
    if (m_viewport)
        m_viewport->removeListener(this);
    // The queue was built for the old viewport, so it is replaced rather than reused.
    delete m_queue;
    m_queue = nullptr;
    // Reset here because updatePickSize ignores a zero size, and the old viewport's size would
    // otherwise survive.
    m_pickWidth = m_pickHeight = 0;
    m_viewport = viewport;
    if (!m_viewport)
        return;
    m_queue = new PickableQueue(m_viewport);
    m_queue->copyGroupsFrom(*m_viewport->getRenderQueue());
    m_queue->setCamera(m_viewport->getCamera());
    m_viewport->addListener(this);
    updatePickSize(m_viewport->getWidth(), m_viewport->getHeight());
}

void PickLayer::setPixelRatio(float ratio)
{
    if (ratio == 0.0f || ratio == m_pixelRatio)
        return;
    m_pixelRatio = ratio;
    if (m_viewport)
        updatePickSize(m_viewport->getWidth(), m_viewport->getHeight());
}

void PickLayer::updatePickSize(int width, int height)
{
    // A viewport collapsed to zero keeps its last usable pick size.
    if (width == 0 || height == 0)
        return;
    // Fractions are cut off: a width of 101 at ratio 1.5 gives 151.
    m_pickWidth = static_cast<int>(static_cast<float>(width) * m_pixelRatio);
    m_pickHeight = static_cast<int>(static_cast<float>(height) * m_pixelRatio);
}

void PickLayer::onViewportSizeChanged(int width, int height) { updatePickSize(width, height); }

void PickLayer::onViewportCameraChanged(Camera* camera)
{
    if (m_queue)
        m_queue->setCamera(camera);
}

bool PickLayer::toPickPixels(float x, float y, float& nx, float& ny) const
{
    // A viewport that was never sized picks nothing rather than dividing by zero.
    if (!m_viewport || !m_queue || m_pickWidth <= 0 || m_pickHeight <= 0)
        return false;
    // Truncates to a whole pick pixel, so all positions inside one pixel give the same ray.
    const int px = static_cast<int>((x - static_cast<float>(m_viewport->getX())) * m_pixelRatio);
    const int py = static_cast<int>((y - static_cast<float>(m_viewport->getY())) * m_pixelRatio);
    nx = static_cast<float>(px) * 2.0f / static_cast<float>(m_pickWidth) - 1.0f;
    // Flips y, as events count from the top and clip space from the bottom. In an 800 by 600
    // viewport at the origin with ratio 1, the event (200, 150) becomes (-0.5, 0.5).
    ny = static_cast<float>(m_pickHeight - py) * 2.0f / static_cast<float>(m_pickHeight) - 1.0f;
    return true;
}

// The caller must have checked that the camera has a scene. A negative radius leaves pickRadius
// unchanged.
void PickLayer::fillQueue(Camera* camera, float nx, float ny, float radius)
{
    const Ray ray = camera->unprojectRay(nx, ny);
    // The ray has to be in the queue before the traversal starts, because getPickRay hands it out
    // from there.
    m_queue->rayDirection = ray.direction;
    m_queue->rayOrigin = ray.origin;
    if (radius >= 0.0f)
        m_queue->pickRadius = radius;
    if (m_queue->getCamera() != camera)
        m_queue->setCamera(camera);
    camera->getSceneFromNode()->fillRenderQueue(m_queue, RENDER_PASS_PICKING, camera->pickMask);
}

Pickable* PickLayer::pickAt(float x, float y, math::Vector3<float>* worldPoint)
{
    float nx = 0, ny = 0;
    if (!toPickPixels(x, y, nx, ny))
        return nullptr;
    // The pixel as the clip rectangles count it: pick pixels, y from the bottom.
    const int px = static_cast<int>((x - static_cast<float>(m_viewport->getX())) * m_pixelRatio);
    const int py = m_pickHeight - static_cast<int>((y - static_cast<float>(m_viewport->getY())) * m_pixelRatio);
    Camera* camera = m_viewport->getCamera();
    if (!camera || !camera->getSceneFromNode())
        return nullptr;
    fillQueue(camera, nx, ny, -1.0f);

    PickScope scope(camera, m_queue);
    Pickable* best = nullptr;
    std::vector<Pickable*> slots;
    slots.reserve(m_queue->getGroups().size());
    for (const auto& entry : m_queue->getGroups()) {
        auto* group = dynamic_cast<PickableGroup*>(entry.second);
        if (!group) {
            slots.push_back(nullptr);
            continue;
        }
        // Groups can have different projections, so the ray is computed anew for each one.
        camera->copyFrustum(group->getFrustum());
        Ray ray = camera->unprojectRay(nx, ny);
        ray.direction = ray.direction.normalizedOrZero(math::kEpsilon);
        // Starts afresh per group, so distances compete only inside a group and never across two
        // projections.
        float bestDistance = kFarthest;
        Pickable* hit = nullptr;
        for (const PickRecord& record : group->getRecords()) {
            const GeometryBuffer* geometry = record.geometry;
            if (!geometry || geometry->mode() != kTriangles || !record.pickable ||
                !record.pickable->pickClipContains(px, py))
                continue;
            const math::Matrix4<float>& world = record.pickable->getRenderable()->getWorldMatrix();
            const math::Matrix4<float> inverse = math::inverse(world);
            const math::Vector3<float> localOrigin = transformPoint(inverse, ray.origin);
            // Left unnormalised on purpose of comparison: t then keeps measuring world distance
            // for every record. With a world scale of 2, a unit direction becomes 0.5 long
            // locally, and a triangle 10 away in the world, 5 locally, still gives t = 10.
            const math::Vector3<float> localDirection = transformPoint(inverse, ray.origin + ray.direction) - localOrigin;
            const GeometryBuffer::PickView view = geometry->pickView();
            bool recordHit = false;
            // An incomplete last triangle is left out: 7 indices give two triangles.
            for (std::size_t i = 0; i + 2 < view.indexCount; i += 3) {
                const std::size_t a = view.indices[i], b = view.indices[i + 1], c = view.indices[i + 2];
                if (a >= view.vertexCount || b >= view.vertexCount || c >= view.vertexCount)
                    continue;
                float t = 0.0f;
                if (math::rayTriangleIntersection(view.position(a), view.position(b), view.position(c), localOrigin,
                                                  localDirection, t)
                    && t < bestDistance) {
                    bestDistance = t;
                    hit = record.pickable;
                    recordHit = true;
                }
            }
            // Nearer records and later groups overwrite the point. As groups run in ascending
            // order, the last one written belongs to the winning group.
            if (worldPoint && recordHit)
                *worldPoint = transformPoint(world, localOrigin + localDirection * bestDistance);
        }
        slots.push_back(hit);
    }
    // The highest-keyed group that hit anything wins: GUI groups are drawn over the 3D ones.
    for (auto it = slots.rbegin(); it != slots.rend() && !best; ++it)
        best = *it;
    return best;
}

void PickLayer::pickInRect(float x, float y, const std::vector<Pickable*>& exclusions,
                           std::vector<PickGroupResult>& output, float halfSize)
{
    float cx = 0, cy = 0;
    if (!toPickPixels(x, y, cx, cy))
        return;
    Camera* camera = m_viewport->getCamera();
    if (!camera || !camera->getSceneFromNode())
        return;
    fillQueue(camera, cx, cy, 1.0f);

    PickScope scope(camera, m_queue);
    // The half size is cut to whole pick pixels: 5.9 counts as 5 and gives a side of 10.
    const float side = 2.0f * static_cast<float>(static_cast<int>(halfSize));
    // Clip space is 2 wide, so a side of 10 in 800 pick pixels is 0.025.
    const float sw = 2.0f * side / static_cast<float>(m_pickWidth);
    const float sh = 2.0f * side / static_cast<float>(m_pickHeight);
    const float n = static_cast<float>(CoverageRecord::kGridSize);
    // Clip coordinates to grid coordinates: the square spans 0 to 61 in x and y, and depth
    // runs from 0 at the near plane to 2 at the far one.
    math::Matrix4<float> grid;
    // A half size below 1 gives a zero square, which must not be divided by.
    if (sw > 0.0f && sh > 0.0f) {
        grid.m[0] = n / sw;
        grid.m[5] = n / sh;
        // Moves the square's left edge to 0. At clip x = cx the result is n / 2 = 30.5, the middle
        // of the grid.
        grid.m[12] = (sw / 2.0f - cx) * n / sw;
        grid.m[13] = (sh / 2.0f - cy) * n / sh;
        grid.m[14] = 1.0f;
    }
    for (const auto& entry : m_queue->getGroups()) {
        auto* group = dynamic_cast<PickableGroup*>(entry.second);
        if (!group)
            continue;
        PickGroupResult result;
        // An empty group clears depth only if it is set to clear when empty.
        result.clearsDepth = (group->getClearMask() & kDepthBufferBit) != 0
            && (group->size() != 0 || group->getClearWhenEmpty());
        camera->copyFrustum(group->getFrustum());
        Frustum& frustum = camera->getFrustum();
        frustum.getViewProjection();
        const math::Matrix4<float> gridProjection = grid * frustum.getProjectionMatrix();
        // Kept apart from the inverse view so that a cell and its depth can be taken back to view
        // space first and to world space after that.
        const math::Matrix4<float> inverseGridProjection = math::inverse(gridProjection);
        const math::Matrix4<float>& view = camera->getViewMatrix();
        const math::Matrix4<float> inverseView = math::inverse(view);
        const math::Matrix4<float> gridView = gridProjection * view;
        for (const PickRecord& record : group->getRecords()) {
            if (!record.pickable || isExcluded(exclusions, record.pickable))
                continue;
            const GeometryBuffer* geometry = record.geometry;
            if (!geometry || geometry->mode() != kTriangles)
                continue;
            const Renderable* renderable = record.pickable->getRenderable();
            const math::Matrix4<float> m = gridView * renderable->getWorldMatrix();
            // Each record has its own grid, so candidates do not hide each other here; the reader
            // of the results can compare depths cell by cell.
            std::vector<float> cells(static_cast<std::size_t>(CoverageRecord::kGridSize * CoverageRecord::kGridSize),
                                     CoverageRecord::kEmpty);
            const GeometryBuffer::PickView view = geometry->pickView();
            for (std::size_t i = 0; i + 2 < view.indexCount; i += 3) {
                math::Vector4<float> v[3];
                bool valid = true;
                for (int k = 0; k < 3; ++k) {
                    const std::size_t index = view.indices[i + static_cast<std::size_t>(k)];
                    // One bad index drops the whole triangle, but not the rest of the record.
                    if (index >= view.vertexCount) {
                        valid = false;
                        break;
                    }
                    const math::Vector3<float> p = view.position(index);
                    v[k] = math::Matrix4<float>::transformVector4(m, {p.x, p.y, p.z, 1.0f});
                }
                if (valid)
                    rasterizeTriangle(v, renderable->getFaceCulling(), renderable->getCullFace(), cells);
            }
            // A candidate that covers no cell gets no record.
            if (std::any_of(cells.begin(), cells.end(), [](float d) { return d != CoverageRecord::kEmpty; }))
                result.records.push_back({record.pickable, std::move(cells), inverseGridProjection, inverseView});
        }
        // Added even without records, so that the group's clearsDepth still reaches the caller.
        output.push_back(std::move(result));
    }
}

void PickLayer::rasterizeTriangle(const math::Vector4<float> v[3], bool faceCulling, EFace cullFace,
                                  std::vector<float>& grid)
{
    constexpr int kLast = CoverageRecord::kGridSize - 1;
    // A: columns (x, y, w) of the three vertices.
    const double a[3][3] = {{v[0].x, v[1].x, v[2].x}, {v[0].y, v[1].y, v[2].y}, {v[0].w, v[1].w, v[2].w}};
    // Determinant of A; with all w at 1 it is twice the signed area, positive for
    // counter-clockwise. The vertices (0, 0), (10, 0), (0, 10) give 100, which back-face culling
    // keeps and front-face culling drops. Near zero the triangle is edge-on and has no usable
    // inverse.
    const double u = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
        + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (faceCulling && cullFace == EFace::Back) {
        if (u < 0.001)
            return;
    } else if (faceCulling && cullFace == EFace::Front) {
        if (u > -0.001)
            return;
    } else if (std::fabs(u) < 0.001) {
        return;
    }
    int minCol = kLast, maxCol = 0, minRow = kLast, maxRow = 0;
    int loCol = 0, hiCol = 0, loRow = 0, hiRow = 0;
    for (int k = 0; k < 3; ++k) {
        const float w = std::fabs(v[k].w);
        // Written as a negation so that a NaN is turned away along with zero.
        if (!(w > 0.0f))
            return;
        const float fx = v[k].x / w, fy = v[k].y / w;
        // Far outside the square: clamp before truncating so nothing overflows an int.
        const int cx = static_cast<int>(std::max(-1.0f, std::min(fx, float(kLast + 1))));
        const int cy = static_cast<int>(std::max(-1.0f, std::min(fy, float(kLast + 1))));
        // The first vertex seeds all four bounds, so their initial zeros never widen the box.
        if (k == 0 || cx < loCol)
            loCol = cx;
        if (k == 0 || cx > hiCol)
            hiCol = cx;
        if (k == 0 || cy < loRow)
            loRow = cy;
        if (k == 0 || cy > hiRow)
            hiRow = cy;
    }
    // Clipping to the grid turns a box wholly outside it inside out: one to the right has both
    // bounds at 61, which become 61 and 60 and fail the next test.
    minCol = std::max(loCol, 0);
    maxCol = std::min(hiCol, kLast);
    minRow = std::max(loRow, 0);
    maxRow = std::min(hiRow, kLast);
    // Cells are sampled at whole coordinates, so a triangle between columns 5.2 and 5.9 has no
    // sample to cover.
    if (!(minCol < maxCol) || !(minRow < maxRow))
        return;
    // Rows of inverse(A) = adjugate / u: the three edge functions; z times it: the depth.
    double inv[3][3];
    // Dividing by the signed u makes all three edge functions positive inside for either winding.
    // For the triangle (0, 0), (10, 0), (0, 10) with w = 1, the point (2, 3) gives 0.5, 0.2 and
    // 0.3.
    inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / u;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / u;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / u;
    inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / u;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / u;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / u;
    inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / u;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / u;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / u;
    const double z[3] = {v[0].z, v[1].z, v[2].z};
    double depthRow[3];
    for (int c = 0; c < 3; ++c)
        depthRow[c] = z[0] * inv[0][c] + z[1] * inv[1][c] + z[2] * inv[2][c];
    // [edge0, edge1, edge2, depth] at (column, row, 1), stepped by column and by row.
    double rowStart[4], stepCol[4], stepRow[4];
    for (int e = 0; e < 4; ++e) {
        const double* r = e < 3 ? inv[e] : depthRow;
        stepCol[e] = r[0];
        stepRow[e] = r[1];
        // All four functions are linear in column and row, so one evaluation at the box corner is
        // enough and the loops only add steps.
        rowStart[e] = r[0] * minCol + r[1] * minRow + r[2];
    }
    for (int row = minRow; row <= maxRow; ++row) {
        double value[4] = {rowStart[0], rowStart[1], rowStart[2], rowStart[3]};
        float* line = grid.data() + row * CoverageRecord::kGridSize;
        for (int col = minCol; col <= maxCol; ++col) {
            // The strict tests leave out samples exactly on an edge and depths at or before the
            // near plane. An empty cell holds the largest float, so the first ordinary depth
            // replaces it.
            if (value[0] > 0.0 && value[1] > 0.0 && value[2] > 0.0 && value[3] > 0.0
                && value[3] < static_cast<double>(line[col]))
                line[col] = static_cast<float>(value[3]);
            for (int e = 0; e < 4; ++e)
                value[e] += stepCol[e];
        }
        // Steps from the untouched row start, as the column loop advanced only its copy.
        for (int e = 0; e < 4; ++e)
            rowStart[e] += stepRow[e];
    }
}

} // namespace engine3D
