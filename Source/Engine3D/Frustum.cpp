/*
 * Keeps a camera's projection, view matrix, their product and the six clipping planes in step by
 * means of dirty flags. Parameters feed the projection matrix, which is multiplied with the view
 * matrix, and the planes are read off the product, so rebuilding has to follow that order. Some
 * setters rebuild at once, while others leave it to the next update, intersects or
 * getViewProjection. interpolate goes another way and writes a blended matrix that the parameters
 * alone would not produce.
 */
#include "Engine3D/Frustum.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Logger.h"

namespace engine3D {

namespace {

constexpr float kPlaneEpsilon = 1.1920929e-07f;
// Stands in for the far distance in the view box when farPlane is 0, which means no far limit.
constexpr float kInfiniteFar = 100000.0f;

math::Matrix4<float> inverse4(const math::Matrix4<float>& a, bool* ok)
{
    return math::Matrix4<float>::inverse(a, ok);
}

} // namespace

math::Matrix4<float> zeroMatrix4()
{
    math::Matrix4<float> m;
    std::memset(m.m, 0, sizeof(m.m));
    return m;
}

// The matrices start at zero so that comparisons and products made before the first view matrix
// read defined values.
Frustum::Frustum()
    : projectionType(this, Perspective), fieldOfView(this, 1.0471976f), farPlane(this, 150.0f),
      nearPlane(this, 0.4f), aspectRatio(this, 1.33f), orthoHeight(this, 1000.0f),
      projectionMatrix(zeroMatrix4()), viewMatrix(zeroMatrix4()), viewProjection(this, zeroMatrix4())
{
    updateProjection();
}

// The default constructor runs first to tie the fields to this object; init then replaces their
// values.
Frustum::Frustum(float fov) : Frustum() { init(Perspective, fov, 1.33f, 0.4f, 150.0f, 1000.0f); }

Frustum::Frustum(float fov, float aspect) : Frustum() { init(Perspective, fov, aspect, 0.4f, 150.0f, 1000.0f); }

Frustum::Frustum(float fov, float aspect, float nearP, float farP) : Frustum()
{
    init(Perspective, fov, aspect, nearP, farP, 1000.0f);
}

Frustum::Frustum(float fov, float height, float aspect, float nearP, float farP) : Frustum()
{
    init(Orthographic, fov, aspect, nearP, farP, height);
}

// Written out because the fields are constructed with their owner: the copy must pass its own
// address and take over just the stored values.
Frustum::Frustum(const Frustum& o)
    : projectionType(this, o.projectionType.getStoredValue()), fieldOfView(this, o.fieldOfView.getStoredValue()),
      farPlane(this, o.farPlane.getStoredValue()), nearPlane(this, o.nearPlane.getStoredValue()),
      aspectRatio(this, o.aspectRatio.getStoredValue()), orthoHeight(this, o.orthoHeight.getStoredValue()),
      viewBox(o.viewBox), projectionMatrix(o.projectionMatrix), viewMatrix(o.viewMatrix),
      viewProjection(this, o.viewProjection.getStoredValue()), dirtyFlags(o.dirtyFlags)
{
    std::memcpy(planes, o.planes, sizeof(planes));
}

Frustum& Frustum::operator=(const Frustum& o)
{
    if (this != &o)
        copyFrom(o);
    return *this;
}

void Frustum::init(EProjectionType type, float fov, float aspect, float nearP, float farP, float height)
{
    // Construction: nothing can depend on this frustum yet.
    projectionType.set(type);
    fieldOfView.set(fov);
    aspectRatio.set(aspect);
    nearPlane.set(nearP);
    farPlane.set(farP);
    orthoHeight.set(height);
    // updateProjection clears its own flag alone, so the product and the planes are built when
    // they are first needed.
    dirtyFlags = ~0;
    updateProjection();
}

void Frustum::setFieldOfView(float value)
{
    fieldOfView.set(value);
    markAll();
    update();
}

void Frustum::setAspectRatio(float value)
{
    if (value == aspectRatio.getStoredValue())
        return;
    aspectRatio.set(value);
    markAll();
    update();
}

void Frustum::setNear(float value)
{
    if (value == nearPlane.getStoredValue())
        return;
    // Marks without rebuilding, as setFar and setOrthoHeight do, so several changes cost one
    // rebuild. Until then intersectsNoUpdate still works with the former planes.
    nearPlane.set(value);
    markAll();
}

void Frustum::setFar(float value)
{
    if (value == farPlane.getStoredValue())
        return;
    farPlane.set(value);
    markAll();
}

void Frustum::setOrthoHeight(float value)
{
    if (value == orthoHeight.getStoredValue())
        return;
    orthoHeight.set(value);
    markAll();
}

// The height is what is stored, so the aspect ratio must be set first: a width of 1600 at aspect
// 1.6 is stored as 1000.
void Frustum::setOrthographicWidth(float width) { setOrthoHeight(width / aspectRatio.getStoredValue()); }

void Frustum::setProjectionType(EProjectionType type)
{
    projectionType.set(type);
    markAll();
    update();
}

void Frustum::setViewMatrix(const math::Matrix4<float>& m)
{
    // Compares bits, which is cheap and skips the rebuild for a camera that has not moved. 0 and
    // -0 count as different, at the cost of one needless rebuild.
    if (std::memcmp(m.m, viewMatrix.m, sizeof(m.m)) == 0)
        return;
    viewMatrix.copy(m);
    dirtyFlags |= DIRTY_PLANES | DIRTY_VIEW_PROJECTION;
    update();
}

void Frustum::setProjectionMatrix(const math::Matrix4<float>& m)
{
    if (std::memcmp(m.m, projectionMatrix.m, sizeof(m.m)) == 0)
        return;
    // A matrix set here lasts until the projection is next rebuilt from the parameters, which
    // overwrites it.
    projectionMatrix.copy(m);
    dirtyFlags |= DIRTY_PLANES | DIRTY_VIEW_PROJECTION;
    update();
}

void Frustum::copyFrom(const Frustum& o)
{
    if (this == &o)
        return;
    projectionType.set(o.projectionType.getStoredValue());
    fieldOfView.set(o.fieldOfView.getStoredValue());
    farPlane.set(o.farPlane.getStoredValue());
    nearPlane.set(o.nearPlane.getStoredValue());
    aspectRatio.set(o.aspectRatio.getStoredValue());
    orthoHeight.set(o.orthoHeight.getStoredValue());
    viewBox = o.viewBox;
    std::memcpy(planes, o.planes, sizeof(planes));
    projectionMatrix.copy(o.projectionMatrix);
    viewMatrix.copy(o.viewMatrix);
    viewProjection.set(o.viewProjection.getStoredValue());
    // Copied along with the derived data, so whatever was out of date in the source is also
    // rebuilt here.
    dirtyFlags = o.dirtyFlags;
}

// Rebuilds the matrix, in column-major order, and the view-space box. The Blended type matches
// neither branch, so a matrix written by interpolate is left alone and just the flag is cleared.
void Frustum::updateProjection()
{
    const EProjectionType type = projectionType.getStoredValue();
    const float n = nearPlane.getStoredValue();
    const float f = farPlane.getStoredValue();
    const float aspect = aspectRatio.getStoredValue();
    float* m = projectionMatrix.m;
    if (type == Perspective) {
        // Half the height of the view at distance 1. For the default field of view t is about
        // 0.577, which makes m[5] about 1.73.
        const float t = std::tan(fieldOfView.getStoredValue() / 2.0f);
        const float top = t * n, bottom = -top;
        const float right = aspect * t * n, left = -right;
        std::memset(m, 0, 16 * sizeof(float));
        m[0] = 2.0f * n / (right - left);
        m[5] = 2.0f * n / (top - bottom);
        m[8] = (right + left) / (right - left);
        m[9] = (top + bottom) / (top - bottom);
        // Puts -z into w, so the perspective division is by the distance in front of the camera,
        // which looks along -z.
        m[11] = -1.0f;
        if (f != 0.0f) {
            // Maps the near plane to depth -1 and the far plane to 1. With 0.4 and 150, m[10] is
            // about -1.0054 and m[14] about -0.802.
            m[10] = -(n + f) / (f - n);
            m[14] = -2.0f * n * f / (f - n);
        } else {
            // Close to the limit for an endless far distance, where the formula above would divide
            // wrongly with f = 0.
            m[10] = -0.99999f;
            m[14] = -1.99999f * n;
        }
        const float fp = f != 0.0f ? f : kInfiniteFar;
        const float np = n != 0.0f ? n : 0.0001f;
        // The sides grow in proportion to distance, so the far rectangle is the near one times k:
        // 150 / 0.4 = 375. The box reaches from the eye at z = 0 to the far plane.
        const float k = fp / np;
        viewBox = math::AABB3<float>({std::min(k * left, left), std::min(k * bottom, bottom), -fp},
                                     {std::max(k * right, right), std::max(k * top, top), 0.0f});
    } else if (type == Orthographic) {
        const float h = orthoHeight.getStoredValue();
        const float hw = aspect * h / 2.0f, hh = h / 2.0f;
        std::memset(m, 0, 16 * sizeof(float));
        m[0] = 1.0f / hw;
        m[5] = 1.0f / hh;
        m[15] = 1.0f;
        if (f != 0.0f) {
            m[10] = -2.0f / (f - n);
            m[14] = -(n + f) / (f - n);
        } else {
            m[10] = -0.00001f / n;
            m[14] = -1.00001f;
        }
        viewBox = math::AABB3<float>({-hw, -hh, f == 0.0f ? -kInfiniteFar : -f}, {hw, hh, 0.0f});
    }
    dirtyFlags &= ~DIRTY_PROJECTION;
}

// The projection comes first because the product uses it. updateProjection does not mark the
// product as outdated, so code that sets DIRTY_PROJECTION must set DIRTY_VIEW_PROJECTION as well.
void Frustum::refreshProjectionAndProduct()
{
    if (dirtyFlags & DIRTY_PROJECTION)
        updateProjection();
    if (dirtyFlags & DIRTY_VIEW_PROJECTION) {
        viewProjection.set(math::Matrix4<float>::multiply(projectionMatrix, viewMatrix));
        dirtyFlags &= ~DIRTY_VIEW_PROJECTION;
    }
}

// A point is visible when its clip x, y and z lie between -w and w. Each of these six conditions
// is a sum or difference of two matrix rows, giving a plane that is positive on the inner side.
// The view matrix is part of the product, so the planes are in world space.
void Frustum::computePlanes()
{
    const float* M = viewProjection.getStoredValue().m;
    // Rows are four elements apart, since the matrix is stored by columns.
    auto row = [M](int i, float out[4]) {
        out[0] = M[i];
        out[1] = M[4 + i];
        out[2] = M[8 + i];
        out[3] = M[12 + i];
    };
    float r0[4], r1[4], r2[4], r3[4];
    row(0, r0);
    row(1, r1);
    row(2, r2);
    row(3, r3);
    for (int k = 0; k < 4; ++k) {
        planes[PLANE_NEAR][k] = r3[k] + r2[k];
        planes[PLANE_FAR][k] = r3[k] - r2[k];
        planes[PLANE_LEFT][k] = r3[k] + r0[k];
        planes[PLANE_RIGHT][k] = r3[k] - r0[k];
        planes[PLANE_TOP][k] = r3[k] - r1[k];
        planes[PLANE_BOTTOM][k] = r3[k] + r1[k];
    }
    for (auto& p : planes) {
        // With unit normals p[3] is a distance in world units. A normal of almost no length is
        // left alone to avoid dividing by zero.
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > kPlaneEpsilon) {
            p[0] /= len;
            p[1] /= len;
            p[2] /= len;
            p[3] /= len;
        }
    }
    dirtyFlags &= ~DIRTY_PLANES;
}

void Frustum::update()
{
    refreshProjectionAndProduct();
    computePlanes();
}

// Leaves the planes marked when they are outdated; intersects or update brings them up to date.
const math::Matrix4<float>& Frustum::getViewProjection()
{
    refreshProjectionAndProduct();
    return viewProjection.get();
}

bool Frustum::intersects(const math::AABB3<float>& box)
{
    if (dirtyFlags & (DIRTY_PROJECTION | DIRTY_VIEW_PROJECTION | DIRTY_PLANES)) {
        refreshProjectionAndProduct();
        computePlanes();
    }
    return intersectsNoUpdate(box);
}

// Expects current planes. The test is conservative: false means the box is outside, but a box near
// a corner of the frustum can pass although it is not visible.
bool Frustum::intersectsNoUpdate(const math::AABB3<float>& box) const
{
    if (!box.isValid())
        return false;
    const math::Vector3<float> c = (box.minimum + box.maximum) * 0.5f;
    const math::Vector3<float> e = (box.maximum - box.minimum) * 0.5f;
    const bool infinite = farPlane.getStoredValue() == 0.0f;
    for (int i = 0; i < 6; ++i) {
        // The matrix for an endless view still yields some far plane, which must not cull
        // anything.
        if (i == PLANE_FAR && infinite)
            continue;
        const float* p = planes[i];
        const float s = p[0] * c.x + p[1] * c.y + p[2] * c.z;
        // Reach of the box along the plane normal, measured from its centre. With near plane (0,
        // 0, -1, -0.4), a box from z = 0 to 2 behind the eye has s = -1 and r = 1; 0.4 > 0, so it
        // is rejected.
        const float r = std::fabs(p[0]) * e.x + std::fabs(p[1]) * e.y + std::fabs(p[2]) * e.z;
        if (-p[3] > s + r)
            return false;
    }
    return true;
}

// Blends two frusta for a camera transition, t = 0 being a and t = 1 being b. The sources are not
// const because an outdated projection is rebuilt first.
void Frustum::interpolate(Frustum& a, Frustum& b, float t)
{
    if (a.dirtyFlags & DIRTY_PROJECTION)
        a.updateProjection();
    if (b.dirtyFlags & DIRTY_PROJECTION)
        b.updateProjection();
    math::Matrix4<float> p;
    for (int i = 0; i < 16; ++i)
        p.m[i] = a.projectionMatrix.m[i] + t * (b.projectionMatrix.m[i] - a.projectionMatrix.m[i]);
    // A pending rebuild from this frustum's own parameters would overwrite the blend.
    dirtyFlags &= ~DIRTY_PROJECTION;
    setProjectionMatrix(p);
    // Needed even after setProjectionMatrix, which returns early when the blend equals the present
    // matrix.
    viewProjection.set(math::Matrix4<float>::multiply(projectionMatrix, viewMatrix));
    dirtyFlags &= ~DIRTY_VIEW_PROJECTION;

    const EProjectionType ta = a.projectionType.getStoredValue();
    const EProjectionType tb = b.projectionType.getStoredValue();
    // On the way to perspective the angle opens from 0: t = 0.5 gives half of b's field of view.
    if (ta != tb && tb == Perspective)
        fieldOfView.set(t * b.fieldOfView.getStoredValue());
    aspectRatio.set(a.aspectRatio.getStoredValue()
                    + t * (b.aspectRatio.getStoredValue() - a.aspectRatio.getStoredValue()));
    if (ta != tb && tb == Orthographic)
        orthoHeight.set(t * b.orthoHeight.getStoredValue());

    math::AABB3<float> box;
    if (a.viewBox.isValid() && b.viewBox.isValid()) {
        const math::AABB3<float> diff(b.viewBox.minimum - a.viewBox.minimum, b.viewBox.maximum - a.viewBox.maximum);
        if (diff.isValid())
            box = math::AABB3<float>(a.viewBox.minimum + diff.minimum * t, a.viewBox.maximum + diff.maximum * t);
    }
    viewBox = box;
    // These values are set without marking the projection, as a rebuild from them would replace
    // the blended matrix.
    nearPlane.set(a.nearPlane.getStoredValue() + t * (b.nearPlane.getStoredValue() - a.nearPlane.getStoredValue()));
    farPlane.set(a.farPlane.getStoredValue() + t * (b.farPlane.getStoredValue() - a.farPlane.getStoredValue()));
    // Blended holds while the types differ and t has not reached 1; it keeps updateProjection from
    // touching the matrix.
    projectionType.set(t != 1.0f && ta != tb ? Blended : tb);
}

// Ray in view space through a point given as -1 to 1 across the view, with 0, 0 in the middle.
// Orthographic rays are parallel and differ in origin; in the other types they share the eye and
// differ in direction.
Ray Frustum::getViewRay(float x, float y) const
{
    Ray ray;
    const float aspect = aspectRatio.getStoredValue();
    if (projectionType.getStoredValue() == Orthographic) {
        const float h = orthoHeight.getStoredValue();
        ray.direction = {-0.0f, -0.0f, -1.0f};
        ray.origin = {x * aspect * h / 2.0f, y * h / 2.0f, 0.0f};
        return ray;
    }
    // Distance at which the view is 2 units high, so y can be used directly; about -1.73 for the
    // default field of view.
    const float d = -1.0f / std::tan(fieldOfView.getStoredValue() / 2.0f);
    ray.direction = math::Vector3<float>(x * aspect, y, d).normalizedOrZero(kPlaneEpsilon);
    ray.origin = {0.0f, 0.0f, 0.0f};
    return ray;
}

// World size of one pixel at a depth, for a viewport of width x height pixels. A step of half the
// viewport in world units is projected, and the inverse of its projected length is the size: at an
// orthographic height of 1000 and 500 pixels, 250 units project to 0.5, so a pixel covers 2 units.
math::Vector3<float> Frustum::getPixelWorldSize(float width, float height, float depth)
{
    if (dirtyFlags & DIRTY_PROJECTION)
        updateProjection();
    using V4 = math::Vector4<float>;
    const V4 p0 = math::Matrix4<float>::transformVector4(projectionMatrix, V4(0, 0, -depth, 1));
    const V4 p1 = math::Matrix4<float>::transformVector4(projectionMatrix, V4(width / 2, 0, -depth, 1));
    const V4 p2 = math::Matrix4<float>::transformVector4(projectionMatrix, V4(0, height / 2, -depth, 1));
    // In perspective w equals the depth, so a point at the eye has no size and gives zeros.
    if (std::fabs(p0.w) < 0.001f || std::fabs(p1.w) < 0.001f || std::fabs(p2.w) < 0.001f)
        return {0, 0, 0};
    const math::Vector3<float> a(p0.x / p0.w, p0.y / p0.w, p0.z / p0.w);
    const math::Vector3<float> b(p1.x / p1.w, p1.y / p1.w, p1.z / p1.w);
    const math::Vector3<float> c(p2.x / p2.w, p2.y / p2.w, p2.z / p2.w);
    const float dx = (b - a).length();
    const float dy = (c - a).length();
    return {1.0f / dx, 1.0f / dy, 1.0f / dx};
}

std::string Frustum::toString()
{
    bool ok = false;
    const math::Matrix4<float> inv = inverse4(getViewProjection(), &ok);
    const math::Matrix4<float> invView = inverse4(viewMatrix, &ok);
    const math::Vector4<float> corners[4] = {{-1, -1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {-1, 1, 1, 1}};
    math::Vector3<float> pts[5];
    for (int i = 0; i < 4; ++i) {
        const math::Vector4<float> r = math::Matrix4<float>::transformVector4(inv, corners[i]);
        pts[i] = {r.x, r.y, r.z};
    }
    // The view matrix takes the world to the camera, so its inverse moves the origin to the eye,
    // the tip of the pyramid.
    const math::Vector4<float> eye = math::Matrix4<float>::transformVector4(invView, {0, 0, 0, 1});
    pts[4] = {eye.x, eye.y, eye.z};
    char buf[512];
    // The size limit makes very long numbers cut the text short instead of running past the
    // buffer.
    std::snprintf(buf, sizeof(buf), "Pyramide[(%f,%f,%f),(%f,%f,%f),(%f,%f,%f),(%f,%f,%f),(%f,%f,%f)]", pts[0].x,
                  pts[0].y, pts[0].z, pts[1].x, pts[1].y, pts[1].z, pts[2].x, pts[2].y, pts[2].z, pts[3].x, pts[3].y,
                  pts[3].z, pts[4].x, pts[4].y, pts[4].z);
    return buf;
}

void Frustum::logToString()
{
    const std::string text = toString();
    LOG_INFO("Paste into a 3D function plotter to see the frustum: %s", text.c_str());
}

} // namespace engine3D
