/*
 * Keeps one root string for the process, joins resource paths to it, and reads files by the path
 * given, without adding the root.
 */
#include "Engine3D/ResourceLocation.h"

#include <fstream>
#include <sstream>

namespace engine3D {
namespace ResourceLocation {

namespace {
std::string& storedRoot()
{
    // Built on first use, so setRoot also works from another file's static initialiser.
    static std::string r;
    return r;
}
} // namespace

void setRoot(const std::string& root) { storedRoot() = root; }

const std::string& root() { return storedRoot(); }

std::string getResourcePath(const std::string& relative) { return storedRoot() + "/" + relative; }

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Callers cannot tell an unreadable file from an empty one: both give an empty string.
    if (!in.is_open())
        return std::string();
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace ResourceLocation
} // namespace engine3D
