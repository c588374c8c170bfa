// Arbitrary bytes as a project's "project.meta": the library must start beside it, and a
// record that loads must save and load again unchanged.
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Platform/Logger.h"
#include "FuzzScratch.h"

namespace {
const std::string& base() { return dmvfuzz::scratchFolder("meta"); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = base() + "/projects/0007";
    ::mkdir((base() + "/projects").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/project.meta", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    core::ProjectManager library(nullptr, base());
    library.loadProjects();
    // Loaded or not, id 7 is in use while its folder exists.
    if (library.getFreeProjectIdCount() != 249)
        std::abort();
    core::Project* project = library.getProject(0);
    if (!project)
        return 0;
    if (!project->saveMetaData(false))
        std::abort();
    core::Project again(&library);
    if (!again.load(7) || again.getName() != project->getName() || again.getTags() != project->getTags()
        || again.getSnapshots() != project->getSnapshots() || again.getUuid() != project->getUuid()
        || again.getDescription() != project->getDescription() || again.isPublic() != project->isPublic()
        || again.isOnCloud() != project->isOnCloud() || again.getGalleryId() != project->getGalleryId())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dmvfuzz::silenceLog();
    return 0;
}
