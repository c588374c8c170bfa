/*
 * Keeps a light's type, activity and frustum, and draws its shadow casters into the shadow map it
 * was given. While active, the light is registered with LightEngine, which calls renderShadowMap()
 * for the lights of a scene. That call rebuilds the view matrix from the node's transform, fits
 * the frustum to the receivers for a directional light, culls the casters against it and draws
 * them. The destructor withdraws the light from the engine and from the renderables that refer to
 * it.
 */
#include "Engine3D/Light.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/MaskedDraw.h"
#include "Engine3D/Material.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Scene.h"
#include "Math/Quaternion.h"

namespace engine3D {

// The type field starts at 3, which is no listed type, so this call passes the equality test in
// setType() and really sets up the frustum.
Light::Light() { setType(LIGHT_TYPE_DIRECTIONAL); }

Light::~Light()
{
    if (active)
        LightEngine::instance().removeShadowLight(this);
    // No renderable may keep a light that no longer exists; point lights are listed only on
    // the renderable's side, so every live renderable is asked.
    const std::set<Renderable*> lit = m_shadowRenderables;
    // Walks a copy, so a forgetLight() that edits m_shadowRenderables cannot invalidate the loop.
    for (Renderable* r : lit)
        r->forgetLight(this);
    if (RenderEngine* engine = RenderEngine::instance())
        for (Renderable* r : engine->renderables())
            r->forgetLight(this);
}

void Light::setType(int t)
{
    if (t == type)
        return;
    if (t == LIGHT_TYPE_DIRECTIONAL)
        frustum.copyFrom(Frustum(2.5132742f, 0.0f, 1.0f, 0.0f, 30.0f));
    else if (t == LIGHT_TYPE_POINT || t == LIGHT_TYPE_SPOT)
        frustum.copyFrom(Frustum(2.268928f, 1.0f, 1.0f, 50.0f));
    type = t;
}

void Light::setActive(bool on)
{
    // addShadowLight() does not check for duplicates; this test keeps repeated calls from listing
    // the light twice.
    if (on == active)
        return;
    // This also takes the shadow map away, so a light switched on again needs a new one before it
    // casts shadows.
    if (!on)
        LightEngine::instance().removeShadowLight(this);
    active = on;
    if (on)
        LightEngine::instance().addShadowLight(this);
}

// The argument order also turns NaN into 0, since a comparison with NaN is false and std::max then
// returns its first argument.
void Light::setShadowIntensity(float v) { shadowIntensity = std::min(1.0f, std::max(0.0f, v)); }

math::Vector3<float> Light::worldPosition() const { return getTransform().position; }

const math::Matrix4<float>& Light::updateViewMatrix()
{
    const math::Transform3<float>& w = getTransform();
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(w.orientation);
    // The offset is added in world axes and does not turn with the light.
    const math::Vector3<float> e = w.position + positionOffset;
    math::Matrix4<float> v;
    // The rotation is transposed, which inverts it: row r of the view matrix is the light's axis
    // r. Without rotation, an eye at z = 5 gives a translation of -5, and a point at z = 2 ends at
    // view z = -3.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            v.m[4 * c + r] = R.m[3 * r + c];
    for (int r = 0; r < 3; ++r)
        v.m[12 + r] = -(R.m[3 * r] * e.x + R.m[3 * r + 1] * e.y + R.m[3 * r + 2] * e.z);
    viewMatrix = v;
    frustum.setViewMatrix(viewMatrix);
    return viewMatrix;
}

math::Vector3<float> Light::forwardDirection() const
{
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(getTransform().orientation);
    const math::Vector3<float> z(R.m[6], R.m[7], R.m[8]);
    const float length = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    if (length <= 1.1920929e-7f)
        return {0, 0, 0};
    return {-z.x / length, -z.y / length, -z.z / length};
}

void Light::fitDirectionalShadowFrustum()
{
    updateViewMatrix();
    const math::AABB3<float>& b = shadowReceiverBox;
    // An inverted box means there are no receivers, so the frustum collapses to zero size.
    if (b.maximum.x < b.minimum.x || b.maximum.y < b.minimum.y || b.maximum.z < b.minimum.z) {
        frustum.setOrthographicWidth(0.0f);
        frustum.setNear(0.0f);
        frustum.setFar(0.0f);
        return;
    }
    // The margin gives even a flat receiver a thickness of 0.4, so that neither w nor h is 0 in
    // the aspect ratio below.
    const math::Vector3<float> mn(b.minimum.x - 0.2f, b.minimum.y - 0.2f, b.minimum.z - 0.2f);
    const math::Vector3<float> mx(b.maximum.x + 0.2f, b.maximum.y + 0.2f, b.maximum.z + 0.2f);
    math::AABB3<float> v;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 5 is binary 101 and takes maximum x, minimum y and
        // maximum z.
        const math::Vector3<float> corner((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
        v.extend(math::Matrix4<float>::transformPoint(viewMatrix, corner));
    }
    // Centres the box on the view axis. An x range of 2 to 10 is shifted by -6 to -4 to 4, with w
    // = 8. Only the frustum gets the shifted matrix; viewMatrix stays as it was.
    math::Matrix4<float> shift;
    shift.m[12] = -(v.minimum.x + v.maximum.x) / 2;
    shift.m[13] = -(v.minimum.y + v.maximum.y) / 2;
    frustum.setViewMatrix(shift * viewMatrix);
    const float w = v.maximum.x - v.minimum.x, h = v.maximum.y - v.minimum.y;
    frustum.setAspectRatio(w / h);
    frustum.setOrthographicWidth(w);
    // View z is negative in front of the light, so a box from -12 to -3 gives near 3 and far 12.
    const float a = std::fabs(v.minimum.z), c = std::fabs(v.maximum.z);
    frustum.setNear(std::min(a, c));
    frustum.setFar(std::max(a, c));
}

void Light::renderShadowMap()
{
    Scene* scene = getSceneFromNode();
    // makeShadowMap() comes last, so GL objects are created only for a map that is about to be
    // drawn into.
    if (!scene || scene->isSuspended() || !shadowMap || !active || !LightEngine::instance().makeShadowMap(*shadowMap))
        return;
    updateViewMatrix();
    RenderDriver::bindDrawFramebuffer(shadowMap->framebuffer);
    ShaderProgram* program = LightEngine::instance().shadowMapShaderProgram();
    RenderDriver::useProgram(program->programId());
    RenderDriver::setClearColor(1, 0, 0, 1);
    RenderDriver::setClearDepth(1.0f);
    RenderDriver::clear(kClearColorBuffer | kClearDepthBuffer);
    renderShadowCasters(shadowMap->width, shadowMap->height);
    RenderDriver::bindDrawFramebuffer(FramebufferHandle());
}

void Light::renderShadowCasters(int width, int height)
{
    ShaderProgram* program = LightEngine::instance().shadowMapShaderProgram();
    RenderDriver::enable(ECapability::DepthTest);
    // Both faces are drawn, so a thin surface casts a shadow whichever side faces the light.
    RenderDriver::disable(ECapability::CullFace);
    RenderDriver::setViewport(0, 0, width, height);
    // Has to come before the casters are gathered, because they are tested against the fitted
    // frustum.
    if (type == LIGHT_TYPE_DIRECTIONAL)
        fitDirectionalShadowFrustum();
    std::vector<Renderable*> casters;
    for (Renderable* r : m_shadowRenderables)
        if (r->getCastsShadows() && frustum.intersects(r->getWorldAABB()))
            casters.push_back(r);
    // Every caster's data goes to GL before the first of them is drawn (see RenderQueue).
    for (Renderable* r : casters)
        if (GeometryBuffer* geometry = r->getGeometry())
            geometry->uploadPending();
    for (Renderable* r : casters)
        MaskedDraw::draw(program, frustum.getViewProjection().m, r);
}

} // namespace engine3D
