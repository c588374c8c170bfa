/*
 * Builds input for the print writer's tests from the bottom up: corners become parts, parts become
 * rooms and walls, rooms become sets, and sets become the snapshot handed to the writer. The
 * results are plain values that a test can still change before passing them on.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Engine3D/Print/PrintableObjExporter.h"

namespace dmvtest {

using PrintExport = engine3D::PrintableObjExporter;

// A part of plain triangles: every three corners one triangle, numbered in order.
inline PrintExport::PrintPart printPart(const std::vector<math::Vector3f>& corners, const std::string& texture,
                                        bool withTexCoords = true)
{
    PrintExport::PrintPart part;
    part.positions = corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        part.indices.push_back(static_cast<std::uint32_t>(i));
        // Corners of the first triangle get (0, 0), (0.5, 1), (1, 0), those of the second (0, 1),
        // (0.5, 0), (1, 1). Without coordinates the list stays empty.
        if (withTexCoords)
            part.texCoords.push_back({static_cast<float>(i % 3) * 0.5f, static_cast<float>(i % 2)});
    }
    part.textureName = texture;
    part.texture.source = texture;
    return part;
}

inline PrintExport::PrintRoom printRoom(const std::string& name, std::vector<PrintExport::PrintPart> floor)
{
    PrintExport::PrintRoom room;
    room.name = name;
    // These parts form the floor; tests add walls, shared walls and objects to the returned room
    // themselves.
    room.parts = std::move(floor);
    return room;
}

inline PrintExport::PrintWall printWall(const std::string& name, std::vector<PrintExport::PrintPart> parts)
{
    PrintExport::PrintWall wall;
    wall.name = name;
    wall.parts = std::move(parts);
    return wall;
}

inline PrintExport::PrintRoomSet printSet(std::vector<PrintExport::PrintRoom> rooms, float radius = 0.0f,
                                          bool at100 = true, bool at50 = false)
{
    PrintExport::PrintRoomSet set;
    set.rooms = std::move(rooms);
    set.radius = radius;
    // Both flags of a scale are set together. The defaults describe a set that prints at 1/100
    // only.
    set.printableAt100 = set.fitsAt100 = at100;
    set.printableAt50 = set.fitsAt50 = at50;
    return set;
}

inline PrintExport::ModelSnapshot printSnapshot(std::vector<PrintExport::PrintRoomSet> sets, int scaleIndex = 0)
{
    PrintExport::ModelSnapshot snapshot;
    snapshot.scaleIndex = scaleIndex;
    // Counted before the move below, which leaves the parameter without its sets. Rooms marked as
    // excluded count too.
    for (const PrintExport::PrintRoomSet& set : sets)
        snapshot.totalRoomCount += set.rooms.size();
    snapshot.roomSets = std::move(sets);
    return snapshot;
}

// The triangle of a one-triangle block, lying on the floor.
inline std::vector<math::Vector3f> floorTriangle(float x = 0.0f)
{
    // Half a unit square at y = 0; x shifts it, to keep several blocks apart.
    return {{x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1}};
}

} // namespace dmvtest
