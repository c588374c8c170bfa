// The project scene file: saving it through "_tmp", loading it with its failure paths, and
// removing the materials a project no longer uses.
#include "Core/Application/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Environment.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/core.pb.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

void logAnalytics(const char* event, const std::string& path)
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return;
    // The project's folder number: the four characters in front of the last "/".
    const std::size_t slash = path.rfind('/');
    const std::size_t end = slash == std::string::npos ? 0 : slash;
    const std::size_t begin = end >= 4 ? end - 4 : 0;
    p->analyticsLogEvent(event, {{"Path", path.substr(begin, end - begin)}}, false);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int projectNumberOf(const std::string& folder)
{
    const std::size_t slash = folder.rfind('/');
    return std::atoi(folder.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

std::string stemOf(const std::string& name)
{
    const std::size_t at = name.find("_ovcol");
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool endsWithMat(const std::string& name) { return name.size() >= 4 && lowered(name.substr(name.size() - 4)) == ".mat"; }

// The parts of a texture name that stays inside the project folder, without "." and empty
// ones; none for a name that is absolute or climbs out.
std::vector<std::string> partsInsideProject(const std::string& name)
{
    std::vector<std::string> parts;
    if (name.empty() || name[0] == '/' || name.find_first_of("\\:") != std::string::npos)
        return parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}


// The project's own files, which no material's texture name may take away: its records
// ("project.meta", the scene, its thumbnail and the scene's temporary), its plan's picture, its
// materials and the snapshots its metadata lists.
bool isProjectRecord(const std::vector<std::string>& parts, const std::set<std::string>& snapshots)
{
    if (parts.size() > 1 && lowered(parts.front()) == "materials")
        return true;
    if (endsWithMat(parts.back()) || snapshots.count(joined(parts)))
        return true;
    if (parts.size() == 1 && "/" + parts.front() == PlanEntity::kImageName)
        return true;
    return parts.size() == 1 && lowered(parts.front()).compare(0, 8, "project.") == 0;
}

// Every part a real folder and the last a regular file: nothing through a link.
bool isPlainFileBelow(const std::string& folder, const std::vector<std::string>& parts)
{
    std::string path = folder;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path += "/" + parts[i];
        const platform::FileHelper::EEntry kind = platform::FileHelper::entryAt(path);
        if (kind != (i + 1 == parts.size() ? platform::FileHelper::EEntry::File : platform::FileHelper::EEntry::Folder))
            return false;
    }
    return true;
}

std::set<std::string> snapshotsOf(const std::string& projectFolder)
{
    std::set<std::string> names;
    std::string bytes;
    proto::core::ProjectMetaData meta;
    if (platform::FileHelper::readPlainFile(projectFolder + "/project.meta", bytes) && meta.ParsePartialFromString(bytes))
        for (const std::string& snapshot : meta.snapshots())
            names.insert(joined(partsInsideProject(snapshot)));
    return names;
}

} // namespace

std::string Application::getCurrentProjectScenePath() const
{
    // The library's open project; without a library the scene file loaded last.
    if (m_managers->projects)
        if (const Project* project = m_managers->projects->getCurrentProject())
            return project->getProjectFilePath();
    return m_session->getScenePath();
}

void Application::storeCurrentProjectArea(const std::string& scenePath)
{
    // Only with a save that happens: none while a load runs or a change is open.
    if (m_session->isLoading() || m_session->hasCommandGroup() || !m_managers->projects || !m_managers->scene)
        return;
    Project* project = m_managers->projects->getCurrentProject();
    ArchitectureSiteManager* sites = m_managers->scene->getArchitectureSiteManager();
    ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    if (!project || !site || project->getProjectFilePath() != scenePath)
        return;
    const float area = site->getArchitecture()->getRoomsFloorArea();
    const float stored = project->getAreaSize();
    if (!std::isfinite(area) || area == stored)
        return;
    project->setAreaSize(area);
    // Without making a UUID: a default project stays one. A failed write is tried again.
    if (!project->saveMetaData(false))
        project->setAreaSize(stored);
}

bool Application::saveProject(const std::string& path, bool thumbnail)
{
    // The picture only with a save that happens: none while a load runs or a change is open.
    if (thumbnail && !m_session->isLoading() && !m_session->hasCommandGroup())
        if (ThumbnailManager* thumbnails = m_managers->thumbnails.get())
            thumbnails->captureProjectThumbnail(path + ".bmp", false);
    storeCurrentProjectArea(path);
    return m_session->save(path);
}

void Application::saveThumbnail()
{
    const std::string path = getCurrentProjectScenePath();
    ThumbnailManager* thumbnails = m_managers->thumbnails.get();
    if (path.empty() || !thumbnails || !thumbnails->captureProjectThumbnail(path + ".bmp", false))
        return;
    // The library shows the new picture.
    if (m_managers->projects)
        m_managers->projects->forceUpdate();
}

bool Application::takeScreenshot(const std::string& path)
{
    ThumbnailManager* thumbnails = m_managers->thumbnails.get();
    return thumbnails && thumbnails->captureView(path);
}

bool Application::takeThumbnailAsScreenshot(const std::string& path)
{
    ThumbnailManager* thumbnails = m_managers->thumbnails.get();
    return thumbnails && thumbnails->captureProjectThumbnail(path, true);
}

bool Application::saveProjectInBackground(const std::string& path)
{
    storeCurrentProjectArea(path);
    return m_session->saveInBackground(path);
}

void Application::waitForSaves() { m_session->waitForSaves(); }

bool Application::loadProject(const std::string& path)
{
    // What the closed project still has in flight lands before anything is read.
    waitForSaves();
    logAnalytics("Load project", path);
    m_session->beginLoading();
    closeCurrentProject();
    LOG_INFO("Loading project %s", path.c_str());
    if (getEditionModeState() != EditionModeStateEditionMode2D)
        setEditionModeState(EditionModeStateEditionMode2D);
    broadcast([](ApplicationListener* l) { l->onProjectLoading(); });
    switchTo2DMode();
    const bool gl = m_managers->renderEngine && m_managers->renderEngine->initialized();
    if (gl)
        engine3D::RenderDriver::pushState();
    const bool loaded = m_session->load(path) == EditSession::ELoad::Loaded;
    if (loaded) {
        removeDegenerateNodeLists();
        deleteUnusedProjectMaterials();
        // A card written by an older measure, or by none, shows the rooms' area from now on.
        storeCurrentProjectArea(path);
        logAnalytics("Load Complete", path);
        LOG_INFO("Project loaded %s", path.c_str());
    }
    if (gl)
        engine3D::RenderDriver::popState();
    return loaded;
}

void Application::removeDegenerateNodeLists()
{
    ArchitectureSiteManager* sites = m_managers->scene ? m_managers->scene->getArchitectureSiteManager() : nullptr;
    if (!sites)
        return;
    for (ArchitectureSite* site : sites->getArchitectureSites()) {
        for (const auto& entry : site->getArchitecture()->getStoreys()) {
            arch::Storey* storey = entry.second;
            const std::vector<arch::NodeList*> lists = storey->getNodeLists();
            for (arch::NodeList* list : lists) {
                if (list->countNodes() >= 2)
                    continue;
                std::vector<arch::Node*> nodes;
                list->getNodes(nodes);
                for (arch::Node* node : nodes) {
                    arch::ControlPoint* point = node->controlPoint();
                    storey->destroyNodeWithoutCommand(node);
                    if (point && point->nodeCount() == 0)
                        storey->destroyControlPointWithoutCommand(point);
                }
                storey->destroyNodeListWithoutCommand(list);
            }
        }
    }
}

std::vector<std::string> Application::collectUsedMaterialNames() const
{
    std::vector<std::string> used;
    std::set<std::string> seen;
    const auto add = [&](const std::string& name) {
        if (!name.empty() && seen.insert(name).second)
            used.push_back(name);
    };
    ArchitectureSiteManager* sites = m_managers->scene ? m_managers->scene->getArchitectureSiteManager() : nullptr;
    if (sites) {
        for (ArchitectureSite* site : sites->getArchitectureSites()) {
            arch::Architecture* architecture = site->getArchitecture();
            for (const auto& entry : architecture->getStoreys()) {
                const arch::Storey* storey = entry.second;
                // Every face record of the four faces, not only the face the wall's own lists
                // answer for: a face on any list along the wall is drawn and saved.
                for (const arch::Wall* wall : storey->getWalls())
                    for (int end = 0; end < 2; ++end)
                        for (int side : {int(arch::Wall::LeftSide), int(arch::Wall::RightSide)})
                            for (const arch::Wall::NodeAnchorSideResult& face : wall->faceRecord(end, side))
                                add(face.side->material());
                // And every face a node carries, whether or not a wall reaches it now: the file
                // keeps it, and an undo or a later edit can bring it back into view.
                for (const arch::Node* node : storey->getNodes())
                    for (int anchor = 0; anchor < 2; ++anchor)
                        for (int side = 0; side < 2; ++side)
                            add(node->anchorSide(anchor, side)->material());
                for (const arch::Object* object : storey->getObjects())
                    for (const auto& material : object->getMaterials())
                        add(material.second);
                for (const arch::Room* room : storey->getRooms()) {
                    add(room->floorMaterial());
                    add(room->ceilingMaterial());
                    add(room->sideMaterial());
                }
            }
            if (const arch::Environment* environment = architecture->getEnvironment())
                add(environment->getMaterial());
        }
    }
    // The recently used materials are offered again from the project.
    if (m_managers->scene)
        for (const std::string& name : m_managers->scene->getHistories().materials)
            add(name);
    for (const FavoriteMaterial& favorite : m_favoriteMaterials) {
        if (favorite.overlayColorIndexes.x == -1.0f) {
            used.push_back(favorite.name);
            continue;
        }
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), "_ovcol%2x%2x%2xcolpic%02dcontpic%02d",
                      static_cast<unsigned>(static_cast<int>(favorite.overlayColor.x)),
                      static_cast<unsigned>(static_cast<int>(favorite.overlayColor.y)),
                      static_cast<unsigned>(static_cast<int>(favorite.overlayColor.z)),
                      static_cast<int>(favorite.overlayColorIndexes.x), static_cast<int>(favorite.overlayColorIndexes.y));
        used.push_back(favorite.name + suffix);
    }
    // An overlay variant is made from its base material, which the project folder may hold.
    const std::size_t named = used.size();
    for (std::size_t i = 0; i < named; ++i) {
        const std::size_t at = used[i].find("_ovcol");
        if (at == std::string::npos)
            continue;
        std::string base = used[i];
        base.erase(at, engine3D::MaterialManager::kOverlaySuffixLength);
        if (seen.insert(base).second)
            used.push_back(base);
    }
    return used;
}

void Application::deleteUnusedProjectMaterials()
{
    const std::string scene = getCurrentProjectScenePath();
    if (!scene.empty())
        deleteUnusedMaterialsIn(folderOf(scene));
}

void Application::deleteUnusedMaterialsIn(const std::string& projectFolder)
{
    const std::vector<std::string> used = collectUsedMaterialNames();
    const int number = projectNumberOf(projectFolder);
    const std::string materials = projectFolder + "/Materials";
    std::vector<std::string> unused;
    std::set<std::string> stillUsedStems;
    // Textures a kept material names stay, whatever name an unused one gives them.
    std::set<std::string> keptTextures;
    const auto texturesOf = [](const std::string& path, std::vector<std::string>& out) {
        std::string bytes;
        proto::engine3D::Material material;
        if (!engine3D::Material::readFileBytes(path, bytes) || !material.ParseFromString(bytes))
            return false;
        for (const proto::engine3D::Pass& pass : material.passes())
            for (const proto::engine3D::TextureSlot& slot : pass.texture_slots())
                if (!slot.texture_name().empty())
                    out.push_back(slot.texture_name());
        return true;
    };
    for (const std::string& file : platform::FileHelper::listEntries(materials, false)) {
        if (!endsWithMat(file))
            continue;
        const std::string base = file.substr(0, file.size() - 4);
        if (std::find(used.begin(), used.end(), base) != used.end()) {
            std::vector<std::string> names;
            texturesOf(materials + "/" + file, names);
            keptTextures.insert(names.begin(), names.end());
            continue;
        }
        unused.push_back(file);
        const std::string stem = stemOf(base);
        for (const std::string& name : used)
            if (stemOf(name) == stem)
                stillUsedStems.insert(stem);
    }
    std::vector<std::string> textures;
    for (const std::string& file : unused) {
        const std::string path = materials + "/" + file;
        std::vector<std::string> names;
        texturesOf(path, names);
        for (const std::string& texture : names) {
            if (texture.find("Database/Textures/") != std::string::npos || keptTextures.count(texture))
                continue;
            if (stillUsedStems.count(texture.substr(0, texture.find('.'))))
                continue;
            if (std::find(textures.begin(), textures.end(), texture) == textures.end())
                textures.push_back(texture);
        }
        LOG_INFO("Deleting unused Material ../projects/%04d/Materials/%s", number, file.c_str());
        platform::FileHelper::deleteFile(path);
    }
    const std::set<std::string> snapshots = textures.empty() ? std::set<std::string>() : snapshotsOf(projectFolder);
    std::set<std::string> keptPaths;
    for (const std::string& kept : keptTextures)
        keptPaths.insert(joined(partsInsideProject(kept)));
    for (const std::string& texture : textures) {
        // A crafted or stray material must not reach a file outside its project, nor one of
        // the project's own files, nor anything through a link.
        const std::vector<std::string> parts = partsInsideProject(texture);
        if (parts.empty()) {
            LOG_WARNING("Unused texture \"%s\" lies outside project %04d: not deleted", texture.c_str(), number);
            continue;
        }
        if (isProjectRecord(parts, snapshots) || keptPaths.count(joined(parts))) {
            LOG_WARNING("Unused texture \"%s\" names a file project %04d keeps: not deleted", texture.c_str(), number);
            continue;
        }
        if (!isPlainFileBelow(projectFolder, parts)) {
            if (platform::FileHelper::entryAt(projectFolder + "/" + joined(parts)) != platform::FileHelper::EEntry::Missing)
                LOG_WARNING("Unused texture \"%s\" of project %04d is no plain file: not deleted", texture.c_str(),
                            number);
            continue;
        }
        LOG_INFO("Deleting unused Texture ../projects/%04d/%s", number, texture.c_str());
        platform::FileHelper::deleteFile(projectFolder + "/" + joined(parts));
    }
}

} // namespace core
