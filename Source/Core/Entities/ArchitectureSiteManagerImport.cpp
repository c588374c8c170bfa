/*
 * Hands an older-format project to V2ProjectImporter and passes its result back to
 * readOldProjectFile unchanged.
 */
#include "Core/Entities/ArchitectureSiteManager.h"

#include "Core/Projects/V2ProjectImporter.h"

namespace core {

bool ArchitectureSiteManager::convertOldProject(const archi_pb::Project& project, Project* target)
{
    return V2ProjectImporter::convertProject(project, target);
}

} // namespace core
