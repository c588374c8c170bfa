#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Presentation/CameraManager.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/MovableObject.h"
#include "Math/AABB3.h"
#include "Math/Flags.h"
#include "Math/Transform3.h"
#include "Utilities/Property.h"

namespace engine3D {
class MeshData;
class Light;
class Renderable;
class RenderableEntity;
class RenderQueue;
} // namespace engine3D

namespace core {

class Entity;

// One named visual part of an entity: its renderables share one material, one set of render
// properties and lights, one opacity and one local transform.
class SubEntity : public CameraManagerListener, public engine3D::SubEntityPlacement {
public:
    enum EProperty : std::uint32_t {
        PropertyVisible = 1,
        PropertyTinted = 2,
        PropertySunLit = 4,
        PropertyMeshPart = 8,
        // Set: a pixel-perfect part keeps its height instead of scaling it with its width.
        PropertyPixelPerfectFlat = 16,
        PropertyPickable = 64,
        PropertyCastsShadows = 128,
        PropertySelected = 256,
        PropertyPixelPerfect = 512,
        PropertyReserved = 1024,
        PropertyModelSurface = 2048,
    };
    using PropertyFlags = util::Flags<EProperty>;
    static constexpr std::uint32_t kPickFlags = 0x45f00u;
    // Pass feature bits the part switches.
    static constexpr std::uint32_t kFeatureSunLight = 4u;
    static constexpr std::uint32_t kFeatureTinted = 16u;

    SubEntity(const std::string& name, Entity* owner);
    virtual ~SubEntity();
    SubEntity(const SubEntity&) = delete;
    SubEntity& operator=(const SubEntity&) = delete;

    const std::string& getName() const { return m_name; }
    Entity* getOwner() const { return m_owner; }
    void setOwner(Entity* owner) { m_owner = owner; }

    // The part's own material, to write to: a part that shares its material with parts that
    // look alike takes a copy of its own first. The pointer stays valid until the end of the
    // frame's update (PartMaterialPool::settle); ask again after it.
    engine3D::Material* getMaterial() { return &writableMaterial(); }
    // What the part draws: its own material or the one it shares.
    const engine3D::Material* getMaterial() const { return m_material; }
    bool sharesMaterial() const { return !m_ownMaterial; }
    // The material the part goes back to without an override of the user's.
    const engine3D::Material* getDefaultMaterial() const { return m_defaultMaterial; }
    // A copy of `material`, owned by the part.
    void setDefaultMaterial(const engine3D::Material* material);
    // `material` itself, which outlives the part (a model's cached material): every instance
    // of a model shares it instead of holding a copy.
    void shareDefaultMaterial(const engine3D::Material* material);

    std::size_t getRenderableCount() const { return m_renderables.size(); }
    engine3D::RenderableEntity* getRenderableEntity(std::size_t index) const;
    engine3D::Renderable* getRenderable(std::size_t index) const;
    void setRenderable(std::size_t index, engine3D::RenderableEntity* renderable);
    void addRenderable(engine3D::RenderableEntity* renderable) { setRenderable(m_renderables.size(), renderable); }
    void refreshRenderable(std::size_t index);
    // The renderable at the index made from the mesh on first use (dynamic draw), refilled in
    // place later; false when the mesh could not be taken.
    bool fillRenderable(std::size_t index, const char* name, const engine3D::MeshData& mesh, float sortKey);
    void removeRenderable(engine3D::RenderableEntity* renderable);
    void removeAllRenderables();
    void forwardRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask);
    void growBoundingBox();
    const math::AABB3<float>& getBoundingBox() const { return m_boundingBox; }

    // Tracked read.
    PropertyFlags getProperties() const { return m_properties.get(); }
    bool hasProperty(EProperty bit) const { return getProperties().test(bit); }
    void setProperty(EProperty bit, bool on);
    void setVisible(bool on);
    bool isVisible() const { return hasProperty(PropertyVisible); }
    void setTinted(bool on);
    void setSunLit(bool on);
    void setMeshPart(bool on) { setProperty(PropertyMeshPart, on); }
    void setPickable(bool on);
    void setShadowCasting(bool on);
    void setPixelPerfect(bool on);
    void setPixelPerfectVertical(bool on);

    void addShadowLight(engine3D::Light* light);
    void removeShadowLight(engine3D::Light* light);
    bool hasShadowLight(engine3D::Light* light) const;
    void addPointLight(engine3D::Light* light);
    void removePointLight(engine3D::Light* light);
    void clearLights();
    const std::vector<engine3D::Light*>& getShadowLights() const;
    const std::vector<engine3D::Light*>& getPointLights() const;

    void setOpacity(float value);
    void setOpacityFactor(float value);
    void setShadingParamA(float value);
    void setAmbientRatio(float value);
    void setSunAmbientRatio(float value);
    void setShadowCosTheta(float value);
    void setOptionFlag(bool on);
    float getOpacity() const { return m_opacity; }
    float getOpacityFactor() const { return m_opacityFactor; }
    void setLightColor(float r, float g, float b);
    void reapplySkin() {}

    // Tracked read.
    const math::Transform3<float>& getTransform() const;
    void setTransform(const math::Transform3<float>& transform);
    // Tracked read.
    const math::Transform3<float>& getPixelPerfectTransform() const;

    // engine3D::SubEntityPlacement
    engine3D::MovableObject* placementEntity() const override;
    math::Transform3<float> placementTransform() const override { return getTransform(); }
    math::Transform3<float> placementPixelPerfectTransform() const override { return getPixelPerfectTransform(); }

    math::Transform3<float> pixelPerfectTransformBinding();
    void onPixelPerfectTransformChanged() {}
    void emptySlot() {}

private:
    friend class PartMaterialPool;
    static constexpr std::uint32_t kNotWaiting = 0xFFFFFFFFu;
    struct Lights {
        std::vector<engine3D::Light*> shadow;
        std::vector<engine3D::Light*> point;
    };

    static bool sameFloat(float a, float b) { return !(a < b) && !(a > b) && a == a && b == b; }
    engine3D::Material& writableMaterial();
    // No lights of its own, so nothing the draw would write to a shared pass.
    bool hasNoLights() const;
    void pointRenderablesAt(const engine3D::Material* from, engine3D::Material* to);
    Lights& lights();
    void dropEmptyLights();
    void applyRenderableState(engine3D::RenderableEntity* renderable);
    void refreshPass();
    void updateOwnerBoundingBox();
    template <typename Fn>
    void forEachRenderable(Fn&& fn) const
    {
        for (engine3D::RenderableEntity* renderable : m_renderables)
            if (renderable)
                fn(renderable);
    }

    using TransformProperty = utilities::BasicProperty<math::Transform3<float>, SubEntity, &SubEntity::emptySlot>;
    using PixelPerfectProperty =
        utilities::Property<math::Transform3<float>, SubEntity, &SubEntity::pixelPerfectTransformBinding,
                            &SubEntity::onPixelPerfectTransformChanged>;

    // A house holds tens of thousands of parts and nearly all keep the identity transform and
    // are never pixel-perfect: both bindings are made when first needed. Until then a read
    // links to the flags, which change when either is made.
    utilities::BasicProperty<PropertyFlags, SubEntity, &SubEntity::emptySlot> m_properties{
        this, PropertyFlags(PropertyVisible)};
    std::unique_ptr<TransformProperty> m_transform;
    mutable std::unique_ptr<PixelPerfectProperty> m_pixelPerfectTransform;
    std::string m_name;
    Entity* m_owner;
    // Only lit parts in 3D have lights: the lists are made with the first.
    std::unique_ptr<Lights> m_lights;
    std::vector<engine3D::RenderableEntity*> m_renderables;
    // The drawn material: m_ownMaterial, or one the pool shares (then m_ownMaterial is null).
    engine3D::Material* m_material = nullptr;
    std::unique_ptr<engine3D::Material> m_ownMaterial;
    std::uint32_t m_waitingIndex = kNotWaiting;
    std::uint32_t m_writtenRound = 0;
    std::uint32_t m_sharedRound = 0;
    std::uint32_t m_quietRounds = 0;
    const engine3D::Material* m_defaultMaterial = nullptr;
    std::unique_ptr<engine3D::Material> m_ownDefaultMaterial;
    float m_lightColor[3] = {1.0f, 1.0f, 1.0f};
    math::AABB3<float> m_boundingBox;
    float m_opacity = 1.0f;
    float m_opacityFactor = 1.0f;
    float m_shadingParamA = 1.0f;
    float m_ambientRatio = 0.3f;
    float m_sunAmbientRatio = 0.8f;
    float m_shadowCosTheta = -0.35f;
    bool m_optionFlag = false;
};

} // namespace core
