/*
 * Links a structure's entity to the scene and runs the cutting of its faces. The constructor takes
 * the scene node from the site, and the destructor lets go of it. For a face, cutFaceByBooleans
 * sets up a cutter, lets addOpeningVolumes fill it when the element is a wall, then cuts.
 */
#include "Core/Entities/StructureEntity.h"

#include "Architecture/Object.h"
#include "Architecture/Wall.h"
#include "Core/Entities/StoreyNode.h"

namespace core {

StructureEntity::StructureEntity(arch::Element* element, StoreyNode* node) : ElementEntity(element, node)
{
    if (ArchitectureSite* site = getArchitectureSite())
        setSceneNode(site->getSceneNode());
}

StructureEntity::~StructureEntity() { setSceneNode(nullptr); }

void StructureEntity::setStructure(arch::Element* element)
{
    setElement(element);
    if (element)
        elementBinding();
}

arch::Element* StructureEntity::getStructure() { return getElement(); }

void StructureEntity::collectAttachedObjectEntities(std::vector<ObjectEntity*>& out) const
{
    const arch::Element* element = getElement();
    const arch::Wall* wall = element ? element->asWall() : nullptr;
    if (!wall)
        return;
    std::vector<arch::Object*> attached;
    wall->attachedElements(attached);
    // An object without an entity still takes a slot: three objects whose second has none give
    // entity, null, entity. Callers must test each item.
    for (arch::Object* object : attached) {
        auto* entity = ElementEntity::of(object);
        out.push_back(entity ? entity->asObjectEntity() : nullptr);
    }
}

void StructureEntity::addOpeningVolumes(int /*booleanKey*/, FaceCutter& /*cutter*/) {}

void StructureEntity::cutFaceByBooleans(int booleanKey, const math::Vector3f& faceNormal,
                                        const std::vector<math::Vector3f>& facePolygon, TriangleLists& outTriangles,
                                        std::vector<MultiPolygon3>& outOpenings,
                                        std::vector<Segment3>& outOpeningEdges, const math::AABB2f& bounds)
{
    FaceCutter cutter(faceNormal, facePolygon, bounds);
    const arch::Element* element = getElement();
    // Other elements get no volumes, but the cutter still runs on their face.
    if (element && element->asWall())
        addOpeningVolumes(booleanKey, cutter);
    cutter.cut(outTriangles, outOpenings, outOpeningEdges);
}

} // namespace core
