#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/Print/PrintableObjExporter.h"

namespace core {

class ElementEntity;
class PrintRoomSets;

// The copy of the printed geometry the export worker writes from: taken on the main thread
// before the worker starts, so the worker reads no entity, material or bound property. For
// each printable part of a room, wall or object, the first renderable with vertices gives
// its vertices, triangles, texture coordinates, matrix into the scene and print texture.
class PrintModelSnapshot {
public:
    using Exporter = engine3D::PrintableObjExporter;

    struct Report {
        std::uint64_t parts = 0;
        // Parts left out for a coordinate that is not a number, or a layout without positions.
        std::uint64_t skippedParts = 0;
    };

    // The room sets printable at the scale, with their geometry.
    static Exporter::ModelSnapshot take(const PrintRoomSets& sets, Report* report = nullptr);
    // The parts of one entity (empty without one).
    static std::vector<Exporter::PrintPart> partsOf(ElementEntity* entity, Exporter::TextureMap& textures,
                                                    Report& report);
};

} // namespace core
