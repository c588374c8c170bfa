#include "Core/Entities/ObjectEntity.h"

#include <set>

#include "Core/Application/Application.h"
#include "Core/Catalogue/JoinedMaterialTable.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"

namespace core {

namespace {

constexpr int kConstraintInWall = 2;
constexpr int kConstraintHung = 3;
constexpr float kFloorSnap = 0.03f;

} // namespace

std::string ObjectEntity::modelPath(const std::string& typeName)
{
    const std::string relative = "Database/Models/" + typeName + ".mod";
    ResourcesManager* resources = ResourcesManager::instance();
    return resources ? resources->getResourcePath(relative) : relative;
}

math::Transform3<float> ObjectEntity::toSceneTransform(const math::Transform3f& model)
{
    math::Transform3<float> scene;
    scene.position = math::Vector3<float>(model.position.y, model.position.z, model.position.x);
    scene.scale = math::Vector3<float>(model.scale.y, model.scale.z, model.scale.x);
    scene.orientation = math::Quaternion<float>(model.orientation.w, model.orientation.y, model.orientation.z,
                                                model.orientation.x);
    return scene;
}

ObjectEntity::ObjectEntity(arch::Object* object, StoreyNode* node) : ElementEntity(object, node)
{
    setSceneNode(new engine3D::SceneNode(std::string()));
    setSelectable(isStoreyNodeActive());
    const std::string path = object ? modelPath(object->typeName()) : std::string();
    if (object)
        createSubEntitiesFromModel("default", path, true, &m_materialParts, &m_volumeParts);
    if (ObjectBooleanManager* volumes = object ? ObjectBooleanManager::instance() : nullptr)
        for (const Boolean3D* volume : volumes->getVolumes(path))
            if (volume)
                m_booleanVolumes[volume->getKind()].push_back(*volume);
    for (SubEntity* part : m_materialParts) {
        if (isBooleanVolume(part->getName()))
            continue;
        part->setPickable(true);
        part->setProperty(SubEntity::PropertyModelSurface, true);
    }
    if (!object || object->constraintKind() != kConstraintHung)
        setSubEntitiesShadowCasting(true);
    for (SubEntity* part : m_volumeParts) {
        part->setPickable(m_materialParts.empty());
        part->setProperty(SubEntity::PropertyModelSurface, false);
    }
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
    if (m_materialCommandGroup)
        if (Application* application = Application::instance())
            application->cancelCommandGroup(m_materialCommandGroup);
    m_materialCommandGroup = nullptr;
    if (m_listenedObject)
        m_listenedObject->removeListener(this);
    m_listenedObject = nullptr;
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

void ObjectEntity::setElement(arch::Element* element)
{
    arch::Object* object = element ? element->asObject() : nullptr;
    if (m_listenedObject && m_listenedObject != object) {
        m_listenedObject->removeListener(this);
        m_listenedObject = nullptr;
    }
    ElementEntity::setElement(element);
    if (object && m_listenedObject != object) {
        object->addListener(this);
        m_listenedObject = object;
        completeMaterialNames(object);
    }
}

void ObjectEntity::update()
{
    m_materialNames.get();
    ElementEntity::update();
}

math::Transform3<float> ObjectEntity::getTransform() const
{
    const arch::Object* object = getObject();
    return object ? toSceneTransform(object->getTransform()) : math::Transform3<float>();
}

void ObjectEntity::onTransformChanged(arch::Object* object, const math::Transform3f& transform)
{
    if (engine3D::SceneNode* node = getSceneNode())
        if (object)
            node->setTransform(toSceneTransform(transform));
}

void ObjectEntity::clampAltitudeAfterLoad()
{
    arch::Object* object = getObject();
    if (!object)
        return;
    math::Transform3f transform = object->getTransform();
    if (!(transform.position.z < kFloorSnap))
        return;
    transform.position.z = 0.0f;
    object->setTransformWithoutCommand(transform, true);
}

// ---------------------------------------------------------------------------------------------
// Materials

void ObjectEntity::completeMaterialNames(arch::Object* object)
{
    arch::Object::Materials names = object->getMaterials();
    bool added = false;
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
    auto found = key.empty() ? names.end() : names.find(key);
    bool loaded = false;
    if (found != names.end() && !found->second.empty()) {
        engine3D::MaterialManager::instance().loadMaterial(found->second + ".mat", *material);
        loaded = !material->getName().empty();
        if (!loaded)
            LOG_INFO("Can't load material \"%s\" of sub entity \"%s\"", found->second.c_str(), part->getName().c_str());
    }
    engine3D::Material* fallback = part->getDefaultMaterial();
    if (!loaded && fallback)
        material->copyFrom(*fallback);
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
    Application* application = Application::instance();
    if (flag || m_materialParts.empty() || !object || !part || !material || !application)
        return true;
    if (isSelected())
        setSelected(false);
    m_materialCommandGroup = application->beginCommandGroup(false);
    arch::Object::Materials names = object->getMaterials();
    names[part->getName()] = material->getName();
    object->setMaterials(names, true);
    return true;
}

void ObjectEntity::onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool flag)
{
    Application* application = Application::instance();
    if (flag || m_materialParts.empty() || !m_materialCommandGroup || !application)
        return;
    application->cancelCommandGroup(m_materialCommandGroup);
    m_materialCommandGroup = nullptr;
}

void ObjectEntity::onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag)
{
    Application* application = Application::instance();
    if (flag || m_materialParts.empty())
        return;
    if (m_materialCommandGroup && application)
        application->endCommandGroup(m_materialCommandGroup);
    m_materialCommandGroup = nullptr;
    ElementEntity::onMaterialDrop(part, hit, material, flag);
}

// ---------------------------------------------------------------------------------------------
// Catalogue text

std::string ObjectEntity::modelDimensionsText(const std::string& typeName)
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
    Localizer* localizer = Localizer::instance();
    Settings* settings = Settings::instance();
    if (!localizer)
        return std::string();
    return localizer->localizeDimensions(box.size(), settings ? settings->isInMeters() : true);
}

} // namespace core
