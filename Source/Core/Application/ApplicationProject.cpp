// The project scene file: saving it through "_tmp", loading it with its failure paths, and
// removing the materials a project no longer uses.
#include "Core/Application/Application.h"

#include <algorithm>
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
#include "Core/Application/ArchitectureSite.h"
#include "Core/Application/ArchitectureSiteManager.h"
#include "Core/Application/SceneManager.h"
#include "Core/Application/SceneSaver.h"
#include "Core/core.pb.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

void showMessage(const char* title, const char* text)
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->showMessage(title, text);
}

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

// Both files exist only as a whole: a zero-length read is no project either.
bool readScene(const std::string& path, proto::core::SceneManager& record, bool& opened)
{
    std::string bytes;
    opened = platform::FileHelper::exists(path) && platform::FileHelper::readFile(path, bytes) && !bytes.empty();
    return opened && record.ParseFromString(bytes);
}

std::string stemOf(const std::string& name)
{
    const std::size_t at = name.find("_ovcol");
    return at == std::string::npos ? name : name.substr(0, at);
}

bool endsWithMat(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix == ".mat";
}

// A texture name a material may hold that still lies inside the project folder.
bool isInsideProject(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string Application::getCurrentProjectScenePath() const
{
    // The project library names the open project once it lands; until then the scene file
    // loaded last is the open project.
    return m_loadedScenePath;
}

bool Application::saveProject(const std::string& path, bool thumbnail)
{
    if (m_loadingProject || !m_sceneManager)
        return false;
    // A background save still writing must not land after this one.
    waitForSaves();
    proto::core::SceneManager record;
    m_sceneManager->saveToProto(&record);
    // The thumbnail manager renders path + ".bmp" here once it lands.
    (void)thumbnail;
    const SceneSaver::EResult result = SceneSaver::write(path, record);
    if (result != SceneSaver::EResult::Saved) {
        reportSaveFailure(path, result == SceneSaver::EResult::RenameFailed);
        return false;
    }
    m_saveFailureShown = false;
    m_projectModified = false;
    return true;
}

bool Application::saveProjectInBackground(const std::string& path)
{
    if (m_loadingProject || !m_sceneManager)
        return false;
    takeSaveOutcomes();
    auto record = std::make_unique<proto::core::SceneManager>();
    m_sceneManager->saveToProto(record.get());
    if (!m_sceneSaver)
        m_sceneSaver = new SceneSaver();
    m_sceneSaver->submit(path, std::move(record));
    m_projectModified = false;
    return true;
}

void Application::waitForSaves()
{
    if (!m_sceneSaver)
        return;
    m_sceneSaver->wait();
    takeSaveOutcomes();
}

void Application::takeSaveOutcomes()
{
    if (!m_sceneSaver)
        return;
    for (const SceneSaver::Outcome& outcome : m_sceneSaver->takeOutcomes()) {
        if (outcome.result == SceneSaver::EResult::Saved) {
            m_saveFailureShown = false;
            continue;
        }
        reportSaveFailure(outcome.path, outcome.result == SceneSaver::EResult::RenameFailed);
        m_projectModified = true;
    }
}

void Application::reportSaveFailure(const std::string& path, bool renameFailed)
{
    LOG_ERROR("Can't save file : \"%s\"", path.c_str());
    // Every frame retries; the user hears of a run of failures once.
    if (!m_saveFailureShown)
        showMessage("ERROR", renameFailed ? "Project save error, rename failed."
                                          : "Project save error, please free disk space on your storage.");
    m_saveFailureShown = true;
}

bool Application::loadProject(const std::string& path)
{
    // What the closed project still has in flight lands before anything is read.
    waitForSaves();
    logAnalytics("Load project", path);
    m_loadingProject = true;
    closeCurrentProject();
    if (hasCommandGroup())
        revertCommandGroup();
    LOG_INFO("Loading project %s", path.c_str());
    if (getEditionModeState() != EditionModeStateEditionMode2D)
        setEditionModeState(EditionModeStateEditionMode2D);
    broadcast([](ApplicationListener* l) { l->onProjectLoading(); });
    switchTo2DMode();
    const bool gl = m_renderEngine && m_renderEngine->initialized();
    if (gl)
        engine3D::RenderDriver::pushState();

    bool result = false;
    proto::core::SceneManager record;
    bool opened = false;
    bool parsed = readScene(path, record, opened);
    if (!opened) {
        // A save cut off between its two steps leaves the scene only in "_tmp".
        bool temporaryOpened = false;
        record.Clear();
        if (readScene(path + "_tmp", record, temporaryOpened)) {
            LOG_WARNING("\"%s\" is missing or unreadable: loading the scene saved last to \"%s_tmp\"", path.c_str(),
                        path.c_str());
            opened = parsed = true;
        }
    }
    if (!opened) {
        showMessage("Error", "Can't open project.");
        LOG_ERROR("Can't open project.");
    } else if (!parsed) {
        showMessage("Error", "Can't parse project.");
        LOG_ERROR("Can't parse project.");
    } else if (!m_sceneManager || !m_sceneManager->loadFromProto(record)) {
        LOG_INFO("Can't load project, created with a newer version");
    } else {
        removeDegenerateNodeLists();
        m_loadedScenePath = path;
        deleteUnusedProjectMaterials();
        m_loadingProject = false;
        logAnalytics("Load Complete", path);
        LOG_INFO("Project loaded %s", path.c_str());
        result = true;
    }
    if (gl)
        engine3D::RenderDriver::popState();
    return result;
}

void Application::removeDegenerateNodeLists()
{
    ArchitectureSiteManager* sites = m_sceneManager ? m_sceneManager->getArchitectureSiteManager() : nullptr;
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
    ArchitectureSiteManager* sites = m_sceneManager ? m_sceneManager->getArchitectureSiteManager() : nullptr;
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
    if (m_sceneManager)
        for (const std::string& name : m_sceneManager->getHistories().materials)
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
        if (!platform::FileHelper::readFile(path, bytes) || !material.ParseFromString(bytes))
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
    for (const std::string& texture : textures) {
        // A crafted material must not reach a file outside its project.
        if (!isInsideProject(texture)) {
            LOG_WARNING("Unused texture \"%s\" lies outside project %04d: not deleted", texture.c_str(), number);
            continue;
        }
        const std::string path = projectFolder + "/" + texture;
        if (platform::FileHelper::exists(path)) {
            LOG_INFO("Deleting unused Texture ../projects/%04d/%s", number, texture.c_str());
            platform::FileHelper::deleteFile(path);
        }
    }
}

} // namespace core
