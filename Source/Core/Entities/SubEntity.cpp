/*
 * Implements one drawable part of an entity: a list of renderables, normally drawn with the part's
 * one material, and the flags, lights, opacity and transform that apply to them. Setters record a
 * value in the part, then push it to the renderables or into the material's pass. That material
 * may be shared through PartMaterialPool, so setters get it from writableMaterial, which first
 * gives the part its own copy. Many return early on an unchanged value, which leaves a shared
 * material shared. Renderables attached later receive the recorded state from
 * applyRenderableState.
 */
#include "Core/Entities/SubEntity.h"

#include <algorithm>

#include "Core/Entities/Entity.h"
#include "Core/Entities/PartMaterialPool.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

SubEntity::SubEntity(const std::string& name, Entity* owner) : m_name(name), m_owner(owner)
{
    // There is no material to copy yet, so this makes a blank one that the part owns.
    engine3D::Material& material = writableMaterial();
    material.setName(name);
    material.getPass()->setShaderProgramAutoSelectionMask(30);
    // Its ambient term from the start: a part whose tint and sun switches never change would
    // otherwise keep the pass's black light colour and get no ambient light at all.
    material.getPass()->setLightColor(m_lightColor[0], m_lightColor[1], m_lightColor[2]);
}

SubEntity::~SubEntity()
{
    setPixelPerfect(false);
    // The renderables go before the material they point at is released or freed.
    for (engine3D::RenderableEntity* renderable : m_renderables)
        delete renderable;
    m_renderables.clear();
    PartMaterialPool& pool = PartMaterialPool::instance();
    pool.stopWaiting(this);
    // An own material is freed by its unique_ptr; just a shared one is handed back to the pool.
    if (!m_ownMaterial)
        pool.release(m_material);
}

// Copy on write: a part on a shared material gets a private copy before anything changes, so the
// other users keep their look. Call this for each change instead of keeping the reference, because
// the part may go back to sharing in between.
engine3D::Material& SubEntity::writableMaterial()
{
    PartMaterialPool& pool = PartMaterialPool::instance();
    if (!m_ownMaterial) {
        auto own = std::make_unique<engine3D::Material>();
        if (m_material) {
            own->copyAllFrom(*m_material);
            // The renderables move to the copy before the shared material is released, so that
            // none still points at a material the part has given up.
            pointRenderablesAt(m_material, own.get());
            pool.release(m_material);
            // Written again soon after it shared: it waits longer before sharing again.
            const bool soon = pool.round() - m_sharedRound <= PartMaterialPool::kRewriteRounds;
            // Rewrites that come soon after sharing raise the wait from 0 to 1, 2, 4 and so on, up
            // to kMaxQuietRounds. A rewrite that comes later sets it back to 0.
            m_quietRounds = soon ? std::min(std::max(1u, m_quietRounds * 2), PartMaterialPool::kMaxQuietRounds) : 0;
        }
        m_material = own.get();
        m_ownMaterial = std::move(own);
    }
    // Runs on every call, also when the material was already the part's own, so each request
    // counts as a write.
    m_writtenRound = pool.round();
    pool.wait(this);
    return *m_ownMaterial;
}

namespace {

// One empty list serves the parts without lights, so the getters can return a reference without
// allocating Lights.
const std::vector<engine3D::Light*>& noLights()
{
    static const std::vector<engine3D::Light*> none;
    return none;
}

} // namespace

const std::vector<engine3D::Light*>& SubEntity::getShadowLights() const
{
    return m_lights ? m_lights->shadow : noLights();
}

const std::vector<engine3D::Light*>& SubEntity::getPointLights() const
{
    return m_lights ? m_lights->point : noLights();
}

SubEntity::Lights& SubEntity::lights()
{
    if (!m_lights)
        m_lights = std::make_unique<Lights>();
    return *m_lights;
}

// Frees the lists once both are empty. References taken from lights() dangle after that, so
// callers do this last.
void SubEntity::dropEmptyLights()
{
    if (m_lights && m_lights->shadow.empty() && m_lights->point.empty())
        m_lights.reset();
}

bool SubEntity::hasNoLights() const
{
    // A shared pass is never written by the draw: one without lights has nothing to count.
    const engine3D::PassData& data = m_material->getPass()->data;
    // The pass's counts are tested along with the lists: empty lists with a count still above 0
    // don't pass as "no lights", and the remove and clear methods go on. When all four tests hold,
    // those methods return before writableMaterial and a shared material stays shared.
    return getShadowLights().empty() && getPointLights().empty() && data.shadowMapCount == 0 &&
           data.pointLightCount == 0;
}

// Renderables that were given some other material keep it.
void SubEntity::pointRenderablesAt(const engine3D::Material* from, engine3D::Material* to)
{
    forEachRenderable([from, to](engine3D::RenderableEntity* r) {
        if (r->getMaterial() == from)
            r->setMaterial(to);
    });
}

void SubEntity::setDefaultMaterial(const engine3D::Material* material)
{
    if (!material) {
        m_ownDefaultMaterial.reset();
        m_defaultMaterial = nullptr;
        return;
    }
    // Also covers being handed the part's own copy, which would otherwise be copied onto itself.
    if (material == m_defaultMaterial)
        return;
    if (!m_ownDefaultMaterial)
        m_ownDefaultMaterial = std::make_unique<engine3D::Material>();
    m_ownDefaultMaterial->copyFrom(*material);
    m_defaultMaterial = m_ownDefaultMaterial.get();
}

void SubEntity::shareDefaultMaterial(const engine3D::Material* material)
{
    // Keeps the caller's pointer without a copy, so that material must live as long as it is in
    // use here.
    m_defaultMaterial = material;
    m_ownDefaultMaterial.reset();
}

engine3D::RenderableEntity* SubEntity::getRenderableEntity(std::size_t index) const
{
    return index < m_renderables.size() ? m_renderables[index] : nullptr;
}

engine3D::Renderable* SubEntity::getRenderable(std::size_t index) const
{
    engine3D::RenderableEntity* entity = getRenderableEntity(index);
    return entity ? entity->getRenderable() : nullptr;
}

// Brings a newly attached renderable level with the part. The setters and light methods reach just
// the renderables present at the time, so flags and lights set earlier have to be replayed here.
void SubEntity::applyRenderableState(engine3D::RenderableEntity* renderable)
{
    const PropertyFlags properties = m_properties.getStoredValue();
    renderable->setMaterial(m_material);
    renderable->setPickable(properties.test(PropertyPickable));
    renderable->setCastsShadows(properties.test(PropertyCastsShadows));
    renderable->setPickOwner(this);
    renderable->setPickTag(static_cast<int>(kPickFlags));
    renderable->setOptionFlag(m_optionFlag);
    renderable->setSubEntity(this);
    for (engine3D::Light* light : getPointLights())
        renderable->addPointLight(light);
    for (engine3D::Light* light : getShadowLights())
        renderable->addShadowLight(light);
}

void SubEntity::updateOwnerBoundingBox()
{
    if (m_owner)
        m_owner->computeBoundingBox();
}

void SubEntity::setRenderable(std::size_t index, engine3D::RenderableEntity* renderable)
{
    // The list grows to reach the index: setting index 2 in an empty list leaves slots 0 and 1
    // null. Code that walks the list must therefore expect nulls.
    if (index >= m_renderables.size())
        m_renderables.resize(index + 1, nullptr);
    // A previous occupant is overwritten, not deleted; fillRenderable comes here just for an empty
    // slot.
    m_renderables[index] = renderable;
    if (renderable)
        applyRenderableState(renderable);
    updateOwnerBoundingBox();
}

void SubEntity::refreshRenderable(std::size_t index)
{
    if (engine3D::RenderableEntity* renderable = getRenderableEntity(index))
        renderable->setPickable(hasProperty(PropertyPickable));
    updateOwnerBoundingBox();
}

// Detaches the renderable without deleting it, so ownership passes to the caller. A null or
// unknown pointer is ignored.
void SubEntity::removeRenderable(engine3D::RenderableEntity* renderable)
{
    auto it = std::find(m_renderables.begin(), m_renderables.end(), renderable);
    if (it == m_renderables.end() || !renderable)
        return;
    for (engine3D::Light* light : getPointLights())
        renderable->removePointLight(light);
    renderable->setSubEntity(nullptr);
    // The part's material may go before the renderable does.
    if (renderable->getMaterial() == m_material)
        renderable->setMaterial(nullptr);
    // Later renderables move down one index: with three in the list, removing index 0 turns the
    // former 1 into 0.
    m_renderables.erase(it);
}

void SubEntity::removeAllRenderables()
{
    while (!m_renderables.empty()) {
        engine3D::RenderableEntity* renderable = m_renderables.back();
        if (renderable) {
            removeRenderable(renderable);
            delete renderable;
        } else {
            // removeRenderable ignores null, so an empty slot has to be popped here or the loop
            // would never end.
            m_renderables.pop_back();
        }
    }
}

void SubEntity::forwardRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask)
{
    forEachRenderable([&](engine3D::RenderableEntity* r) { r->updateRenderQueue(queue, pass, mask); });
}

// Extends the current box without resetting it; boxes from an earlier pass stay included unless
// the caller clears it first.
void SubEntity::growBoundingBox()
{
    forEachRenderable([this](engine3D::RenderableEntity* r) { m_boundingBox.include(r->getLocalAABB()); });
}

void SubEntity::setProperty(EProperty bit, bool on)
{
    PropertyFlags properties = m_properties.get();
    if (properties.test(bit) == on)
        return;
    properties.set(bit, on);
    m_properties.set(properties);
}

void SubEntity::setVisible(bool on)
{
    // The owner is told just about real changes, and after the flag has its new value.
    if (hasProperty(PropertyVisible) == on)
        return;
    setProperty(PropertyVisible, on);
    if (m_owner)
        m_owner->setSubEntityRendered(this, on);
}

void SubEntity::setTinted(bool on)
{
    if (hasProperty(PropertyTinted) == on)
        return;
    setProperty(PropertyTinted, on);
    refreshPass();
}

void SubEntity::setSunLit(bool on)
{
    if (hasProperty(PropertySunLit) == on)
        return;
    setProperty(PropertySunLit, on);
    refreshPass();
}

void SubEntity::setPickable(bool on)
{
    setProperty(PropertyPickable, on);
    // Pushed even when the flag didn't change, which also renews the pick owner on each
    // renderable.
    forEachRenderable([this, on](engine3D::RenderableEntity* r) {
        r->setPickable(on);
        r->setPickOwner(this);
    });
}

void SubEntity::setShadowCasting(bool on)
{
    setProperty(PropertyCastsShadows, on);
    forEachRenderable([on](engine3D::RenderableEntity* r) { r->setCastsShadows(on); });
}

void SubEntity::setPixelPerfect(bool on) { setProperty(PropertyPixelPerfect, on); }

// The stored flag has the opposite sense: passing true clears PropertyPixelPerfectFlat.
void SubEntity::setPixelPerfectVertical(bool on) { setProperty(PropertyPixelPerfectFlat, !on); }

namespace {

const math::Transform3<float>& identityTransform()
{
    static const math::Transform3<float> identity;
    return identity;
}

} // namespace

const math::Transform3<float>& SubEntity::getTransform() const
{
    if (m_transform)
        return m_transform->get();
    // The result is dropped on purpose. With no transform property to read, the flags stand in as
    // the tracked value, and setTransform notifies through them when the first real transform
    // arrives.
    m_properties.get();
    return identityTransform();
}

void SubEntity::setTransform(const math::Transform3<float>& transform)
{
    if (m_transform) {
        m_transform->set(transform);
        return;
    }
    // The identity needs no property of its own. Once one has been made it stays, even if the
    // identity is set later.
    if (transform == identityTransform())
        return;
    m_transform = std::make_unique<TransformProperty>(this, transform);
    // Whoever read the identity read the flags instead.
    m_properties.notify();
}

const math::Transform3<float>& SubEntity::getPixelPerfectTransform() const
{
    // The flags first: they say whether there is anything to compute, and turning the part
    // pixel-perfect changes them.
    const PropertyFlags properties = m_properties.get();
    if (!properties.test(PropertyPixelPerfect) || !properties.test(PropertyVisible) || !m_owner)
        return identityTransform();
    // Made on first need, so parts that never get this far don't carry the property.
    if (!m_pixelPerfectTransform)
        m_pixelPerfectTransform = std::make_unique<PixelPerfectProperty>(const_cast<SubEntity*>(this));
    return m_pixelPerfectTransform->get();
}

// The renderables write the light counts into the part's material: it is the part's own first.
void SubEntity::addShadowLight(engine3D::Light* light)
{
    engine3D::Material& material = writableMaterial();
    std::vector<engine3D::Light*>& shadow = lights().shadow;
    shadow.push_back(light);
    forEachRenderable([light](engine3D::RenderableEntity* r) { r->addShadowLight(light); });
    // Set here as well, since a part without renderables has none to write the count. The same
    // light added twice is listed twice and counts as 2.
    material.getPass()->setShadowMapCount(static_cast<int>(shadow.size()));
}

void SubEntity::removeShadowLight(engine3D::Light* light)
{
    if (hasNoLights())
        return;
    engine3D::Material& material = writableMaterial();
    forEachRenderable([light](engine3D::RenderableEntity* r) { r->removeShadowLight(light); });
    // If just a leftover count got past the check above, lights() makes empty lists here and
    // dropEmptyLights frees them again.
    std::vector<engine3D::Light*>& shadow = lights().shadow;
    auto it = std::find(shadow.begin(), shadow.end(), light);
    // One entry goes per call, so a light added twice needs two removals.
    if (it != shadow.end())
        shadow.erase(it);
    material.getPass()->setShadowMapCount(static_cast<int>(shadow.size()));
    dropEmptyLights();
}

bool SubEntity::hasShadowLight(engine3D::Light* light) const
{
    const std::vector<engine3D::Light*>& shadow = getShadowLights();
    return std::find(shadow.begin(), shadow.end(), light) != shadow.end();
}

void SubEntity::addPointLight(engine3D::Light* light)
{
    writableMaterial();
    lights().point.push_back(light);
    forEachRenderable([light](engine3D::RenderableEntity* r) { r->addPointLight(light); });
}

void SubEntity::removePointLight(engine3D::Light* light)
{
    if (hasNoLights())
        return;
    writableMaterial();
    forEachRenderable([light](engine3D::RenderableEntity* r) { r->removePointLight(light); });
    std::vector<engine3D::Light*>& point = lights().point;
    auto it = std::find(point.begin(), point.end(), light);
    if (it != point.end())
        point.erase(it);
    dropEmptyLights();
}

void SubEntity::clearLights()
{
    if (hasNoLights())
        return;
    engine3D::Material& material = writableMaterial();
    forEachRenderable([](engine3D::RenderableEntity* r) { r->clearLights(); });
    m_lights.reset();
    // Zeroed directly, because a part without renderables would otherwise keep its old counts.
    material.getPass()->setPointLightCount(0);
    material.getPass()->setShadowMapCount(0);
}

void SubEntity::setOpacity(float value)
{
    if (sameFloat(value, m_opacity))
        return;
    m_opacity = value;
    // The pass holds the product of both values: opacity 0.8 with factor 0.5 draws at 0.4. Either
    // setter recomputes it, so their order doesn't matter.
    writableMaterial().getPass()->setOpacity(m_opacity * m_opacityFactor);
}

void SubEntity::setOpacityFactor(float value)
{
    if (sameFloat(value, m_opacityFactor))
        return;
    m_opacityFactor = value;
    writableMaterial().getPass()->setOpacity(m_opacity * m_opacityFactor);
}

void SubEntity::setShadingParamA(float value)
{
    if (sameFloat(value, m_shadingParamA))
        return;
    m_shadingParamA = value;
    writableMaterial().getPass()->setShadowIntensity(value);
}

void SubEntity::setAmbientRatio(float value)
{
    if (sameFloat(value, m_ambientRatio))
        return;
    m_ambientRatio = value;
    writableMaterial().getPass()->setAmbientRatio(value);
}

void SubEntity::setSunAmbientRatio(float value)
{
    if (sameFloat(value, m_sunAmbientRatio))
        return;
    m_sunAmbientRatio = value;
    writableMaterial().getPass()->setAmbientSunRatio(value);
}

void SubEntity::setShadowCosTheta(float value)
{
    if (sameFloat(value, m_shadowCosTheta))
        return;
    m_shadowCosTheta = value;
    writableMaterial().getPass()->setShadowCosTheta(value);
}

void SubEntity::setOptionFlag(bool on)
{
    if (m_optionFlag == on)
        return;
    m_optionFlag = on;
    forEachRenderable([on](engine3D::RenderableEntity* r) { r->setOptionFlag(on); });
}

void SubEntity::setLightColor(float r, float g, float b)
{
    // The pass's colour is compared too, because it can differ from the recorded one. The call is
    // skipped just when both already match.
    const float* drawn = m_material->getPass()->data.lightColor;
    if (sameFloat(r, m_lightColor[0]) && sameFloat(g, m_lightColor[1]) && sameFloat(b, m_lightColor[2]) &&
        sameFloat(r, drawn[0]) && sameFloat(g, drawn[1]) && sameFloat(b, drawn[2]))
        return;
    m_lightColor[0] = r;
    m_lightColor[1] = g;
    m_lightColor[2] = b;
    writableMaterial().getPass()->setLightColor(r, g, b);
}

// Writes recorded state back into the pass after a change of the tint or sun flag. It takes the
// part's own material even if the values turn out the same, so callers check for a change first.
void SubEntity::refreshPass()
{
    engine3D::Pass* pass = writableMaterial().getPass();
    const PropertyFlags properties = m_properties.getStoredValue();
    pass->setFeatureFlag(kFeatureSunLight, properties.test(PropertySunLit));
    pass->setFeatureFlag(kFeatureTinted, properties.test(PropertyTinted));
    pass->setOpacity(m_opacity * m_opacityFactor);
    pass->setLightColor(m_lightColor[0], m_lightColor[1], m_lightColor[2]);
    pass->setShadowIntensity(m_shadingParamA);
    pass->setAmbientRatio(m_ambientRatio);
    pass->setPointLightCount(static_cast<int>(getPointLights().size()));
    pass->setShadowMapCount(static_cast<int>(getShadowLights().size()));
}

engine3D::MovableObject* SubEntity::placementEntity() const { return m_owner; }

// Computes the scale that getPixelPerfectTransform returns. Each early return gives the identity:
// flags off, no owner, no scene node, no camera or no texture size.
math::Transform3<float> SubEntity::pixelPerfectTransformBinding()
{
    const PropertyFlags properties = m_properties.get();
    math::Transform3<float> result;
    if (!properties.test(PropertyPixelPerfect) || !properties.test(PropertyVisible) || !m_owner)
        return result;
    const Services& services = m_owner->services();
    // The skin takes no part in the sums; it is read so that the result follows a change of skin.
    if (Settings* settings = services.settings)
        settings->getSkin();
    const bool vertical = !properties.test(PropertyPixelPerfectFlat);
    engine3D::SceneNode* node = m_owner->getSceneNode();
    CameraManager* camera = services.camera;
    if (!node || !camera)
        return result;
    // The scale depends on the distance from the camera to the owner's node, so it has to be
    // worked out again when either moves.
    const math::Vector3<float> d = node->getWorldTransform().position - camera->getCameraPosition();
    const math::Vector3<float> v = camera->projectLength(d.length());
    float width = 0.0f;
    float height = 0.0f;
    if (!m_owner->getTextureSize(const_cast<SubEntity*>(this), width, height))
        return result;
    // With the flat flag set, y stays at v.y and just x and z are multiplied by the texture's
    // size.
    result.scale = {v.x * height, vertical ? v.y * width : v.y, v.z * width};
    return result;
}

// Fills the slot with a mesh, making the renderable on first use and refilling it in place
// afterwards. The name and sort key count just at creation. False means the existing renderable
// didn't take the mesh; the boxes are then not updated.
bool SubEntity::fillRenderable(std::size_t index, const char* name, const engine3D::MeshData& mesh, float sortKey)
{
    engine3D::RenderableEntity* renderable = getRenderableEntity(index);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity(name);
        // Dynamic usage, as later calls refill this renderable with new mesh data.
        renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::DynamicDraw));
        renderable->setSortOrder(sortKey);
        setRenderable(index, renderable);
    } else if (!renderable->fillFromMeshData(mesh)) {
        return false;
    }
    if (renderable->getGeometry())
        renderable->updateBoundingBox();
    // Must follow updateBoundingBox: setRenderable had the owner compute its box before the new
    // renderable's own box was updated, so the owner computes it again here.
    refreshRenderable(index);
    return true;
}

} // namespace core
