/*
 * Turns a tap on a 3D surface into a material name and overlay, publishes both through the editor
 * context and then resets the selected tool. The name comes from the texture in slot 0 if there is
 * one, otherwise from the material's name without its overlay suffix. Along the way a missing
 * texture is copied back from the project's backup and the material file is copied to the imported
 * materials, each after a check on its path or name. The static helpers hold no state and work on
 * their arguments alone.
 */
#include "Core/Tools/PipetteTool.h"

#include <cstdlib>
#include <filesystem>

#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/Material.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "Platform/StringUtils.h"

namespace core {

namespace {

// The two-digit integer after `keyword`, -1 when the keyword is absent.
float indexAfter(const std::string& name, const char* keyword)
{
    const std::size_t at = name.find(keyword);
    if (at == std::string::npos)
        return -1.0f;
    // At most two characters are read and parsing stops at the first non-digit: "colpic07" gives
    // 7, "colpic7_" also 7. A keyword with no digit after it gives 0, not -1.
    const std::string digits = name.substr(at + std::char_traits<char>::length(keyword), 2);
    return static_cast<float>(std::atoi(digits.c_str()));
}

// Whether target lies strictly below folder; the folder itself does not count. The comparison is
// lexical, so target must already be canonical. With base /p, /p/a/b becomes a/b and passes, while
// /p2/x becomes ../p2/x and fails, though a plain prefix test would accept it.
bool inside(const std::filesystem::path& target, const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path relative = target.lexically_relative(base);
    return !relative.empty() && relative != "." && *relative.begin() != ".." && !relative.is_absolute();
}

} // namespace

std::string PipetteTool::pickedName(const std::string& materialName)
{
    const std::size_t at = materialName.find("_ovcol");
    if (materialName.size() > 5 && at != std::string::npos)
        return materialName.substr(0, at);
    return materialName;
}

std::pair<float, float> PipetteTool::overlayIndexes(const std::string& materialName)
{
    return {indexAfter(materialName, "colpic"), indexAfter(materialName, "contpic")};
}

// Example: "oak_ovcolff 8 0colpic03contpic12" has its suffix at 3, so the pairs start at 9, 11 and
// 13 and give 255, 8 and 0, with indexes 3 and 12. A missing contrast index stays -1, but a
// missing colour index leaves the overlay unset.
PickedOverlay PipetteTool::pickedOverlay(const std::string& materialName)
{
    PickedOverlay overlay;
    const std::size_t at = materialName.find("_ovcol");
    const std::pair<float, float> indexes = overlayIndexes(materialName);
    if (at == std::string::npos || indexes.first < 0.0f || materialName.size() < at + 12)
        return overlay;
    // Three space-padded hexadecimal pairs.
    for (int i = 0; i < 3; ++i) {
        // strtol skips the leading space, so " 8" reads as 8.
        const std::string digits = materialName.substr(at + 6 + 2 * i, 2);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 16);
        // A pair without a hexadecimal digit, or a negative one such as "-1", discards the
        // channels already read, so no half-filled colour is returned.
        if (end == digits.c_str() || value < 0 || value > 255)
            return PickedOverlay();
        overlay.colour[i] = static_cast<float>(value);
    }
    overlay.colourIndex = indexes.first;
    overlay.contrastIndex = indexes.second;
    return overlay;
}

bool PipetteTool::isRestoreTarget(const std::string& target, const std::string& projectFolder,
                                  const std::string& importedTexturesFolder)
{
    std::error_code error;
    // The weak form accepts a file that does not exist yet, which is the usual case for a restore,
    // and still resolves links and ".." in the path.
    const std::filesystem::path path = std::filesystem::weakly_canonical(target, error);
    if (error)
        return false;
    return inside(path, projectFolder) || inside(path, importedTexturesFolder);
}

std::string PipetteTool::materialFileIn(const std::string& folder, const std::string& name)
{
    // Both separators are refused on every platform, and so is an embedded null, which would cut
    // the path short once passed on as a C string.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::string();
    return folder + "/" + name + ".mat";
}

void PipetteTool::pickTextureName(const std::string& path, std::string& name) const
{
    // Set before the early returns, so the picked name does not depend on whether the file is
    // found or restored.
    name = utilities::baseName(path);
    platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    const bool resource = resources && platform::FileHelper::exists(resources->getResourcePath(path));
    ProjectManager* manager = m_context.getProjectManager();
    Project* project = manager ? manager->getCurrentProject() : nullptr;
    if (resource || platform::FileHelper::exists(path) || !project)
        return;
    const std::string folder = project->getBackupLocation();
    const std::string source = folder + "/" + utilities::fileName(path);
    if (!platform::FileHelper::exists(source))
        return;
    // A texture path read from a project names any place; only our own folders are written.
    if (!isRestoreTarget(path, folder, manager->getImportedTexturesPath())) {
        LOG_WARNING("Texture not restored outside the project's folders: %s", path.c_str());
        return;
    }
    platform::FileHelper::copyFile(source, path);
}

bool PipetteTool::onTap(const engine3D::GUIGestureState& gesture)
{
    SceneManager* scene = m_context.getServices().scene;
    if (!scene || m_context.getEditionModeState() != EditionModeStateEditionMode3D)
        return false;
    // No button at all passes, as does any combination containing the lowest bit: 0, 1 and 3 go
    // on, 2 is refused.
    if (gesture.buttons != 0 && !(gesture.buttons & 1))
        return false;
    SubEntity* hit = scene->pickEntityAt(gesture.gestureStart, nullptr);
    // A tap on empty space is consumed, but the tool stays selected and the last pick is kept.
    if (!hit)
        return true;
    const engine3D::Material* material = hit->getMaterial();
    std::string name;
    const engine3D::Texture* texture = material->hasTexture(0) ? material->getPass()->texture(0) : nullptr;
    if (texture)
        pickTextureName(texture->name(), name);
    else
        name = pickedName(material->getName());
    if (name != m_material) {
        m_material = name;
        m_context.notifyLastPickedMaterialChanged(m_material);
    }
    m_overlay = overlayIndexes(material->getName());
    m_context.setLastPickedOverlay(pickedOverlay(material->getName()));
    if (ProjectManager* manager = m_context.getProjectManager())
        if (Project* project = manager->getCurrentProject()) {
            // The name comes from the project's data: it must name a file in each folder.
            const std::string from = materialFileIn(project->getMaterialsPath(), name);
            const std::string to = materialFileIn(manager->getImportedMaterialsPath(), name);
            // Both paths must be valid before copying, and a file already among the imported
            // materials is never overwritten.
            if (from.empty() || to.empty())
                LOG_WARNING("Material not copied, its name leaves the folders: %s", name.c_str());
            else if (platform::FileHelper::exists(from) && !platform::FileHelper::exists(to))
                platform::FileHelper::copyFile(from, to);
        }
    m_context.notifyLastPickedOverlayColorChanged(m_overlay);
    m_context.resetSelectedTool();
    return true;
}

// Listeners are notified even when nothing had been picked, with an empty name and both indexes at
// -1.
void PipetteTool::cancel()
{
    m_material.clear();
    m_overlay = {-1.0f, -1.0f};
    m_context.notifyLastPickedMaterialChanged(m_material);
    m_context.notifyLastPickedOverlayColorChanged(m_overlay);
}

} // namespace core
