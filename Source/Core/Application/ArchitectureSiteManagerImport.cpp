// The conversion of an older project into the current scene records comes with the project
// import; until then an older project cannot be opened.
#include "Core/Application/ArchitectureSiteManager.h"

#include "Platform/Logger.h"

namespace core {

bool ArchitectureSiteManager::convertOldProject(const archi_pb::Project& /*project*/, Project* /*target*/)
{
    LOG_ERROR("Older projects cannot be converted: no importer in this build");
    return false;
}

} // namespace core
