/*
 * Draws one placed catalogue object and keeps its parts in step with it. The constructor loads the
 * model into material parts and cut volumes, places them and starts listening to the object.
 * Afterwards update() refreshes the dependent values, and visibleDirtyBinding() decides from the
 * edition mode whether the model, the plan parts or the printable parts show. Materials go from
 * the object's part names through applyMaterial(), and a material drag tries one out inside an
 * edit session. m_listenedObject must match the listener registration, since the object can go
 * away before the entity.
 */
#include "Core/Entities/ObjectEntity.h"

#include <algorithm>
#include <memory>
#include <set>

#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Catalogue/JoinedMaterialTable.h"
#include "Core/Entities/PrintExportQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/SubMesh.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"

namespace core {

namespace {

// Values of the object's constraintKind() that get their own treatment: an in-wall object gives
// way to its plan parts in the 2D plan, and a hung one is left out of the print.
constexpr int kConstraintInWall = 2;
constexpr int kConstraintHung = 3;
constexpr float kFloorSnap = 0.03f;

} // namespace

std::string ObjectEntity::modelPath(const std::string& typeName)
{
    const std::string relative = "Database/Models/" + typeName + ".mod";
    platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    return resources ? resources->getResourcePath(relative) : relative;
}

math::Transform3<float> ObjectEntity::toSceneTransform(const math::Transform3f& model)
{
    // The axes are cycled, so model (x, y, z) becomes scene (y, z, x): a position of (1, 2, 3)
    // ends up at (2, 3, 1). The cycle keeps the handedness, so the quaternion's vector part is
    // cycled alike and w stays as it is.
    math::Transform3<float> scene;
    scene.position = math::Vector3<float>(model.position.y, model.position.z, model.position.x);
    scene.scale = math::Vector3<float>(model.scale.y, model.scale.z, model.scale.x);
    scene.orientation = math::Quaternion<float>(model.orientation.w, model.orientation.y, model.orientation.z,
                                                model.orientation.x);
    return scene;
}

const math::Quaternion<float>& ObjectEntity::modelToSceneAxes()
{
    // A third of a turn about the (1, 1, 1) diagonal, taking (x, y, z) to (y, z, x), the same
    // cycle toSceneTransform() applies to positions.
    static const math::Quaternion<float> turn(0.5f, -0.5f, -0.5f, -0.5f);
    return turn;
}

math::Transform3<float> ObjectEntity::modelPartTransform(const math::Vector3<float>& sceneScale)
{
    math::Transform3<float> part;
    part.orientation = modelToSceneAxes();
    // The object's scale in its own axes is the scene scale's (z, x, y).
    const float wanted[3] = {sceneScale.z, sceneScale.x, sceneScale.y};
    // Multiplying the node's scale by the ratio gives the wanted scale on each axis. A scene scale
    // of (2, 4, 1) wants (1, 2, 4), so the part gets (0.5, 0.5, 4); a uniform scale gives 1
    // everywhere. A node scale that is zero or not finite leaves the ratio at 1 instead of
    // dividing by it.
    const float node[3] = {sceneScale.x, sceneScale.y, sceneScale.z};
    float ratio[3];
    for (int axis = 0; axis < 3; ++axis)
        ratio[axis] = std::isfinite(node[axis]) && node[axis] != 0.0f ? wanted[axis] / node[axis] : 1.0f;
    part.scale = {ratio[0], ratio[1], ratio[2]};
    return part;
}

bool ObjectEntity::isPlanPart(const std::string& name)
{
    for (const char* plan : kPlanPartNames)
        if (name == plan)
            return true;
    return false;
}

ObjectEntity::ObjectEntity(arch::Object* object, StoreyNode* node) : ElementEntity(object, node)
{
    setSceneNode(new engine3D::SceneNode(std::string()));
    onStoreyActivityChanged(isStoreyNodeActive());
    const std::string path = object ? modelPath(object->typeName()) : std::string();
    if (object)
        createSubEntitiesFromModel("default", path, true, &m_materialParts, &m_volumeParts);
    // The model has to be loaded first: its volumes are registered while its file is read, so
    // asking earlier could find an empty list.
    if (ObjectBooleanManager* volumes = object ? services().booleans : nullptr)
        for (const Boolean3D* volume : volumes->getVolumes(path)) {
            if (!volume)
                continue;
            std::vector<math::Vector3<float>> points;
            points.reserve(volume->getPoints().size());
            for (const math::Vector3<float>& p : volume->getPoints())
                points.push_back(toSceneAxes(p));
            m_booleanVolumes[volume->getKind()].emplace_back(volume->getKind(), points);
        }
    // The parts' turn into scene axes comes with the transform, placed below.
    for (SubEntity* part : m_materialParts) {
        if (isBooleanVolume(part->getName()))
            continue;
        part->setPickable(true);
        part->setProperty(SubEntity::PropertyModelSurface, true);
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            listInScreenEffects(part->getRenderableEntity(i), true);
    }
    if (!object || object->constraintKind() != kConstraintHung)
        setSubEntitiesShadowCasting(true);
    for (SubEntity* part : m_volumeParts) {
        // Cut volumes can be picked only when the model has nothing else, the same case in which
        // showModel() shows them.
        part->setPickable(m_materialParts.empty());
        part->setProperty(SubEntity::PropertyModelSurface, false);
    }
    if (object && object->constraintKind() == kConstraintInWall)
        buildPlanPictures(*object);
    // The listener is not registered yet, so the first placement is made by hand, once the parts
    // exist.
    if (object)
        onTransformChanged(object, object->getTransform());
    for (SubEntity* part : m_materialParts)
        part->setTinted(true);
    if (object) {
        object->addListener(this);
        m_listenedObject = object;
        completeMaterialNames(object);
    }
}

ObjectEntity::~ObjectEntity()
{
    clearLights();
    for (SubEntity* part : m_materialParts)
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            listInScreenEffects(part->getRenderableEntity(i), false);
    m_materialDrag.cancel();
    forgetListenedObject();
    // The node is taken out of the entity and off its parent before it is deleted, so that neither
    // is left holding a dangling pointer.
    engine3D::SceneNode* node = getSceneNode();
    setSceneNode(nullptr);
    if (node)
        node->setParent(nullptr);
    delete node;
}

arch::Object* ObjectEntity::getObject() const
{
    arch::Element* element = getElement();
    return element ? element->asObject() : nullptr;
}

void ObjectEntity::forgetListenedObject()
{
    // An object destroyed under its entity is let go without being touched.
    arch::Object* alive = nullptr;
    {
        utilities::ScopedCaptureOff off;
        alive = getObject();
    }
    // The remembered pointer is only compared until it is known to be the object still bound; only
    // then is it dereferenced.
    if (m_listenedObject && m_listenedObject == alive)
        m_listenedObject->removeListener(this);
    m_listenedObject = nullptr;
}

void ObjectEntity::setElement(arch::Element* element)
{
    arch::Object* object = element ? element->asObject() : nullptr;
    // This has to precede the base call: forgetListenedObject() compares with the bound object,
    // and after rebinding it would see the new one and leave the listener on the old.
    if (m_listenedObject && m_listenedObject != object)
        forgetListenedObject();
    ElementEntity::setElement(element);
    if (object && m_listenedObject != object) {
        object->addListener(this);
        m_listenedObject = object;
        completeMaterialNames(object);
    }
}

void ObjectEntity::update()
{
    ElementEntity::update();
    // Each get() brings a stale value up to date. The results are dropped because what counts is
    // the work done on the way, such as visibleDirtyBinding() showing and hiding parts.
    m_attachedWallSideSeen.get();
    m_assignedLight.get();
    m_materialNames.get();
    m_visibleDirty.get();
    m_transform.get();
    m_bayViewDirty.get();
    m_renderingStateDirty.get();
}

// The argument is ignored: visibility follows from the object and the edition mode, so a call only
// asks for visibleDirtyBinding() to run again.
void ObjectEntity::setVisible(bool /*visible*/) { m_visibleDirty.markDirty(); }

void ObjectEntity::showModel(bool shown)
{
    for (SubEntity* part : m_materialParts)
        if (part->isVisible() != shown)
            part->setVisible(shown);
    // Cut volumes are only seen standing in for a model that has nothing else to show.
    const bool volumes = shown && m_materialParts.empty();
    for (SubEntity* part : m_volumeParts)
        if (part->isVisible() != volumes)
            part->setVisible(volumes);
}

void ObjectEntity::showPlanParts(bool shown)
{
    for (const char* name : kPlanPartNames)
        if (SubEntity* part = getSubEntity(name))
            if (part->isVisible() != shown)
                part->setVisible(shown);
}

unsigned int ObjectEntity::visibleDirtyBinding()
{
    // A counter rather than a state: 0 on the first run, then the stored value plus one, so that
    // each run gives a new value and readers see a change.
    const unsigned int result = m_visibleDirty.isNeverEvaluated() ? 0u : m_visibleDirty.getStoredValue() + 1u;
    const arch::Object* object = getObject();
    const int mode = getContext().getEditionModeState();
    const bool print = mode == EditionModeStatePrint3D || mode == EditionModeStateTransition2DToPrint3D ||
                       mode == EditionModeStateTransition3DToPrint3D;
    const bool visible = object && object->isVisible();
    const bool inWall = object && object->constraintKind() == kConstraintInWall;
    const bool plan = mode == EditionModeStateEditionMode2D;
    const bool above = plan && isAboveEditedStorey();
    // What is read above is tracked and reruns this binding when it changes; reads below are not.
    // A new input that should drive visibility therefore has to be read before this line.
    utilities::ScopedCaptureOff off;
    // An in-wall object in the plan thus shows its plan parts and not its model; on a storey above
    // the edited one it shows neither.
    showModel(visible && !print && !above && !(inWall && plan));
    showPlanParts(visible && plan && !above);
    // In the print preview only what the print export writes for the selection shown.
    const bool printed = print && PrintExportQueries::exported(this);
    for (SubEntity* part : getPrintableParts())
        if (part->isVisible() != printed)
            part->setVisible(printed);
    setSubEntitiesSunAmbientRatio(print ? 0.35f : 0.8f);
    return result;
}

math::Transform3<float> ObjectEntity::getTransform() const
{
    const arch::Object* object = getObject();
    return object ? toSceneTransform(object->getTransform()) : math::Transform3<float>();
}

void ObjectEntity::clampAltitudeAfterLoad()
{
    arch::Object* object = getObject();
    if (!object)
        return;
    math::Transform3f transform = object->getTransform();
    // Already on the floor: nothing to write.
    if (!(transform.position.z < kFloorSnap) || transform.position.z == 0.0f)
        return;
    // Reached for altitudes below 0.03 other than 0, negative ones included: 0.02 and -1.5 both
    // become 0, while 0.05 has already returned. The write makes no undo command.
    transform.position.z = 0.0f;
    object->setTransformWithoutCommand(transform, true);
}

// ---------------------------------------------------------------------------------------------
// Materials

void ObjectEntity::completeMaterialNames(arch::Object* object)
{
    arch::Object::Materials names = object->getMaterials();
    bool added = false;
    // emplace() keeps the names already there. It stands left of the || so that it runs for each
    // part; the other way round, filling would stop after the first addition.
    for (const SubEntity* part : m_materialParts)
        added = names.emplace(part->getName(), std::string()).second || added;
    // Filling in the parts the record did not name is no edit of the user's.
    if (added)
        object->setMaterialsWithoutCommand(names);
}

ObjectEntity::MaterialNames ObjectEntity::materialNamesBinding()
{
    const arch::Object* object = getObject();
    return object ? object->getMaterials() : MaterialNames();
}

std::string ObjectEntity::resolvePartKey(const JoinedMaterialTable& table, const std::string& typeName,
                                         const MaterialNames& names, const std::string& part)
{
    return findPartMaterial(table, typeName, names, part);
}

void ObjectEntity::applyMaterial(SubEntity* part, const MaterialNames& names)
{
    const arch::Object* object = getObject();
    const std::string key =
        resolvePartKey(JoinedMaterialTable::instance(), object ? object->typeName() : std::string(), names,
                       part->getName());
    engine3D::Material* material = part->getMaterial();
    // The default material is used in three cases: no entry for the key, an entry with an empty
    // name, and a load that leaves the material nameless. A part without a default keeps whatever
    // its material then holds.
    auto found = key.empty() ? names.end() : names.find(key);
    bool loaded = false;
    if (found != names.end() && !found->second.empty()) {
        engine3D::MaterialManager::instance().loadMaterial(found->second + ".mat", *material);
        loaded = !material->getName().empty();
        if (!loaded)
            LOG_INFO("Can't load material \"%s\" of sub entity \"%s\"", found->second.c_str(), part->getName().c_str());
    }
    const engine3D::Material* fallback = part->getDefaultMaterial();
    if (!loaded && fallback)
        material->copyFrom(*fallback);
    // The texture transform is taken from the default even when another material was loaded, so
    // the new texture is laid out like the model's own.
    if (fallback) {
        const math::Transform2<float>& t = fallback->textureTransform();
        material->getPass()->data.textureTransform = t;
    }
}

void ObjectEntity::onMaterialNamesChanged()
{
    utilities::ScopedCaptureOff off;
    const MaterialNames& names = m_materialNames.getStoredValue();
    for (SubEntity* part : m_materialParts)
        applyMaterial(part, names);
}

bool ObjectEntity::onMaterialDragEnter(SubEntity* part, const void*, engine3D::Material* material, bool flag)
{
    arch::Object* object = getObject();
    if (flag || m_materialParts.empty() || !object || !part || !material)
        return true;
    // Out of the selection itself, not just unlit: a tap after the drop selects it again.
    if (isSelected())
        getContext().getSelection().deselect(this);
    // The session opens before the change so that the new name belongs to it:
    // onMaterialDragLeave() restores nothing by itself and only cancels the session.
    m_materialDrag = getContext().getSession().begin("Object material");
    arch::Object::Materials names = object->getMaterials();
    names[part->getName()] = material->getName();
    object->setMaterials(names, true);
    return true;
}

void ObjectEntity::onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool flag)
{
    if (flag || m_materialParts.empty())
        return;
    m_materialDrag.cancel();
}

void ObjectEntity::onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    if (flag || m_materialParts.empty())
        return;
    m_materialDrag.end(true);
    ElementEntity::onMaterialDrop(part, hit, material, flag);
}

// ---------------------------------------------------------------------------------------------
// Picking and printing

void ObjectEntity::collectPickables(std::vector<engine3D::Pickable*>& out) const
{
    out.reserve(out.size() + m_materialParts.size());
    for (const SubEntity* part : m_materialParts)
        for (std::size_t i = 0; i < part->getRenderableCount(); ++i)
            if (engine3D::RenderableEntity* renderable = part->getRenderableEntity(i))
                out.push_back(renderable->getPickable());
}

namespace {

const std::string kPrintableSuffix = "_printable";

// The drawn part a printable part stands for: its name without the suffix.
std::string drawnName(const std::string& printable)
{
    // "door_printable" gives "door". Only the length is checked, not the ending, so callers must
    // pass names built with the suffix; a name no longer than the suffix gives an empty one.
    return printable.size() > kPrintableSuffix.size()
        ? printable.substr(0, printable.size() - kPrintableSuffix.size())
        : std::string();
}

void copyMaterials(SubEntity* to, const SubEntity* from)
{
    if (!to || !from)
        return;
    to->setDefaultMaterial(from->getDefaultMaterial());
    to->getMaterial()->copyFrom(*from->getMaterial());
}

} // namespace

bool ObjectEntity::loadPrintableModel(const std::string& category, const std::string& path)
{
    const arch::Object* object = getObject();
    // A hung object is not printed with the house.
    if (object && object->constraintKind() == kConstraintHung)
        return true;
    engine3D::MeshManager* models = engine3D::MeshManager::instance();
    std::vector<engine3D::Mesh*> meshes;
    if (!models || !models->loadModel(category, path, meshes))
        return false;
    meshes.erase(std::remove(meshes.begin(), meshes.end(), nullptr), meshes.end());
    if (meshes.empty())
        return false;
    for (engine3D::Mesh* mesh : meshes) {
        const int meshClass = classifyMeshName(mesh->getName());
        if (meshClass != MeshOrdinary)
            continue;
        // The sub-entities come as raw pointers: each one is either deleted below as a duplicate
        // or handed to a part with addRenderable().
        const std::vector<engine3D::SubMeshEntity*> subEntities = mesh->createPartEntities();
        std::map<std::string, engine3D::SubMeshEntity*> pending;
        for (engine3D::SubMeshEntity* subEntity : subEntities) {
            const std::string subName = subEntity->getSubMesh()->getName();
            // A mesh "door" with the sub-meshes "wood" and "glass" gives "door_wood" and
            // "door_glass". With "wood" alone it gives "door", or "door_wood" if no drawn part
            // "door" has a renderable. Keeping to the drawn part's name lets its materials be
            // found again through drawnName().
            std::string name = subEntities.size() == 1 ? mesh->getName() : mesh->getName() + "_" + subName;
            const SubEntity* drawn = getSubEntity(name);
            if ((!drawn || drawn->getRenderableCount() == 0) && subEntities.size() == 1)
                name += "_" + subName;
            name += kPrintableSuffix;
            const SubEntity* taken = getSubEntity(name);
            auto it = pending.find(name);
            // A name in use by a filled part, or met before in this mesh, is skipped, so a second
            // load of the same model adds no parts.
            if ((taken && taken->getRenderableCount() > 0) || it != pending.end()) {
                delete subEntity;
                continue;
            }
            pending[name] = subEntity;
        }
        for (const auto& entry : pending) {
            SubEntity* placeholder = findEmptySubEntity();
            std::unique_ptr<engine3D::Material> defaults;
            std::unique_ptr<engine3D::Material> material;
            if (placeholder) {
                material = std::make_unique<engine3D::Material>();
                material->copyFrom(*placeholder->getMaterial());
                if (placeholder->getDefaultMaterial()) {
                    defaults = std::make_unique<engine3D::Material>();
                    defaults->copyFrom(*placeholder->getDefaultMaterial());
                }
                destroySubEntity(placeholder);
            }
            SubEntity* part = createSubEntity(entry.first);
            part->addRenderable(entry.second);
            part->setTransform(modelPartTransform(getTransform().scale));
            getPrintableParts().push_back(part);
            if (material) {
                part->setDefaultMaterial(defaults.get());
                part->getMaterial()->copyFrom(*material);
            } else {
                // Without a placeholder the look comes from the drawn part of the same name, else
                // from the first material part; with neither, the new part keeps its own.
                const SubEntity* drawn = getSubEntity(drawnName(entry.first));
                copyMaterials(part, drawn ? drawn : (m_materialParts.empty() ? nullptr : m_materialParts.front()));
            }
            // Set after the copies above, which could otherwise bring back the source material's
            // transparency.
            part->getMaterial()->setTransparent(false);
        }
    }
    // The printable parts show only in the print modes.
    m_visibleDirty.markDirty();
    return true;
}

void ObjectEntity::refreshPrintableMaterials()
{
    for (SubEntity* part : getPrintableParts())
        copyMaterials(part, getSubEntity(drawnName(part->getName())));
}

void ObjectEntity::clearPrintableModel()
{
    std::vector<SubEntity*>& parts = getPrintableParts();
    for (SubEntity* part : parts)
        destroySubEntity(part);
    parts.clear();
    m_visibleDirty.markDirty();
}

void ObjectEntity::setPrintableVisible(bool visible)
{
    // This holds until visibleDirtyBinding() next runs and sets these parts from the edition mode
    // again.
    for (SubEntity* part : getPrintableParts())
        part->setVisible(visible);
}

// ---------------------------------------------------------------------------------------------
// Catalogue text

std::string ObjectEntity::modelDimensionsText(const Services& services, const std::string& typeName)
{
    engine3D::MeshManager* models = engine3D::MeshManager::instance();
    std::vector<engine3D::Mesh*> meshes;
    if (!models || !models->loadModel("default", modelPath(typeName), meshes))
        return std::string();
    math::AABB3<float> box;
    bool any = false;
    for (const engine3D::Mesh* mesh : meshes) {
        if (!mesh)
            continue;
        box.include(mesh->computeAABB());
        any = true;
    }
    // Without a mesh the extents would read "-inf".
    if (!any || !box.isValid())
        return std::string();
    Localizer* localizer = services.localizer;
    if (!localizer)
        return std::string();
    return localizer->localizeDimensions(box.size(), localizer->isInMeters());
}

} // namespace core
