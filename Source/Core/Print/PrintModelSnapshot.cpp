/*
 * Copies the geometry of the rooms to be printed out of the live scene into plain arrays, so that
 * the result holds no pointer to an entity. The walk goes from room sets to rooms, from there to
 * their walls and objects, whose ids PrintRoomSets resolves to entities, and then through each
 * entity's printable parts to a vertex buffer. One texture map is passed along the whole walk, and
 * one report counts what was taken and what was dropped.
 */
#include "Core/Print/PrintModelSnapshot.h"

#include <cmath>
#include <cstring>

#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Print/PrintRoomSets.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Print/PrintObjWriter.h"
#include "Engine3D/Print/PrintTextureNames.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Math/Matrix4.h"
#include "Platform/Logger.h"

namespace core {

namespace {

using Exporter = engine3D::PrintableObjExporter;

bool finite(const math::Vector3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

// All checks come before the first write, so a refusal leaves the part as it was. Only indexed or
// unindexed triangle lists with a position attribute pass; missing texture coordinates are
// accepted and leave that array empty.
bool PrintModelSnapshot::copyGeometry(const engine3D::RenderableEntity& renderable, Exporter::PrintPart& part)
{
    const engine3D::GeometryBuffer* geometry = renderable.getGeometry();
    if (!geometry || geometry->vertexCount() == 0 || !geometry->vertices() ||
        geometry->mode() != engine3D::rawValue(engine3D::EPrimitive::Triangles))
        return false;
    const engine3D::VertexFormat* format = geometry->format();
    if (!format)
        return false;
    const auto position = format->attributes().find(engine3D::VA_POSITION3D);
    if (position == format->attributes().end())
        return false;
    const auto texCoord = format->attributes().find(engine3D::VA_TEXCOORD0);
    const bool withTexCoords = texCoord != format->attributes().end();
    const unsigned char* data = geometry->vertices();
    const std::size_t stride = format->stride();
    const std::uint64_t count = geometry->vertexCount();
    part.positions.resize(count);
    if (withTexCoords)
        part.texCoords.resize(count);
    for (std::uint64_t v = 0; v < count; ++v) {
        float xyz[3];
        // Attributes are interleaved: with a stride of 20 and an offset of 12, vertex 2 is read
        // from byte 2 * 20 + 12 = 52. Copying bytes avoids relying on the buffer's alignment for
        // floats.
        std::memcpy(xyz, data + v * stride + position->second.offset, sizeof xyz);
        part.positions[v] = {xyz[0], xyz[1], xyz[2]};
        if (withTexCoords) {
            float uv[2];
            std::memcpy(uv, data + v * stride + texCoord->second.offset, sizeof uv);
            part.texCoords[v] = {uv[0], uv[1]};
        }
    }
    // A mesh without an index buffer gets the indices 0, 1, 2 and so on, so a reader of the part
    // handles one form only.
    if (const std::uint16_t* indices = geometry->indices()) {
        part.indices.assign(indices, indices + geometry->indexCount());
    } else {
        part.indices.resize(count);
        for (std::uint64_t v = 0; v < count; ++v)
            part.indices[v] = static_cast<std::uint32_t>(v);
    }
    // Positions stay in the mesh's own space; the matrix is stored beside them and not applied
    // here.
    const math::Transform3f& t = renderable.getTransform();
    part.matrix = math::composeTransformMatrix(t.position, t.scale, t.orientation);
    return true;
}

std::vector<Exporter::PrintPart> PrintModelSnapshot::partsOf(ElementEntity* entity, Exporter::TextureMap& textures,
                                                             Report& report)
{
    std::vector<Exporter::PrintPart> parts;
    if (!entity)
        return parts;
    // The first renderable with vertices decides for its part: whether it is taken or refused, the
    // loop breaks and later ones are not tried.
    for (SubEntity* sub : entity->getPrintableParts()) {
        for (std::size_t i = 0; sub && i < sub->getRenderableCount(); ++i) {
            const engine3D::RenderableEntity* renderable = sub->getRenderableEntity(i);
            if (!renderable || !renderable->getGeometry() || renderable->getGeometry()->vertexCount() == 0)
                continue;
            Exporter::PrintPart part;
            if (!copyGeometry(*renderable, part)) {
                ++report.skippedParts;
                break;
            }
            // The test is made on transformed points, so it also catches a bad transform and
            // finite values that overflow: 1e30 scaled by 1e10 is infinite as a float.
            bool allFinite = true;
            for (const math::Vector3f& p : part.positions)
                allFinite = allFinite && finite(math::Matrix4f::transformPoint(part.matrix, p));
            if (!allFinite) {
                LOG_WARNING("A printed part has a coordinate that is not a number: it is left out");
                ++report.skippedParts;
                break;
            }
            part.textureName = engine3D::PrintTextureNames::printTextureName(*sub->getMaterial(), textures);
            part.texture = textures[part.textureName];
            parts.push_back(std::move(part));
            ++report.parts;
            break;
        }
    }
    return parts;
}

// The counts are added to the caller's report, which is not reset here.
Exporter::ModelSnapshot PrintModelSnapshot::take(const PrintRoomSets& sets, Report* report)
{
    Report local;
    Report& out = report ? *report : local;
    Exporter::ModelSnapshot snapshot;
    snapshot.scaleIndex = sets.scaleIndex();
    snapshot.roomSets = sets.roomSets();
    Exporter::TextureMap textures;
    for (Exporter::PrintRoomSet& set : snapshot.roomSets) {
        // Sets and rooms passed over stay in the snapshot without geometry, so its lists keep the
        // order and length of the source.
        if (!set.isPrintableAt(snapshot.scaleIndex))
            continue;
        for (Exporter::PrintRoom& room : set.rooms) {
            if (room.isExcluded)
                continue;
            room.parts = partsOf(sets.roomEntity(room.roomId), textures, out);
            for (Exporter::PrintWall& wall : room.walls)
                wall.parts = partsOf(sets.wallEntity(wall.wallId), textures, out);
            for (Exporter::PrintObject& object : room.objects)
                object.parts = partsOf(sets.objectEntity(object.objectId), textures, out);
        }
    }
    // The rooms written, not those of every set: the sets printed at the other scale are
    // copies of these.
    snapshot.totalRoomCount = engine3D::PrintObjWriter::roomsWritten(snapshot);
    return snapshot;
}

} // namespace core
