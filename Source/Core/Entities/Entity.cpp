/*
 * Keeps an entity's named parts in two containers: a map by name, which owns them, and a list of
 * those to draw, in drawing order. Creating a part enters it in both, while setSubEntityRendered
 * changes the list alone. The setters walk the map, so they reach the parts that exist at the
 * call; only the opacity factor is remembered for later ones. Managers come from services() and
 * may each be null. Model loading sorts meshes by name and builds its parts through
 * createSubEntity, and skin changes are noticed through a counter read in update().
 */
#include "Core/Entities/Entity.h"

#include <algorithm>
#include <memory>

#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/Material.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/SubMesh.h"
#include "Platform/Logger.h"
#include "Engine3D/Scene/RenderableEntity.h"

namespace core {

// Shared by all entities; while it is null, dropped materials are not recorded.
Entity::MaterialHistoryRecorder Entity::s_materialHistory = nullptr;

Entity::Entity(std::uint32_t kind, EditorContext* context) : m_editorContext(context), m_kind(kind) {}

// Returns a reference in either case, so callers test the single manager they need for null, not
// the result. The empty set is static because the reference must outlive the call.
const Services& Entity::services() const
{
    static const Services kNone;
    return m_editorContext ? m_editorContext->getServices() : kNone;
}

Entity::~Entity()
{
    // Parts first: their renderables still name this entity as their placement.
    for (auto& entry : m_subEntities) {
        // The owner is cleared before the delete so that the part does not go while naming an
        // entity that is itself half destroyed. Until the two clears below, the map and the list
        // still hold dead pointers, so nothing in this loop may walk them.
        entry.second->setOwner(nullptr);
        delete entry.second;
    }
    m_subEntities.clear();
    m_renderList.clear();
}

void Entity::updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask)
{
    // The list is walked directly: a part shown or hidden from inside this loop would change the
    // vector under the iteration.
    for (SubEntity* part : m_renderList)
        part->forwardRenderQueue(queue, pass, mask);
}

// The mode an entity enters or leaves the scene in comes from the scene manager, which
// knows it (onEnteredScene, onLeftScene).
void Entity::onAddedToScene()
{
    if (SceneRegistry* scene = services().sceneRegistry)
        scene->onEntityAddedToScene(this);
}

void Entity::listInScreenEffects(engine3D::RenderableEntity* renderable, bool listed) const
{
    DayTimeManager* dayTime = services().dayTime;
    // The renderable is looked up at the time of the call, so taking it out must happen while the
    // entity still gives the same one that was listed.
    engine3D::Renderable* drawn = renderable ? renderable->getRenderable() : nullptr;
    if (!dayTime || !drawn)
        return;
    engine3D::SAOPostEffect* sao = dayTime->getSsaoEffect();
    engine3D::CELShadingPostEffect* cel = dayTime->getCELShadingEffect();
    if (listed) {
        dayTime->addLightScatteringRenderable(drawn);
        // Light scattering belongs to the day time manager itself, but the other two effects can
        // each be missing and are tested one by one.
        if (sao)
            sao->addRenderable(drawn);
        if (cel)
            cel->addRenderable(drawn);
    } else {
        dayTime->removeLightScatteringRenderable(drawn);
        if (sao)
            sao->removeRenderable(drawn);
        if (cel)
            cel->removeRenderable(drawn);
    }
}

std::string Entity::skinPicturePath(const std::string& name, const std::string& fallbackSkin) const
{
    if (SkinManager* skins = services().skins) {
        // An empty answer means the skin has no such picture, and the fallback is then built by
        // name alone: "grip.webp" with fallback "Default" gives "GUI/Default/grip.webp".
        const std::string found = skins->resolvePath(name);
        if (!found.empty())
            return found;
    }
    return "GUI/" + fallbackSkin + "/" + name;
}

void Entity::onRemovedFromScene()
{
    if (SceneRegistry* scene = services().sceneRegistry)
        scene->onEntityRemovedFromScene(this);
}

// Reaches existing parts only: one created after setVisible(false) still starts on the draw list.
void Entity::setVisible(bool visible)
{
    forEachSubEntity([visible](SubEntity* part) { part->setVisible(visible); });
}

// One visible part is enough. An entity without parts is not visible, even right after
// setVisible(true).
bool Entity::isVisible() const
{
    for (const auto& entry : m_subEntities)
        if (entry.second->isVisible())
            return true;
    return false;
}

void Entity::addShadowLight(engine3D::Light* light)
{
    forEachSubEntity([light](SubEntity* part) { part->addShadowLight(light); });
}

void Entity::removeShadowLight(engine3D::Light* light)
{
    forEachSubEntity([light](SubEntity* part) { part->removeShadowLight(light); });
}

void Entity::addPointLight(engine3D::Light* light)
{
    forEachSubEntity([light](SubEntity* part) { part->addPointLight(light); });
}

void Entity::removePointLight(engine3D::Light* light)
{
    forEachSubEntity([light](SubEntity* part) { part->removePointLight(light); });
}

void Entity::clearLights()
{
    forEachSubEntity([](SubEntity* part) { part->clearLights(); });
}

// By default a material is welcome on any part and drags do nothing; kinds that react override
// these handlers.
bool Entity::acceptsMaterialDragTarget(SubEntity*, const void*, engine3D::Material*, bool) { return true; }

void Entity::onDragBegin(SubEntity*, const math::Vector3<float>&, bool) {}

int Entity::onDragEnd(SubEntity*, const math::Vector3<float>&, bool) { return 0; }

int Entity::onDragMove(SubEntity*, const math::Vector3<float>&, bool) { return 0; }

void Entity::cancelDrag(SubEntity*) {}

bool Entity::onMaterialDragEnter(SubEntity*, const void*, engine3D::Material*, bool) { return true; }

void Entity::onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool) {}

// Only records the name. An override that applies the material has to call this too if the drop is
// to be remembered.
void Entity::onMaterialDrop(SubEntity*, const void*, engine3D::Material* material, bool)
{
    if (material && s_materialHistory)
        s_materialHistory(droppedMaterialName(material));
}

void Entity::setMaterialHistoryRecorder(MaterialHistoryRecorder recorder) { s_materialHistory = recorder; }

void Entity::onMaterialDragOver(SubEntity*, const void*, engine3D::Material*, bool) {}

// With a texture in slot 0, "walls/oak.webp" loses its folder and then its extension and gives
// "oak"; "walls/oak.png" gives "oak.png", as only ".webp" is cut. Without a texture the material's
// own name is returned, and a null material gives an empty string.
std::string Entity::droppedMaterialName(const engine3D::Material* material)
{
    if (!material)
        return std::string();
    const engine3D::Texture* texture = material->getPass()->texture(0);
    if (!texture)
        return material->getName();
    std::string name = texture->name();
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.size() >= 5) {
        const std::size_t ext = name.find(".webp");
        if (ext != std::string::npos)
            name = name.substr(0, ext);
    }
    return name;
}

// On failure both sizes are set to -1, so a caller that ignores the result still sees values no
// texture can have. A part passed in must have a material with a pass.
bool Entity::getTextureSize(SubEntity* part, float& width, float& height)
{
    const engine3D::Texture* texture = part ? part->getMaterial()->getPass()->texture(0) : nullptr;
    if (!texture) {
        width = -1.0f;
        height = -1.0f;
        return false;
    }
    width = static_cast<float>(texture->width());
    height = static_cast<float>(texture->height());
    return true;
}

void Entity::onSkinDirtyChanged()
{
    forEachSubEntity([](SubEntity* part) { part->reapplySkin(); });
}

void Entity::onEnteredScene(EEditionModeState) {}

// The value is dropped on purpose: reading the counter is what lets it be evaluated again after a
// skin change. An override that does not call this must read it some other way to follow the skin.
void Entity::update() { m_skinDirty.get(); }

void Entity::onLeftScene(EEditionModeState) {}

// A part that is shown goes to the end of the list: with a, b, c, hiding and showing a gives b, c,
// a. There is no test for a part already listed, so callers report real changes only; a second
// entry would be drawn twice.
void Entity::setSubEntityRendered(SubEntity* part, bool rendered)
{
    if (rendered) {
        m_renderList.push_back(part);
        return;
    }
    auto it = std::find(m_renderList.begin(), m_renderList.end(), part);
    if (it != m_renderList.end())
        m_renderList.erase(it);
}

SubEntity* Entity::createSubEntity(const std::string& name)
{
    // A second part under a taken name would be unreachable yet still drawn: the old one goes.
    auto existing = m_subEntities.find(name);
    // Pointers to the replaced part that callers have kept are dead from here on.
    if (existing != m_subEntities.end())
        destroySubEntity(existing->second);
    SubEntity* part = new SubEntity(name, this);
    if (m_opacityFactor != 1.0f)
        part->setOpacityFactor(m_opacityFactor);
    m_subEntities[name] = part;
    // Entered directly and not through setSubEntityRendered, so an override of that method does
    // not hear of new parts.
    m_renderList.push_back(part);
    return part;
}

void Entity::destroySubEntity(SubEntity* part)
{
    if (!part)
        return;
    // Both name and pointer must match, so a part of another entity that happens to share a name
    // is left alone.
    auto it = m_subEntities.find(part->getName());
    if (it == m_subEntities.end() || it->second != part)
        return;
    // The part has to be off the draw list before the delete, or the next updateRenderQueue would
    // follow a dead pointer. It is therefore hidden first, while its owner is still set.
    part->setVisible(false);
    part->setOwner(nullptr);
    m_subEntities.erase(it);
    delete part;
}

// Compares pointers without following them, so a pointer to a part that may already be gone can be
// tested here.
bool Entity::hasSubEntity(const SubEntity* part) const
{
    return std::any_of(m_subEntities.begin(), m_subEntities.end(),
                       [part](const auto& entry) { return entry.second == part; });
}

// With several empty parts, the first in name order is returned.
SubEntity* Entity::findEmptySubEntity() const
{
    for (const auto& entry : m_subEntities)
        if (entry.second->getRenderableCount() == 0)
            return entry.second;
    return nullptr;
}

SubEntity* Entity::getSubEntity(const std::string& name) const
{
    auto it = m_subEntities.find(name);
    return it == m_subEntities.end() ? nullptr : it->second;
}

void Entity::setSelectable(bool on) { m_flags = on ? (m_flags | FlagSelectable) : (m_flags & ~FlagSelectable); }

void Entity::setDraggable(bool on) { m_flags = on ? (m_flags | FlagDraggable) : (m_flags & ~FlagDraggable); }

// Ignored in both directions when the entity is not selectable, so deselect before calling
// setSelectable(false). The hooks run on every accepted call, even if the state was already the
// one asked for.
void Entity::setSelected(bool selected)
{
    if (!isSelectable())
        return;
    setState(StateSelected, selected);
    if (selected)
        onSelected();
    else
        onDeselected();
}

void Entity::setState(EState bit, bool on)
{
    StateFlags state = m_state.get();
    // An unchanged bit writes nothing, so whatever follows the state is not disturbed.
    if (state.test(bit) == on)
        return;
    state.set(bit, on);
    m_state.set(state);
}

// Each part refreshes its own box before it is merged. The result is a snapshot: call this again
// after parts are added or changed, which createSubEntitiesFromModel does not do itself.
void Entity::computeBoundingBox()
{
    math::AABB3<float> box;
    forEachSubEntity([&box](SubEntity* part) {
        part->growBoundingBox();
        box.include(part->getBoundingBox());
    });
    setLocalAABB(box);
}

void Entity::setSubEntitiesShadowCasting(bool on)
{
    forEachSubEntity([on](SubEntity* part) { part->setShadowCasting(on); });
}

void Entity::setSubEntitiesSunLit(bool on)
{
    forEachSubEntity([on](SubEntity* part) { part->setSunLit(on); });
}

void Entity::setSubEntitiesTinted(bool on)
{
    forEachSubEntity([on](SubEntity* part) { part->setTinted(on); });
}

void Entity::setSubEntitiesOpacity(float value)
{
    forEachSubEntity([value](SubEntity* part) { part->setOpacity(value); });
}

void Entity::setSubEntitiesOpacityFactor(float value)
{
    // Stored before it is passed on, so createSubEntity can give the same factor to parts made
    // later; the plain opacity above is not kept this way.
    m_opacityFactor = value;
    forEachSubEntity([value](SubEntity* part) { part->setOpacityFactor(value); });
}

void Entity::setSubEntitiesShadingParamA(float value)
{
    forEachSubEntity([value](SubEntity* part) { part->setShadingParamA(value); });
}

void Entity::setSubEntitiesAmbientRatio(float value)
{
    forEachSubEntity([value](SubEntity* part) { part->setAmbientRatio(value); });
}

void Entity::setSubEntitiesSunAmbientRatio(float value)
{
    forEachSubEntity([value](SubEntity* part) { part->setSunAmbientRatio(value); });
}

void Entity::setSubEntitiesShadowCosTheta(float value)
{
    forEachSubEntity([value](SubEntity* part) { part->setShadowCosTheta(value); });
}

namespace {

bool startsWith(const std::string& name, const char* text) { return name.find(text) == 0; }

bool contains(const std::string& name, const char* text) { return name.find(text) != std::string::npos; }

} // namespace

// The order of the tests matters, since "b_o", "b_i" and "b_ceiling" would also pass the general
// "b_" test and end up as other volumes. For example "b_ceiling_2" is a ceiling volume, "b_x"
// another volume, "i_x" hidden and "chair" ordinary.
int Entity::classifyMeshName(const std::string& name)
{
    if (name == "b_o")
        return MeshOuterVolume;
    if (name == "b_i")
        return MeshInnerVolume;
    if (name.size() >= 9 && contains(name, "b_ceiling"))
        return MeshCeilingVolume;
    if (startsWith(name, "b_") || contains(name, ":b_") || name == "b" || contains(name, ":b"))
        return MeshOtherVolume;
    if (startsWith(name, "i_") || contains(name, ":i_") || name == "i" || contains(name, ":i"))
        return MeshHidden;
    return MeshOrdinary;
}

bool Entity::isBooleanVolume(const std::string& name)
{
    const int c = classifyMeshName(name);
    // Relies on the four volume classes being consecutive in EMeshClass, from 1 to 4; a new class
    // must not be put between them unless it is a volume.
    return c >= MeshOuterVolume && c <= MeshOtherVolume;
}

bool Entity::isHiddenMesh(const std::string& name) { return classifyMeshName(name) == MeshHidden; }

bool Entity::createSubEntitiesFromModel(const std::string& category, const std::string& model, bool applyMaterials,
                                        std::vector<SubEntity*>* materialParts,
                                        std::vector<SubEntity*>* volumeParts)
{
    engine3D::MeshManager* models = engine3D::MeshManager::instance();
    std::vector<engine3D::Mesh*> meshes;
    DMV_CHECK(models, false, "No model manager to load \"%s\"", model.c_str());
    if (!models->loadModel(category, model, meshes))
        return false;
    // Null meshes are dropped before the count, so a model that gave nothing else fails here,
    // before any part is made.
    meshes.erase(std::remove(meshes.begin(), meshes.end(), nullptr), meshes.end());
    if (meshes.empty())
        return false;
    for (engine3D::Mesh* mesh : meshes) {
        const int meshClass = classifyMeshName(mesh->getName());
        const bool volume = meshClass >= MeshOuterVolume && meshClass <= MeshOtherVolume;
        const bool hidden = meshClass == MeshHidden;
        // The instance's parts draw the model's shared buffers; nothing else is made per instance.
        const std::vector<engine3D::SubMeshEntity*> subEntities = mesh->createPartEntities();
        // Name order; a second sub-mesh under a taken name replaces the first.
        std::map<std::string, engine3D::SubMeshEntity*> pending;
        for (engine3D::SubMeshEntity* subEntity : subEntities) {
            // A mesh "chair" with sub-meshes "seat" and "leg" gives "chair_seat" and "chair_leg";
            // with a single sub-mesh the part is just "chair".
            const std::string name = subEntities.size() == 1
                ? mesh->getName()
                : mesh->getName() + "_" + subEntity->getSubMesh()->getName();
            // A name already taken by a part of the entity, perhaps from an earlier mesh of this
            // model, adds to that part instead of replacing it. Such a part is not entered in the
            // caller's lists here.
            if (SubEntity* existing = getSubEntity(name)) {
                existing->addRenderable(subEntity);
                existing->setMeshPart(true);
                if (applyMaterials && !volume && !hidden)
                    existing->getMaterial()->getPass()->setFeatureFlag(SubEntity::kFeatureSunLight, true);
                continue;
            }
            auto it = pending.find(name);
            // The earlier one has not been given to a part yet, so it must be deleted here or it
            // would leak.
            if (it != pending.end())
                delete it->second;
            pending[name] = subEntity;
        }
        for (const auto& entry : pending) {
            // An empty part is a placeholder: its default material goes to the first part
            // built after it. It is let go first, as it may hold the very name.
            SubEntity* placeholder = findEmptySubEntity();
            // The material is copied while the placeholder can still be read; destroySubEntity
            // deletes it just below.
            std::unique_ptr<engine3D::Material> handed;
            if (placeholder && placeholder->getDefaultMaterial()) {
                handed = std::make_unique<engine3D::Material>();
                handed->copyFrom(*placeholder->getDefaultMaterial());
            }
            // Remembered as a flag because the pointer is dead once the placeholder is destroyed.
            const bool hadPlaceholder = placeholder != nullptr;
            if (placeholder)
                destroySubEntity(placeholder);
            SubEntity* part = createSubEntity(entry.first);
            // Added at once, so that the next turn's findEmptySubEntity does not take this new
            // part for a placeholder and destroy it.
            part->addRenderable(entry.second);
            part->setMeshPart(true);
            if (applyMaterials) {
                // Volumes and hidden meshes take no model material. For an ordinary part the
                // placeholder's material wins over the sub-mesh's own, which is used only when
                // there was no placeholder.
                if (volume || hidden)
                    part->getMaterial()->getPass()->setShaderProgramAutoSelectionMask(0);
                else if (hadPlaceholder)
                    part->setDefaultMaterial(handed.get());
                else if (engine3D::Material* source = entry.second->getSubMesh()->getMaterial()) {
                    part->shareDefaultMaterial(source);
                    part->getMaterial()->copyFrom(*source);
                }
            }
            // A hidden part goes into neither list. A volume is never reported as a material part,
            // even when the caller passed no volumeParts.
            if (hidden)
                part->setVisible(false);
            else if (volume && volumeParts)
                volumeParts->push_back(part);
            else if (!volume && materialParts)
                materialParts->push_back(part);
        }
    }
    return true;
}

unsigned int Entity::skinDirtyBinding()
{
    // The skin's value is not used: reading it ties the counter to the setting, so a change of
    // skin makes it evaluate again.
    if (Settings* settings = services().settings)
        settings->getSkin();
    // The first evaluation gives 0 and later ones the stored value plus one, so 0, 1, 2: each
    // differs from the last and is seen as a change. Being unsigned, it wraps to 0 without harm,
    // as only the difference counts.
    return m_skinDirty.isNeverEvaluated() ? 0u : m_skinDirty.getStoredValue() + 1u;
}

} // namespace core
