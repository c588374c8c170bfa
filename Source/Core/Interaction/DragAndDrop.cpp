/*
 * Handles objects and materials dragged over the view, from entry through moves to a drop, an exit
 * or an abort. An object is really created on entry, inside the open transaction m_drop, so that
 * the user sees it move; dropping commits that transaction and leaving cancels it. A material is
 * loaded on entry and previewed on the entity under the pointer, and its files reach the project
 * at the drop. The payload kept from onDragEnter() decides which of the two paths the later events
 * take, so it is reset last.
 */
#include "Core/Interaction/DragAndDrop.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Session/EditSession.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GUI/GUIEvent.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace core {

namespace {

// This is 1/255, which takes colour bytes to the 0 to 1 range: 51 becomes 0.2.
constexpr float kByteToUnit = 0.003921569f;

math::Vector2<int> toPixel(const engine3D::GUIPixel& p) { return {p.x, p.y}; }

// An empty result means no open project, which copyIntoProject() refuses with a warning.
std::string currentProjectFolder(const ProjectManager* projects)
{
    Project* project = projects ? projects->getCurrentProject() : nullptr;
    return project ? project->getBackupLocation() : std::string();
}

// An empty result makes copyIntoProject() skip the copy of the imported entry.
std::string importedMaterialsFolder(const ProjectManager* projects)
{
    return projects ? projects->getImportedMaterialsPath() : std::string();
}

// A first index of -1 marks a record without an overlay colour.
bool hasOverlay(const DatabaseManager::MaterialInformation& record) { return record.overlayColorIndexes[0] != -1.0f; }

} // namespace

// A drag still open when this object goes leaves no half-placed object in the document.
DragAndDrop::~DragAndDrop() { m_drop.cancel(); }

std::string DragAndDrop::overlayName(const DatabaseManager::MaterialInformation& record)
{
    // A plain record keeps its id. With an overlay, the colour and both indexes join the name, so
    // each tint gets its own material file; the casts drop fractions, so 127.9 counts as 127.
    if (!hasOverlay(record))
        return record.id;
    const float* c = record.overlayColor;
    return record.id + engine3D::MaterialManager::overlaySuffix(
                           static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]),
                           static_cast<int>(record.overlayColorIndexes[0]),
                           static_cast<int>(record.overlayColorIndexes[1]));
}

math::Vector3<float> DragAndDrop::clampToPlan(const math::Vector3<float>& point)
{
    // NaN (a ray parallel to the plane) lands on the centre rather than outside the square.
    auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::min(std::max(v, -kDragLimit), kDragLimit); };
    // The height is dropped: (NaN, 50, 3) becomes (0, 0, 3) as long as 3 is within kDragLimit.
    return {clamp(point.x), 0.0f, clamp(point.z)};
}

bool DragAndDrop::copyIntoProject(engine3D::Material& material, const std::string& id, const std::string& entryId,
                                  const float* tint255, bool logTexture, const std::string& projectFolder,
                                  const std::string& importedMaterials)
{
    // An empty name is how this class marks a material that is not loaded.
    if (material.getName().empty())
        return false;
    if (projectFolder.empty()) {
        LOG_WARNING("Material \"%s\" not copied: no project is open", id.c_str());
        return false;
    }
    if (const engine3D::Texture* texture = material.getPass()->texture(0)) {
        const std::string& path = texture->name();
        const std::size_t slash = path.rfind('/');
        // Keeps what follows the last '/': "a/b/wood.jpg" goes to "wood.jpg" in the project
        // folder, and a path without a slash is used whole.
        const std::string target = projectFolder + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
        if (logTexture)
            LOG_INFO("Tex Name: %s", target.c_str());
        // The catalogue's own textures are found in the resources (by a name relative to them,
        // which is no file here); only a user's picture travels.
        if (path.find("Database/Textures/") == std::string::npos && platform::FileHelper::exists(path) &&
            !platform::FileHelper::exists(target))
            platform::FileHelper::copyFile(path, target);
    }
    const std::string materials = projectFolder + "/Materials";
    if (!platform::FileHelper::exists(materials))
        platform::FileHelper::makePath(materials);
    // The tint is set before saving so that the file holds it. A null tint leaves the material's
    // colour as it is.
    if (tint255)
        material.setOverlayColor(tint255[0] * kByteToUnit, tint255[1] * kByteToUnit, tint255[2] * kByteToUnit);
    // Unlike the texture and the entry's copy, this file is written even when one of that name
    // exists. Its success alone is the method's result.
    const bool saved = material.saveToFile(materials + "/" + id + ".mat");
    // The ids differ when an overlay suffix was added. The untinted imported entry then goes along
    // under its own name, unless the project has it already.
    if (id != entryId && !importedMaterials.empty()) {
        const std::string imported = importedMaterials + "/" + entryId + ".mat";
        const std::string copy = materials + "/" + entryId + ".mat";
        if (platform::FileHelper::exists(imported) && !platform::FileHelper::exists(copy))
            platform::FileHelper::copyFile(imported, copy);
    }
    return saved;
}

math::Vector3<float> DragAndDrop::pointOnDragPlane(const math::Vector2<int>& pixel) const
{
    SceneManager* scene = m_context.getServices().scene;
    if (!scene)
        return {0.0f, 0.0f, 0.0f};
    // The plane is horizontal, and enterObject() sets its distance to the world height of the
    // placed object. Without a scene the answer is the origin.
    PickPlane plane;
    plane.normal = {0.0f, -1.0f, 0.0f};
    plane.d = m_dragPlaneDistance;
    return clampToPlan(scene->screenToPlane(pixel, plane));
}

void DragAndDrop::forgetMaterial()
{
    // Clearing the name is what marks the material as not loaded; the other methods test for it
    // before they call a target.
    m_materialTarget = nullptr;
    m_draggedMaterial.setName(std::string());
}

void DragAndDrop::onDragEnter(engine3D::GUIDragAndDropEvent& e)
{
    // The drag before never left nor dropped: what it made goes, as leaving would take it.
    if (m_payload || m_drop.isOpen()) {
        LOG_WARNING("A drag entered the view while another was still over it: that one is taken back");
        abortDrag();
    }
    const DragPayload* payload = dragPayloadOf(e.payload);
    // The payload is copied, so the later events of the drag do not depend on this event's data. A
    // payload of an unknown kind leaves the pointer null.
    m_payload = payload ? std::make_shared<const DragPayload>(*payload) : nullptr;
    if (CameraManager* camera = m_context.getCameraManager()) {
        camera->setBorderScrollSuppressed(true);
        camera->updateBorderScrolling(toPixel(e.localPixel), false, true);
    }
    if (isObjectKind())
        enterObject(e);
    else if (isMaterialKind())
        enterMaterial(std::get<MaterialDrag>(*m_payload));
}

void DragAndDrop::enterObject(engine3D::GUIDragAndDropEvent& e)
{
    ArchitectureSiteManager* sites = m_context.getServices().sites;
    ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    // No transaction has been opened yet at this point, so the rest of the drag has no object and
    // nothing to commit.
    if (!site)
        return;
    SceneManager* scene = m_context.getServices().scene;
    const math::Vector3<float> point = scene ? scene->pickWorldPoint(toPixel(e.pixel)) : math::Vector3<float>();
    arch::ShallowObject snapshot;
    StoreyNode* node = site->getActiveStoreyNode();
    const ObjectCopyDrag* copy = std::get_if<ObjectCopyDrag>(m_payload.get());
    // A catalogue drag fills in a fresh snapshot from its record, while a copy drag starts from
    // the whole copied object. The snapshot's altitude is z, though height in the 3D world is y: a
    // storey at 300 with a sill of 90 puts a window at z = 390.
    if (const auto* catalogue = std::get_if<ObjectDrag>(m_payload.get())) {
        snapshot.constraintKind = catalogue->record.constraintType;
        snapshot.typeName = catalogue->record.id;
        // A window hangs at its sill once it snaps into a wall; the drag keeps this altitude.
        if (snapshot.constraintKind == arch::Object::Opening && node && node->getStorey())
            snapshot.transform.position.z = node->getStorey()->getAltitude() + catalogue->record.getSillHeight();
    } else if (copy) {
        snapshot = copy->copy;
        // A new object: the copied one's identifier stays its own.
        snapshot.id = arch::Id();
    }
    // The group opens before the object is created, so that cancelling it takes the object away
    // again.
    m_drop = m_context.getSession().begin("Add object");
    // Without a record or a model there is nothing to place; the group goes at drop or exit.
    const arch::Architecture* house = node && node->getStorey() ? node->getStorey()->getArchitecture() : nullptr;
    if (!house || snapshot.typeName.empty() || !house->getModelCatalogue().hasModel(snapshot.typeName))
        return;
    arch::Object* object = node->createObject(snapshot, true);
    // The copy's materials are set again only where the created object did not end up with the
    // same ones.
    if (object && copy && object->getMaterials() != copy->copy.materials)
        object->setMaterials(copy->copy.materials, true);
    auto* element = ElementEntity::of(object);
    ObjectEntity* entity = element ? element->asObjectEntity() : nullptr;
    if (!entity)
        return;
    // Set only for an entity of an object, which is what lets onDrop() cast it back without a
    // check.
    m_draggedEntity = entity;
    // Later moves and the end of the drag go through this grip and its owner; while it is null,
    // moves do nothing to the object.
    m_dragGrip = entity->placeDroppedObject(point);
    // The pointer moves on the plane at the object's height in the world, so that it stays
    // under the pointer in 3D.
    if (const engine3D::SceneNode* placement = entity->getSceneNode())
        m_dragPlaneDistance = placement->getWorldTransform().position.y;
}

void DragAndDrop::enterMaterial(const MaterialDrag& drag)
{
    engine3D::MaterialManager& materials = engine3D::MaterialManager::instance();
    // A copy, because the picked colour may be written into it below without touching the payload.
    DatabaseManager::MaterialInformation record = drag.record;
    // The plain id is kept beside m_materialId, which may gain an overlay suffix;
    // copyIntoProject() compares the two.
    m_entryId = record.id;
    // These are the values for an imported material without an overlay: copied into the project,
    // untinted. The branches below change them for the other cases. m_tinted tells whether there
    // is a colour to apply, and m_tintCached whether the manager's material of that name gets it
    // too.
    m_copyIntoProject = true;
    m_logTexture = true;
    m_tinted = false;
    m_tintCached = false;
    const auto tintWith = [this](const float* colour, bool cached) {
        std::copy(colour, colour + 3, m_materialTint);
        m_tinted = true;
        m_tintCached = cached;
    };
    if (drag.lastPickedOverlay) {
        // The last colour the pipette picked, when it picked one.
        const PickedOverlay& picked = m_context.getLastPickedOverlay();
        // When nothing has been picked, the record keeps its own overlay fields and no tint is
        // applied here, but the material is still copied at the drop.
        if (picked.isSet()) {
            std::copy(picked.colour, picked.colour + 3, record.overlayColor);
            record.overlayColorIndexes[0] = picked.colourIndex;
            record.overlayColorIndexes[1] = picked.contrastIndex;
            tintWith(record.overlayColor, true);
        }
        m_logTexture = false;
    } else if (!record.imported) {
        // A plain catalogue material is the catalogue's: nothing of it goes into the project.
        m_copyIntoProject = hasOverlay(record);
        if (m_copyIntoProject)
            tintWith(record.overlayColor, true);
    } else if (hasOverlay(record)) {
        // An imported picture's colour is its own; the file keeps it without a second tint.
        tintWith(record.overlayColor, false);
    }
    // The name is made after the record has taken the picked colour, so it carries that colour and
    // not the catalogue's.
    m_materialId = overlayName(record);
    materials.loadMaterial(m_materialId + ".mat", m_draggedMaterial);
    if (!m_tinted)
        return;
    const float* c = m_materialTint;
    // In memory only until the drop: a drag that goes elsewhere leaves the project as it was.
    m_draggedMaterial.setOverlayColor(c[0] * kByteToUnit, c[1] * kByteToUnit, c[2] * kByteToUnit);
    // The material the manager holds under this name is another object than m_draggedMaterial, so
    // it is coloured separately, if it is there.
    if (engine3D::Material* cached = m_tintCached ? materials.findMaterial(m_materialId) : nullptr)
        cached->setOverlayColor(c[0] * kByteToUnit, c[1] * kByteToUnit, c[2] * kByteToUnit);
    // From here on m_tinted tells keepMaterial() whether to pass a tint. An imported material has
    // its colour already, set just above on the material that will be saved.
    if (!m_tintCached)
        m_tinted = false;
}

void DragAndDrop::keepMaterial()
{
    if (!m_copyIntoProject)
        return;
    // The result is not used: the drop goes on even if the files could not be written. With
    // m_tinted false a null tint is passed, and the material is saved as it stands.
    copyIntoProject(m_draggedMaterial, m_materialId, m_entryId, m_tinted ? m_materialTint : nullptr, m_logTexture,
                    currentProjectFolder(m_context.getProjectManager()),
                    importedMaterialsFolder(m_context.getProjectManager()));
}

void DragAndDrop::onDragMove(engine3D::GUIDragAndDropEvent& e)
{
    const math::Vector3<float> point = pointOnDragPlane(toPixel(e.pixel));
    // Kept for abortDrag(), which has no event to take a pixel from.
    m_lastDragPixel = toPixel(e.pixel);
    if (CameraManager* camera = m_context.getCameraManager())
        camera->updateBorderScrolling(toPixel(e.localPixel), false, true);
    if (isObjectKind()) {
        // The grip's owner does the moving, and it need not be the dragged entity; abortDrag()
        // allows for both.
        if (m_dragGrip && m_dragGrip->getOwner())
            m_dragGrip->getOwner()->onDragMove(m_dragGrip, point, false);
    } else if (isMaterialKind()) {
        SceneManager* scene = m_context.getServices().scene;
        SubEntity* picked = scene ? scene->pickEntityAt(toPixel(e.pixel), &m_materialHit) : nullptr;
        // With a material that failed to load the target is still tracked, but it gets no enter,
        // over or leave calls.
        const bool loaded = !m_draggedMaterial.getName().empty();
        if (picked != m_materialTarget) {
            // The old target is told to leave before the new one is entered, so that two previews
            // do not overlap.
            if (m_materialTarget && loaded)
                m_materialTarget->getOwner()->onMaterialDragLeave(m_materialTarget, &m_materialHit,
                                                                  &m_draggedMaterial, false);
            // The target changes only when the entity under the pointer accepts the material. Over
            // empty space or a refusal the former target stays, and having just been left it is
            // entered again.
            if (picked && picked->getOwner() &&
                picked->getOwner()->acceptsMaterialDragTarget(m_materialTarget, &m_materialHit, &m_draggedMaterial,
                                                              false))
                m_materialTarget = picked;
            if (m_materialTarget && loaded)
                m_materialTarget->getOwner()->onMaterialDragEnter(m_materialTarget, &m_materialHit,
                                                                  &m_draggedMaterial, false);
        } else if (m_materialTarget && loaded) {
            m_materialTarget->getOwner()->onMaterialDragOver(m_materialTarget, &m_materialHit, &m_draggedMaterial,
                                                             false);
        }
    }
    m_context.requestRedraw();
}

void DragAndDrop::onDrop(engine3D::GUIDragAndDropEvent& e)
{
    if (CameraManager* camera = m_context.getCameraManager())
        camera->stopBorderScrolling(toPixel(e.pixel), true);
    if (isObjectKind()) {
        auto* entity = m_draggedEntity ? static_cast<ObjectEntity*>(m_draggedEntity) : nullptr;
        const arch::Object* object = entity ? entity->getObject() : nullptr;
        // The last move is applied first, so that the validity test below sees the object where it
        // was let go.
        if (m_dragGrip && m_dragGrip->getOwner())
            m_dragGrip->getOwner()->onDragEnd(m_dragGrip, pointOnDragPlane(toPixel(e.pixel)), false);
        // Before the group closes: a cancelled group takes the entity with its object. The
        // entity selected itself as it was placed, which the selection may not know of.
        if (entity) {
            entity->setDraggable(false);
            entity->setSelected(false);
        }
        m_context.getSelection().clear(true);
        // An object that is invalid, or was never created, leads to the cancel below, which also
        // closes a group opened for nothing.
        if (object && object->isValid() && m_drop.isOpen()) {
            // Both facts for the history are read while the group is still open, and the history
            // is told only once the object is committed.
            const std::string typeName = object->typeName();
            const bool joinery = object->constraintKind() == arch::Object::Opening;
            m_drop.end(true);
            if (SceneManager* scene = m_context.getServices().scene) {
                if (joinery)
                    scene->addJoineryToHistory(typeName);
                else
                    scene->addObjectToHistory(typeName);
            }
        } else {
            m_drop.cancel();
        }
        m_draggedEntity = nullptr;
    } else if (isMaterialKind()) {
        if (m_materialTarget && !m_draggedMaterial.getName().empty()) {
            // The files are written before the target takes the material, so the project already
            // has them when it is applied.
            keepMaterial();
            m_materialTarget->getOwner()->onMaterialDrop(m_materialTarget, &m_materialHit, &m_draggedMaterial,
                                                         false);
        }
        forgetMaterial();
    }
    // Shared by both kinds. The payload goes after the branches because they use it to tell which
    // kind of drag this is.
    m_dragGrip = nullptr;
    m_payload.reset();
    m_context.requestRedraw();
}

void DragAndDrop::onDragExit(engine3D::GUIDragAndDropEvent& e)
{
    if (CameraManager* camera = m_context.getCameraManager())
        camera->stopBorderScrolling(toPixel(e.pixel), false);
    if (isObjectKind()) {
        SceneManager* scene = m_context.getServices().scene;
        const math::Vector3<float> point = scene ? scene->pickWorldPoint(toPixel(e.pixel)) : math::Vector3<float>();
        // The drag ends before the cancel below, since the cancelled group takes the entity away
        // with its object.
        if (m_draggedEntity && m_dragGrip)
            m_draggedEntity->onDragEnd(m_dragGrip, point, false);
        m_drop.cancel();
        // The entity went with the cancelled group, so the pointer must not outlive it.
        m_draggedEntity = nullptr;
    } else if (isMaterialKind()) {
        // The target drops its preview, and keepMaterial() is not called, so a drag that leaves
        // writes nothing to the project.
        if (m_materialTarget && !m_draggedMaterial.getName().empty() &&
            m_materialTarget->getOwner()->acceptsMaterialDragTarget(m_materialTarget, &m_materialHit,
                                                                    &m_draggedMaterial, false))
            m_materialTarget->getOwner()->onMaterialDragLeave(m_materialTarget, &m_materialHit, &m_draggedMaterial,
                                                              false);
        forgetMaterial();
    }
    m_dragGrip = nullptr;
    m_payload.reset();
}

void DragAndDrop::abortDrag()
{
    // Nothing is dropped: the view stops scrolling where it is.
    if (CameraManager* camera = m_context.getCameraManager())
        camera->stopBorderScrolling(m_lastDragPixel, false);
    const math::Vector3<float> origin(0.0f, 0.0f, 0.0f);
    // Each entity ends its drag once, and only a drag that began.
    Entity* gripOwner = m_dragGrip ? m_dragGrip->getOwner() : nullptr;
    // The owner was read from the grip beforehand, so the grip is not asked again after this call.
    // If the dragged entity owns the grip, the next test skips it; if another entity does, both
    // are told once.
    if (m_draggedEntity && m_dragGrip)
        m_draggedEntity->onDragEnd(m_dragGrip, origin, false);
    if (gripOwner && gripOwner != m_draggedEntity)
        gripOwner->onDragEnd(m_dragGrip, origin, false);
    m_draggedEntity = nullptr;
    m_dragGrip = nullptr;
    // Must come before forgetMaterial(), which clears both the target and the name tested here.
    if (!m_draggedMaterial.getName().empty() && m_materialTarget)
        m_materialTarget->getOwner()->onMaterialDragLeave(m_materialTarget, &m_materialHit, &m_draggedMaterial, false);
    forgetMaterial();
    // Takes back the object made on entry. onDragEnter() relies on this and on the reset below to
    // start the next drag with no payload and no open group.
    m_drop.cancel();
    m_payload.reset();
    m_context.requestRedraw();
}

} // namespace core
