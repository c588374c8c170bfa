/*
 * Gets the entities of a storey ready to be printed and prunes the room sets to what has something
 * to print. No state is kept here: results go into the entities, the download list and the sets
 * that are passed in. Pruning asks entities for their printable parts, so the models have to be
 * applied before it, and slabs added after it are not made for rooms that have already gone.
 */
#include "Core/Print/PrintPreviewPreparation.h"

#include <algorithm>
#include <set>
#include <string>

#include "Architecture/Object.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Print/PrintContentDownloads.h"
#include "Core/Print/PrintModelSnapshot.h"
#include "Core/Print/PrintRoomSets.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Math/Matrix4.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace core {

namespace {

using Exporter = engine3D::PrintableObjExporter;

bool hasParts(ElementEntity* entity) { return entity && !entity->getPrintableParts().empty(); }

} // namespace

// Elements of the storey that are not objects are passed over. An object is cleared because its
// placement excludes it, gets its model from the cache, has the materials of the model it holds
// refreshed, or is left for a later call when its file is missing or not verified yet.
void PrintPreviewPreparation::applyCachedPrintableModels(StoreyNode* node, PrintContentDownloads& downloads)
{
    if (!node)
        return;
    // Types whose model failed in this pass. Ten chairs of one type give one warning and one
    // exclusion, because only the first insert succeeds.
    std::set<std::string> failed;
    for (ElementEntity* element : node->getEntities()) {
        ObjectEntity* entity = element ? element->asObjectEntity() : nullptr;
        const arch::Object* object = entity ? entity->getObject() : nullptr;
        if (!object)
            continue;
        const std::string& type = object->typeName();
        if (PrintContentDownloads::exclusionOf(*entity)) {
            entity->clearPrintableModel();
            continue;
        }
        const std::string path = downloads.cachedModelPath(type);
        if (!entity->hasPrintableModel()) {
            // Only what was checked against the list is ever read.
            if (path.empty() || !downloads.isModelVerified(type) || !platform::FileHelper::exists(path))
                continue;
            // A load that reports success but leaves no model counts as a failure too.
            if (!entity->loadPrintableModel("default", path) || !entity->hasPrintableModel()) {
                entity->clearPrintableModel();
                // Ceiling fixtures fail silently: the kind is tested first, so their type is
                // neither logged nor excluded.
                if (object->constraintKind() != arch::Object::CeilingFixture && failed.insert(type).second) {
                    LOG_WARNING("The printable model of \"%s\" cannot be read: the object is not printed", type.c_str());
                    downloads.exclude(type, PrintContentDownloads::kExcludedOtherReasons);
                }
            }
            continue;
        }
        // Materials changed since the last preview are printed.
        entity->refreshPrintableMaterials();
    }
}

void PrintPreviewPreparation::dropUnprintableParts(PrintRoomSets& sets)
{
    for (Exporter::PrintRoomSet& set : sets.roomSets()) {
        // Rooms go first, so walls and objects are examined only for the rooms that stay.
        set.rooms.erase(std::remove_if(set.rooms.begin(), set.rooms.end(),
                                       [&](const Exporter::PrintRoom& r) { return !hasParts(sets.roomEntity(r.roomId)); }),
                        set.rooms.end());
        for (Exporter::PrintRoom& room : set.rooms) {
            room.walls.erase(std::remove_if(room.walls.begin(), room.walls.end(),
                                            [&](const Exporter::PrintWall& w) {
                                                // The record holds an id, so a wall the storey no
                                                // longer finds is dropped like a hidden one.
                                                const arch::Wall* wall = sets.wall(w.wallId);
                                                return !hasParts(sets.wallEntity(w.wallId)) || !wall || !wall->isVisible();
                                            }),
                             room.walls.end());
            room.objects.erase(std::remove_if(room.objects.begin(), room.objects.end(),
                                              [&](const Exporter::PrintObject& o) {
                                                  const arch::Object* object = sets.object(o.objectId);
                                                  return !hasParts(sets.objectEntity(o.objectId)) || !object ||
                                                         !object->isVisible();
                                              }),
                               room.objects.end());
        }
    }
}

bool PrintPreviewPreparation::addFloorSlab(RoomEntity& room, engine3D::PrintSlab::ESearch search)
{
    const std::vector<SubEntity*>& parts = room.getPrintableParts();
    SubEntity* floor = parts.empty() ? nullptr : parts.front();
    if (!floor)
        return false;
    // The first geometry with vertices decides: if it cannot be copied or gives no slab, later
    // ones are not tried.
    for (std::size_t i = 0; i < floor->getRenderableCount(); ++i) {
        const engine3D::RenderableEntity* renderable = floor->getRenderableEntity(i);
        if (!renderable || !renderable->getGeometry() || renderable->getGeometry()->vertexCount() == 0)
            continue;
        Exporter::PrintPart geometry;
        if (!PrintModelSnapshot::copyGeometry(*renderable, geometry))
            return false;
        std::vector<math::Vector3f> world;
        world.reserve(geometry.positions.size());
        // Points keep their order, so the texture coordinates and indices still match them after
        // the move to world space.
        for (const math::Vector3f& p : geometry.positions)
            world.push_back(math::Matrix4f::transformPoint(geometry.matrix, p));
        engine3D::MeshData slab;
        if (!engine3D::PrintSlab::slabOf(world, geometry.texCoords, geometry.indices, slab, search))
            return false;
        room.fillPrintGeometry(slab);
        return true;
    }
    return false;
}

// A room that gets no slab stays in its set; the result is not looked at.
void PrintPreviewPreparation::addFloorSlabs(PrintRoomSets& sets, engine3D::PrintSlab::ESearch search)
{
    for (Exporter::PrintRoomSet& set : sets.roomSets())
        for (const Exporter::PrintRoom& item : set.rooms)
            if (RoomEntity* entity = sets.roomEntity(item.roomId))
                addFloorSlab(*entity, search);
}

} // namespace core
