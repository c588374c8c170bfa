/*
 * Holds what is needed to draw one object, and keeps its world bounds, normal matrix and light
 * lists consistent as its parts change. Every real change of buffer goes through one routine that
 * swaps the buffer's user registration, recomputes the bounds and then tells the listeners. A pick
 * handle is such a listener: it rebuilds its record on each notice, and must be destroyed before
 * the renderable it points to. Shadow lights are linked both ways, so destruction also removes the
 * renderable from their sets.
 */
#include "Engine3D/Scene/Renderable.h"

#include <algorithm>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderGroup.h"

namespace engine3D {

namespace {

template <typename T>
bool eraseFirst(std::vector<T*>& v, T* item)
{
    // Removes one occurrence only: a light added twice has to be removed twice.
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

// Transpose of the inverse of the upper-left 3x3; all zero when it is singular.
math::Matrix3<float> normalMatrixOf(const math::Matrix4<float>& w)
{
    const float a = w(0, 0), b = w(0, 1), c = w(0, 2);
    const float d = w(1, 0), e = w(1, 1), f = w(1, 2);
    const float g = w(2, 0), h = w(2, 1), i = w(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    // Expansion along the first row, reusing the cofactors A, B and C. For a scale of (2, 1, 1)
    // det is 2 and the result is the diagonal (0.5, 1, 1), which keeps normals perpendicular to
    // the stretched surface.
    const float det = a * A + b * B + c * C;
    math::Matrix3<float> n;
    // A scale of zero on an axis ends here; dividing would fill the matrix with infinities or
    // NaNs.
    if (det == 0.0f) {
        std::fill(std::begin(n.m), std::end(n.m), 0.0f);
        return n;
    }
    const float inv = 1.0f / det;
    // inverse = adjugate / det; its transpose is the cofactor matrix / det.
    n(0, 0) = A * inv;
    n(0, 1) = B * inv;
    n(0, 2) = C * inv;
    n(1, 0) = -(b * i - c * h) * inv;
    n(1, 1) = (a * i - c * g) * inv;
    n(1, 2) = -(a * h - b * g) * inv;
    n(2, 0) = (b * f - c * e) * inv;
    n(2, 1) = -(a * f - c * d) * inv;
    n(2, 2) = (a * e - b * d) * inv;
    return n;
}

} // namespace

Renderable::Renderable(const std::string& n)
{
    setName(n);
    if (RenderEngine* engine = RenderEngine::instance())
        engine->addRenderable(this);
}

Renderable::~Renderable()
{
    // A group of this frame must not keep it.
    if (queued)
        RenderableGroup::forgetRenderable(this);
    name.reset();
    material = nullptr;
    // Listeners still attached are told of the null geometry here, so they must be alive at this
    // point.
    setGeometry(nullptr);
    if (RenderEngine* engine = RenderEngine::instance())
        engine->removeRenderable(this);
    for (Light* light : shadowLights)
        light->shadowRenderables().erase(this);
}

void Renderable::setName(const std::string& n) { name.set(n); }

const std::string& Renderable::getName() const { return name.get(); }

void Renderable::setGeometry(std::unique_ptr<GeometryBuffer> g)
{
    if (g && g.get() == ownedGeometry.get()) {
        // Already ours: a second owner of the same buffer must not delete it again.
        g.release();
        return;
    }
    // The borrowed buffer becomes owned. Its user registration already exists and the geometry is
    // the same, so nobody is notified.
    if (g && g.get() == geometry) {
        ownedGeometry = std::move(g);
        return;
    }
    // Read before the move: argument evaluation order is unspecified, so g.get() in the call
    // itself could already be null.
    GeometryBuffer* raw = g.get();
    replaceGeometry(raw, std::move(g));
}

void Renderable::setGeometry(GeometryBuffer* g)
{
    if (g == geometry)
        return;
    replaceGeometry(g, nullptr);
}

void Renderable::replaceGeometry(GeometryBuffer* g, std::unique_ptr<GeometryBuffer> owned)
{
    if (geometry)
        geometry->removeUser(this);
    // The previous buffer, when it was ours, goes once it has no user here.
    ownedGeometry = std::move(owned);
    geometry = g;
    if (geometry)
        geometry->addUser(this);
    // Bounds come before the notice, so a listener that reads them sees those of the new geometry.
    recomputeWorldAABB();
    notifyListeners();
}

void Renderable::updateBoundingBox()
{
    recomputeWorldAABB();
    notifyListeners();
}

void Renderable::setTransform(const math::Matrix4<float>& m)
{
    worldMatrix = m;
    // Uses the matrix just stored. Listeners are not told of a move, since the geometry stays the
    // same.
    recomputeWorldAABB();
    normalMatrix = normalMatrixOf(m);
}

void Renderable::recomputeWorldAABB()
{
    worldAABB = math::AABB3<float>();
    if (!geometry)
        return;
    // Works on a copy, so the buffer's own untransformed bounds stay intact for its other users.
    worldAABB = geometry->getBounds();
    worldAABB.transform(worldMatrix);
}

void Renderable::notifyListeners()
{
    if (!listeners)
        return;
    // A listener may leave while it is told.
    const std::vector<RenderableListener*> copy = *listeners;
    for (RenderableListener* l : copy)
        l->onGeometryChanged(geometry);
}

void Renderable::addShadowLight(Light* light)
{
    if (!light)
        return;
    shadowLights.push_back(light);
    light->shadowRenderables().insert(this);
    // The count includes duplicates, as the list does, while the light's set holds this renderable
    // once.
    if (material)
        material->setShadowMapCount(static_cast<int>(shadowLights.size()));
}

void Renderable::removeShadowLight(Light* light)
{
    if (light && eraseFirst(shadowLights, light)) {
        // Still listed twice: the light keeps us in its set.
        if (std::find(shadowLights.begin(), shadowLights.end(), light) == shadowLights.end())
            light->shadowRenderables().erase(this);
    }
    if (material)
        material->setShadowMapCount(static_cast<int>(shadowLights.size()));
}

void Renderable::addPointLight(Light* light)
{
    if (!light)
        return;
    pointLights.push_back(light);
    if (material)
        material->setPointLightCount(static_cast<int>(pointLights.size()));
}

void Renderable::removePointLight(Light* light)
{
    eraseFirst(pointLights, light);
    if (material)
        material->setPointLightCount(static_cast<int>(pointLights.size()));
}

void Renderable::clearLights()
{
    for (Light* light : shadowLights)
        light->shadowRenderables().erase(this);
    shadowLights.clear();
    pointLights.clear();
}

void Renderable::forgetLight(Light* light)
{
    // Unlike eraseFirst this drops every occurrence, because any pointer left over would dangle
    // once the light is gone.
    shadowLights.erase(std::remove(shadowLights.begin(), shadowLights.end(), light), shadowLights.end());
    pointLights.erase(std::remove(pointLights.begin(), pointLights.end(), light), pointLights.end());
}

int Renderable::getRenderGroup(int variant) const
{
    if (forcedRenderGroup != -1)
        return forcedRenderGroup;
    // Each variant has an opaque and a transparent group: variant 0 gives 1 and 2, variant 1 gives
    // 3 and 4. A forced group, any value but -1, overrides this.
    int group = 2 * variant + 1;
    if (material && material->getPass()->isTransparent())
        ++group;
    return group;
}

void Renderable::addListener(RenderableListener* l)
{
    if (!listeners)
        listeners = std::make_unique<std::vector<RenderableListener*>>();
    listeners->push_back(l);
}

void Renderable::removeListener(RenderableListener* l)
{
    if (!listeners)
        return;
    // Removing the last listener deletes the vector itself, another reason why notifyListeners
    // walks a copy.
    eraseFirst(*listeners, l);
    if (listeners->empty())
        listeners.reset();
}

Pickable::Pickable(Renderable* r, void* o, const std::type_info* type, int tag)
    : renderable(r), owner(o), ownerType(type ? type : &typeid(void)), pickTag(tag)
{
    if (!renderable)
        return;
    renderable->addListener(this);
    // addListener does not report geometry that is already there, so the first record is made
    // here.
    if (GeometryBuffer* g = renderable->getGeometry())
        onGeometryChanged(g);
}

Pickable::~Pickable()
{
    if (renderable)
        renderable->removeListener(this);
}

void Pickable::onGeometryChanged(GeometryBuffer* geometry)
{
    // The old record dies even when the geometry is unchanged, as after updateBoundingBox, so
    // pointers from getRecord must not be kept across a notice.
    record.reset();
    if (geometry)
        record = std::unique_ptr<PickRecord>(new PickRecord{this, geometry});
}

} // namespace engine3D
