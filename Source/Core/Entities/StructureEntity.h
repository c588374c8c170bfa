#pragma once

#include <vector>

#include "Architecture/Structure.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/FaceCutter.h"

namespace core {

// Base of the entities of structures (walls, rooms and terrain): hangs under its site's root
// node and cuts its planar faces by the volumes of the objects set into its wall.
class StructureEntity : public ElementEntity, public arch::StructureListener {
public:
    using TriangleLists = FaceCutter::TriangleLists;

    StructureEntity(arch::Element* element, StoreyNode* node);
    ~StructureEntity() override;

    void onAddedToScene() override { ElementEntity::onAddedToScene(); }
    void onRemovedFromScene() override { Entity::onRemovedFromScene(); }
    void update() override
    {
        updateStoreyState();
        Entity::update();
    }
    StructureEntity* asStructureEntity() override { return this; }
    const StructureEntity* asStructureEntity() const override { return this; }
    void onStructureChanged(arch::Structure*) override {}
    void onStructureUpdated(arch::Structure*) override {}

    virtual void setStructure(arch::Element* element);
    arch::Element* getStructure();

    // The object entities of the bound wall's attached elements, in order, nulls included.
    void collectAttachedObjectEntities(std::vector<ObjectEntity*>& out) const;

    // The callers pass the outputs empty; when outTriangles comes back empty the face is used
    // unchanged. bounds: the face's (height, along) box.
    void cutFaceByBooleans(int booleanKey, const math::Vector3f& faceNormal,
                           const std::vector<math::Vector3f>& facePolygon, TriangleLists& outTriangles,
                           std::vector<MultiPolygon3>& outOpenings, std::vector<Segment3>& outOpeningEdges,
                           const math::AABB2f& bounds);

    static void mergeTriangles(const std::vector<math::Vector2f>& triangles, std::vector<math::MultiPolygonf>& out)
    {
        FaceCutter::mergeTriangles(triangles, out);
    }
    static bool isCollinear(const std::vector<math::Vector2f>& points, float tolerance)
    {
        return FaceCutter::isCollinear(points, tolerance);
    }
    static void rotatePolygon(MultiPolygon3& polygon, const math::Quaternionf& rotation)
    {
        FaceCutter::rotatePolygon(polygon, rotation);
    }

protected:
    // Hands the cutter the cut volumes under booleanKey of each opening (an attached object of
    // constraint kind 2). Object entities carry the volumes and their placement.
    virtual void addOpeningVolumes(int booleanKey, FaceCutter& cutter);
};

} // namespace core
