/*
 * Answers the house model's questions about catalogue models from whatever services and resources
 * exist at the time of the call, with a permissive answer where one of them is missing.
 */
#include "Core/Entities/CatalogueModels.h"

#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/Services.h"
#include "Engine3D/ResourceLoader.h"
#include "Platform/ResourcesManager.h"

namespace core {

const DatabaseManager* CatalogueModels::catalogue() const { return m_services ? m_services->catalogue : nullptr; }

int CatalogueModels::placementKind(const std::string& typeName) const
{
    const DatabaseManager::ObjectInformation* object = catalogue() ? catalogue()->findObject(typeName) : nullptr;
    // A type the database doesn't know gets 0, the same answer as having no database.
    return object ? object->constraintType : 0;
}

bool CatalogueModels::hasModel(const std::string& typeName) const
{
    if (!catalogue())
        return true;
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    // With a database but no resources manager the file can't be looked up, so the model counts as
    // present.
    return !resources || resources->exists(DatabaseManager::getObjectModelPath(typeName));
}

math::AABB3f CatalogueModels::modelBounds(const std::string& typeName) const
{
    // Without the engine's loader (a house read outside the editor) no model is read.
    if (!engine3D::ResourceLoader::current())
        return math::AABB3f();
    return StoreyNode::modelBounds(typeName);
}

std::vector<arch::BooleanRing> CatalogueModels::booleanVolumes(const arch::Object& /*object*/) const
{
    return {};
}

} // namespace core
