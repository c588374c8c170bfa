// The two quantity surveys of the open project's active storey. Wall faces are measured on
// their 3D meshes, so the scene goes to 3D and is updated for the length of the call.
#include "GUI_QML/ProjectManagerWrapper.h"

#include <QQmlEngine>
#include <QScopedPointer>

#include <unordered_map>
#include <vector>

#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Engine3D/Material.h"
#include "GUI_QML/ObjectsDBWrapper.h"
#include "GUI_QML/QtText.h"
#include "GUI_QML/SurfaceProperties.h"

namespace qml {

namespace {

using core::WallEntity;
using MaterialList = QList<ProjectMaterialProperties*>;

// The scene entities of the storey's walls and rooms, found once per report.
struct StoreyEntities {
    // A null node leaves both maps empty, so each lookup returns null and the callers count
    // nothing for that element. Entities without an element, and those that are neither wall nor
    // room, are left out.
    explicit StoreyEntities(const core::StoreyNode* node)
    {
        if (!node)
            return;
        for (core::ElementEntity* entity : node->getEntities()) {
            arch::Element* element = entity ? entity->getElement() : nullptr;
            if (!element)
                continue;
            if (WallEntity* wall = entity->asWallEntity())
                walls[element] = wall;
            else if (core::RoomEntity* room = entity->asRoomEntity())
                rooms[element] = room;
        }
    }
    WallEntity* wall(const arch::Wall* w) const
    {
        auto it = walls.find(w);
        return it == walls.end() ? nullptr : it->second;
    }
    // Null when the room has no entity. The rooms survey then still lists the room with its area
    // but without floor or ceiling material, while the materials survey passes over it.
    core::RoomEntity* room(const arch::Room* r) const
    {
        auto it = rooms.find(r);
        return it == rooms.end() ? nullptr : it->second;
    }
    std::unordered_map<const arch::Element*, WallEntity*> walls;
    std::unordered_map<const arch::Element*, core::RoomEntity*> rooms;
};

// 3D and up to date while alive; the mode it found comes back afterwards.
class ThreeDimensionsForReport {
public:
    explicit ThreeDimensionsForReport(core::Application* application) : m_application(application)
    {
        // The mode has to be read before it is switched, or the destructor would have nothing to
        // go back to. The update runs even if the scene was in 3D already.
        m_previous = application->getEditionModeState();
        if (m_previous != core::EditionModeStateEditionMode3D)
            application->setEditionModeState(core::EditionModeStateEditionMode3D);
        application->update(0.0f);
    }
    ~ThreeDimensionsForReport()
    {
        // Only the mode is put back; the scene is not updated again here.
        if (m_application->getEditionModeState() != m_previous)
            m_application->setEditionModeState(m_previous);
    }
    // A copy would restore the mode a second time, possibly while the first object still needs 3D.
    ThreeDimensionsForReport(const ThreeDimensionsForReport&) = delete;
    ThreeDimensionsForReport& operator=(const ThreeDimensionsForReport&) = delete;

private:
    // Borrowed, and used again in the destructor, so the application must outlive this object.
    core::Application* m_application;
    core::EEditionModeState m_previous;
};

QColor partColor(const core::SubEntity* part)
{
    // A missing part is passed on as a null overlay, which leaves the colour to reportColor.
    return ProjectMaterialProperties::reportColor(part ? part->getMaterial()->overlayColor() : nullptr);
}

QString partMaterialName(const core::SubEntity* part)
{
    return part ? fromUtf8(part->getMaterial()->getName()) : QString();
}

// One side of a wall (side code 1 or 4): its three faces, its outline edge and the material of
// its middle face.
ProjectMaterialProperties* makeWallSideMaterial(const WallEntity& wall, int side)
{
    // Every code other than RightSide is measured as the left side here, so callers must filter
    // the side first, as countSide does.
    const bool right = side == arch::Wall::RightSide;
    // The middle face is joined by its back and front neighbours on the same side: faces of 10,
    // 0.5 and 0.5 give a surface of 11.
    const float surface = right ? wall.getFaceArea(WallEntity::FaceRight) + wall.getFaceArea(WallEntity::FaceBackRight) +
                                      wall.getFaceArea(WallEntity::FaceFrontRight)
                                : wall.getFaceArea(WallEntity::FaceLeft) + wall.getFaceArea(WallEntity::FaceBackLeft) +
                                      wall.getFaceArea(WallEntity::FaceFrontLeft);
    math::Segment2f left, rightEdge;
    wall.getSideSegments(left, rightEdge);
    const math::Segment2f& edge = right ? rightEdge : left;
    const float width = (edge.end - edge.start).length();
    const core::SubEntity* face = wall.getFace(right ? WallEntity::FaceRight : WallEntity::FaceLeft);
    // The caller takes ownership of the raw pointer; countSide passes it straight on to merge.
    auto* entry = new ProjectMaterialProperties(partMaterialName(face), partColor(face), surface);
    // Rolls are worked out per side because the side's width is known only here. Once the entry is
    // merged, the lengths of the single walls can no longer be told apart.
    float rolls = 0.0f, joined = 0.0f;
    ProjectMaterialProperties::computeRolls(surface, width, rolls, joined);
    entry->setRolls(rolls, joined);
    return entry;
}

void fillCatalogueInfo(ProjectMaterialProperties& entry)
{
    // Set first, so that a material the catalogue doesn't know keeps the text "null" as its
    // category and an empty file name.
    entry.setCatalogueInfo(QStringLiteral("null"), QString());
    ObjectsDBWrapper catalogue;
    // The record is owned here and deleted on return; its two values are taken out as strings
    // before that.
    QScopedPointer<QObject> record(catalogue.getMaterialById(entry.name()));
    if (record)
        entry.setCatalogueInfo(record->property("category").toString(), record->property("fileName").toString());
}

ProjectMaterialProperties* findSameMaterial(const MaterialList& list, const QString& name, const QColor& colour)
{
    for (ProjectMaterialProperties* entry : list)
        if (entry->isSameMaterial(name, colour))
            return entry;
    return nullptr;
}

// Takes the entry: summed into its twin, or listed with its catalogue record.
void merge(MaterialList& list, ProjectMaterialProperties* entry)
{
    // The entry may be deleted in this branch, so a caller must not touch its pointer after merge.
    // The catalogue is asked only for the first entry of a material, as later ones disappear into
    // it.
    if (ProjectMaterialProperties* same = findSameMaterial(list, entry->name(), entry->overlayColor())) {
        same->add(*entry);
        delete entry;
        return;
    }
    fillCatalogueInfo(*entry);
    list.append(entry);
}

// Used for a room's floor and ceiling, which stay two rows even if they share a material. They are
// still found by later merge calls, so a wall side of the same material and colour is summed into
// the first matching row.
void appendUnmerged(MaterialList& list, ProjectMaterialProperties* entry)
{
    fillCatalogueInfo(*entry);
    list.append(entry);
}

ProjectMaterialProperties* floorEntry(const core::RoomEntity& room, float surface)
{
    // The part may be missing; the entry then has an empty name but still carries the surface
    // passed in, which comes from the room and not from the mesh.
    const core::SubEntity* floor = room.getSubEntity("floor");
    return new ProjectMaterialProperties(partMaterialName(floor), partColor(floor), surface);
}

ProjectMaterialProperties* ceilingEntry(const core::RoomEntity& room, float surface)
{
    const core::SubEntity* ceiling = room.getSubEntity("ceiling");
    return new ProjectMaterialProperties(partMaterialName(ceiling), partColor(ceiling), surface);
}

void visibleSegmentWalls(const arch::Structure& structure, std::vector<arch::Wall*>& out)
{
    std::vector<arch::Element*> elements;
    structure.collectSegmentElements(elements);
    // Clearing here lets a caller reuse one vector from room to room without carrying over the
    // walls of the last one.
    out.clear();
    for (arch::Element* element : elements)
        if (arch::Wall* wall = element ? element->asWall() : nullptr)
            if (wall->isVisible())
                out.push_back(wall);
}

// Adds the side to the list and its surface to the running sum.
void countSide(const StoreyEntities& entities, arch::Wall* wall, int side, MaterialList& list, float& sum)
{
    const WallEntity* entity = entities.wall(wall);
    // A side code that is neither left nor right counts nothing; without this test
    // makeWallSideMaterial would measure it as the left side.
    if (!entity || (side != arch::Wall::RightSide && side != arch::Wall::LeftSide))
        return;
    ProjectMaterialProperties* entry = makeWallSideMaterial(*entity, side);
    // The surface must be read before merge, which may delete the entry.
    sum += entry->surface();
    merge(list, entry);
}

void countBothSides(const StoreyEntities& entities, arch::Wall* wall, MaterialList& list, float& sum)
{
    countSide(entities, wall, arch::Wall::LeftSide, list, sum);
    countSide(entities, wall, arch::Wall::RightSide, list, sum);
}

// Whoever receives an entry owns it: in QML that is the script engine, which keeps or drops it.
void handOver(QObject* entry) { QQmlEngine::setObjectOwnership(entry, QQmlEngine::JavaScriptOwnership); }

// Declared ahead because keepIfMeasured needs it before its definition.
QList<QObject*> toObjects(const MaterialList& list);

// A room entry with something to show goes to the answer with its materials; an empty one
// is dropped with them.
void keepIfMeasured(RoomProperties* report, MaterialList& materials, float walls, QList<QObject*>& answer)
{
    // The wall sum is stored before the test below, which reads it back. A room with floor area 0
    // and walls of 12 is kept; a ceiling surface alone does not keep one.
    report->setWallSurface(walls);
    report->setMaterials(toObjects(materials));
    if (report->surface() > 0.0f || report->wallSurface() > 0.0f) {
        handOver(report);
        answer.append(report);
    } else {
        qDeleteAll(materials);
        delete report;
    }
}

QList<QObject*> toObjects(const MaterialList& list)
{
    QList<QObject*> out;
    out.reserve(list.size());
    for (ProjectMaterialProperties* entry : list) {
        handOver(entry);
        out.append(entry);
    }
    return out;
}

// Borrowed pointers. The storey is null whenever the site is, so testing application and storey is
// enough before the site is used.
struct ReportScene {
    core::Application* application = nullptr;
    core::ArchitectureSite* site = nullptr;
    arch::Storey* storey = nullptr;
};

ReportScene reportScene()
{
    ReportScene scene;
    scene.application = core::Application::instance();
    core::ArchitectureSiteManager* sites = core::ArchitectureSiteManager::instance();
    scene.site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    scene.storey = scene.site ? scene.site->getActiveStorey() : nullptr;
    return scene;
}

} // namespace

QList<QObject*> ProjectManagerWrapper::getCurrentProjectRoomsSurfaces()
{
    const ReportScene scene = reportScene();
    // Leaves before the edition mode is touched, so an empty answer from here costs no switch to
    // 3D.
    if (!scene.application || !scene.storey)
        return {};
    // Must live until the last face is measured; its destructor brings back the earlier mode on
    // every way out, including the early return below.
    ThreeDimensionsForReport threeD(scene.application);
    // The update may have replaced the node list; both are read afresh.
    core::StoreyNode* node = scene.site->getActiveStoreyNode();
    arch::Storey* storey = scene.site->getActiveStorey();
    if (!storey)
        return {};
    const StoreyEntities entities(node);

    core::Localizer* localizer = core::Localizer::instance();
    const std::string outsideKey = "METRE_OUTSIDE_ROOM_NAME";
    // Created before the rooms are walked because their walls add to it, but offered to the answer
    // last. Without a localizer the key itself becomes the name.
    auto* outside = new RoomProperties(fromUtf8(localizer ? localizer->translate(outsideKey) : outsideKey));
    MaterialList outsideMaterials;
    float outsideWalls = 0.0f;

    QList<QObject*> answer;
    std::vector<arch::Wall*> walls;
    std::vector<arch::NodeList*> lists;
    for (arch::Room* room : storey->getRooms()) {
        if (!room)
            continue;
        auto* report = new RoomProperties(fromUtf8(room->name()), room->getIndoorAreaExcludingBooleans());
        MaterialList materials;
        float wallSum = 0.0f;
        const core::RoomEntity* roomEntity = entities.room(room);
        if (roomEntity)
            appendUnmerged(materials, floorEntry(*roomEntity, report->surface()));
        // A hidden ceiling adds neither a surface to the room nor a row to its materials.
        if (room->isCeilingVisible()) {
            report->setCeilingSurface(room->getIndoorCeilingAreaExcludingBooleans());
            if (roomEntity)
                appendUnmerged(materials, ceilingEntry(*roomEntity, report->ceilingSurface()));
        }
        visibleSegmentWalls(*room, walls);
        // The model's getSideFacing names the side turned towards the room.
        for (arch::Wall* wall : walls) {
            countSide(entities, wall, wall->getSideFacing(room), materials, wallSum);
            // The far side goes to the outside entry only if no room lies on it and the wall
            // borders at most one room. A wall between two rooms has two bordered rooms, so each
            // room counts its own facing side and the outside gets none.
            const int other = wall->getSideAway(room);
            std::vector<arch::Room*> bordered;
            wall->copyRooms(bordered);
            if (!wall->sideHasRoom(other) && bordered.size() <= 1)
                countSide(entities, wall, other, outsideMaterials, outsideWalls);
        }
        room->collectNodeLists(lists);
        for (arch::NodeList* list : lists) {
            if (!list)
                continue;
            for (arch::NodeList* inner : list->getConstrainedNodeLists()) {
                if (!inner)
                    continue;
                // A room enclosed by this one turns the far sides of its walls towards this room,
                // so those sides are added to this room's sum. The test against the room itself
                // keeps its own walls from being counted again here.
                arch::Room* innerRoom = inner->getRoom();
                if (innerRoom && innerRoom != room) {
                    std::vector<arch::Wall*> innerWalls;
                    visibleSegmentWalls(*innerRoom, innerWalls);
                    for (arch::Wall* wall : innerWalls)
                        countSide(entities, wall, wall->getSideAway(innerRoom), materials, wallSum);
                }
                std::vector<arch::Wall*> segment;
                inner->getSegmentElements(segment);
                for (arch::Wall* wall : segment) {
                    // A free wall standing inside the room shows it both faces, so both are
                    // counted. Other walls of the inner list are skipped here.
                    if (!wall || !wall->isVisible() || !wall->isFree())
                        continue;
                    countBothSides(entities, wall, materials, wallSum);
                }
            }
        }
        keepIfMeasured(report, materials, wallSum, answer);
    }

    // Free walls that report no side room belong to no row above, so both their sides go to the
    // outside entry.
    for (arch::Wall* wall : storey->getWalls()) {
        if (!wall || !wall->isFree() || !wall->isVisible() || wall->getSideRoom())
            continue;
        countBothSides(entities, wall, outsideMaterials, outsideWalls);
    }
    keepIfMeasured(outside, outsideMaterials, outsideWalls, answer);
    return answer;
}

QList<QObject*> ProjectManagerWrapper::getCurrentProjectMaterialsSurfaces()
{
    const ReportScene scene = reportScene();
    if (!scene.application || !scene.storey)
        return {};
    ThreeDimensionsForReport threeD(scene.application);
    core::StoreyNode* node = scene.site->getActiveStoreyNode();
    arch::Storey* storey = scene.site->getActiveStorey();
    if (!storey)
        return {};
    const StoreyEntities entities(node);

    MaterialList materials;
    // countSide needs a sum to add to; this survey has no use for the total.
    float unused = 0.0f;
    for (arch::Wall* wall : storey->getWalls()) {
        if (!wall || !wall->isVisible())
            continue;
        // Each visible wall of the storey is taken once with both sides, whichever rooms they
        // face, so no wall between rooms is counted twice.
        countBothSides(entities, wall, materials, unused);
    }
    for (arch::Room* room : storey->getRooms()) {
        const core::RoomEntity* entity = room ? entities.room(room) : nullptr;
        if (!entity)
            continue;
        // Merged across the whole storey, unlike in the rooms survey: two rooms with the same
        // floor, of 10 and 15, end in one row of 25, and a wall side of that material and colour
        // joins it too.
        merge(materials, floorEntry(*entity, room->getIndoorAreaExcludingBooleans()));
        if (room->isCeilingVisible())
            merge(materials, ceilingEntry(*entity, room->getIndoorCeilingAreaExcludingBooleans()));
    }
    return toObjects(materials);
}

} // namespace qml
