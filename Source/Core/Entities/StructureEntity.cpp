#include "Core/Entities/StructureEntity.h"

#include "Architecture/Object.h"
#include "Architecture/Wall.h"
#include "Core/Application/ArchitectureSite.h"
#include "Core/Entities/StoreyNode.h"
#include "Engine3D/Scene/SceneNode.h"

namespace core {

StructureEntity::StructureEntity(arch::Structure* structure, StoreyNode* node) : ElementEntity(structure, node)
{
    ArchitectureSite* site = node ? node->getArchitectureSite() : nullptr;
    if (site && site->getSceneNode())
        setSceneNode(site->getSceneNode());
}

StructureEntity::~StructureEntity() { setSceneNode(nullptr); }

void StructureEntity::setStructure(arch::Structure* structure)
{
    setElement(structure);
    if (structure)
        getElement();
}

arch::Structure* StructureEntity::getStructure() const
{
    arch::Element* element = getElement();
    return element ? static_cast<arch::Structure*>(element) : nullptr;
}

void StructureEntity::collectAttachedObjectEntities(std::vector<ObjectEntity*>& out) const
{
    arch::Element* element = getElement();
    arch::Wall* wall = element ? element->asWall() : nullptr;
    if (!wall)
        return;
    std::vector<arch::Object*> objects;
    wall->attachedElements(objects);
    for (arch::Object* object : objects) {
        ElementEntity* entity = object ? static_cast<ElementEntity*>(object->userData()) : nullptr;
        out.push_back(entity ? entity->asObjectEntity() : nullptr);
    }
}

void StructureEntity::cutFaceByBooleans(int /*booleanKey*/, const math::Vector3<float>& /*faceNormal*/,
                                        const Ring3& /*facePolygon*/, std::vector<Ring3>& /*outTriangles*/,
                                        std::vector<Polygon3>& /*outOpenings*/,
                                        std::vector<Segment3>& /*outOpeningEdges*/,
                                        const math::AABB2<float>& /*bounds*/)
{
}

} // namespace core
