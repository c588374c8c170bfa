/*
 * Builds resource paths and loads files as text for the shader code; a failed read shows up only
 * as an empty string.
 */
#include "Engine3D/GL/ResourcePaths.h"

#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"

namespace engine3D {

std::string resourcePath(const std::string& relative)
{
    if (const platform::ResourcesManager* resources = platform::ResourcesManager::instance())
        return resources->getResourcePath(relative);
    return "./" + relative;
}

std::string readWholeFile(const std::string& path)
{
    std::string text;
    if (!platform::FileHelper::readFile(path, text))
        return std::string();
    return text;
}

} // namespace engine3D
