#pragma once

#include <array>
#include <vector>

#include "Architecture/Structure.h"
#include "Core/Entities/ElementEntity.h"
#include "Math/AABB2.h"
#include "Math/MultiPolygon.h"
#include "Math/Quaternion.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace core {

class ObjectEntity;

// Base of the entities of structures (walls, rooms): hangs under its site's root node and cuts
// the openings of the objects set into the structure out of its faces.
class StructureEntity : public ElementEntity, public arch::StructureListener {
public:
    using Ring3 = std::vector<math::Vector3<float>>;
    struct Polygon3 {
        std::vector<Ring3> contours;
        std::vector<Ring3> holes;
    };
    using Segment3 = std::array<math::Vector3<float>, 2>;

    StructureEntity(arch::Structure* structure, StoreyNode* node);
    ~StructureEntity() override;

    StructureEntity* asStructureEntity() override { return this; }
    const StructureEntity* asStructureEntity() const override { return this; }

    virtual void setStructure(arch::Structure* structure);
    arch::Structure* getStructure() const;
    void collectAttachedObjectEntities(std::vector<ObjectEntity*>& out) const;

    // The face's triangles with the openings removed, the openings' outlines and their edges
    // inside the face. An empty triangle list means the face is drawn as given.
    void cutFaceByBooleans(int booleanKey, const math::Vector3<float>& faceNormal, const Ring3& facePolygon,
                           std::vector<Ring3>& outTriangles, std::vector<Polygon3>& outOpenings,
                           std::vector<Segment3>& outOpeningEdges, const math::AABB2<float>& bounds);
};

} // namespace core
