/*
 * Ties a name and one pass to their stored form, to the shared caches and to the manager's list of
 * live materials. Loading runs from file bytes through a parsed message into the pass, and saving
 * runs the other way. Copying has two forms: copyFrom goes through the pass's setters for chosen
 * fields, while copyAllFrom takes the whole data block and settles the program's reference count
 * itself. A program counts as the pass's own only while the auto-selection mask is 0.
 */
#include "Engine3D/Material.h"

#include <cstring>
#include <type_traits>

#include "Engine3D/FontCache.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {

Material::Material(const std::string& stored) : storedName(stored)
{
    pass.owner = this;
    MaterialManager::instance().addLiveMaterial(this);
}

Material::~Material()
{
    // A render group of this frame must not keep the pass.
    RenderableGroup::forgetPass(&pass);
    // Looks the cache up by this material's name, so it has to run while the name is still intact.
    // A material that is not the cached one leaves the cache as it is.
    MaterialManager::instance().forgetMaterial(this);
    MaterialManager::instance().removeLiveMaterial(this);
}

void Material::saveToProto(proto::engine3D::Material& message) const
{
    message.set_name(name);
    pass.saveToProto(*message.add_passes());
}

bool Material::saveToFile(const std::string& path) const
{
    proto::engine3D::Material message;
    saveToProto(message);
    std::string bytes;
    // A link in its place is never written through: the file lives among the project's own.
    if (!message.SerializeToString(&bytes) || !platform::FileHelper::writePlainFile(path, bytes)) {
        LOG_ERROR("Can't save material : \"%s\" in file : \"%s\"", name.c_str(), path.c_str());
        return false;
    }
    return true;
}

bool Material::readFileBytes(const std::string& path, std::string& bytes)
{
    return platform::FileHelper::readFile(path, bytes, kMaxFileBytes);
}

bool Material::loadFromFile(const std::string& path)
{
    std::string bytes;
    if (!readFileBytes(path, bytes))
        return false;
    proto::engine3D::Material message;
    // Parsing goes into a local message first, so damaged bytes never reach the names or the pass.
    if (!message.ParseFromString(bytes))
        return false;
    loadFromProto(message);
    return true;
}

void Material::loadFromProto(const proto::engine3D::Material& message)
{
    // Both names take the stored one; a later setName changes only the first, so getStoredName
    // still tells what the file said.
    name = storedName = message.name();
    // Only the first pass is read. With none, the names are already replaced but the pass keeps
    // its earlier contents.
    if (message.passes_size() > 0)
        pass.loadFromProto(message.passes(0));
    else
        LOG_ERROR("Material appear to be emty");
    pass.owner = this;
}

void Material::clear()
{
    name.clear();
    storedName.clear();
    pass.reset();
}

// Copies only the fields listed here; the texture transform, for one, is not among them.
// copyAllFrom is the complete copy.
void Material::copyFrom(const Material& other)
{
    if (this == &other)
        return;
    name = other.name;
    storedName = other.storedName;
    const PassData& o = other.pass.data;
    // The program is retained before it is handed over, so that this pass has a reference of its
    // own beside the other's. A null program leaves the current one in place.
    if (o.program)
        pass.setShaderProgram(ShaderProgramCache::instance().retainProgram(o.program));
    pass.setShaderProgramAutoSelectionMask(o.autoSelectionMask);
    pass.setColor(o.diffuseColor);
    pass.setShininess(o.shininess);
    pass.setSpecularColor(o.specularColor[0], o.specularColor[1], o.specularColor[2]);
    pass.setOverlayColor(o.overlayColor[0], o.overlayColor[1], o.overlayColor[2]);
    for (int i = 0; i < PassData::kSlotCount; ++i)
        pass.setTexture(i, o.textures[i]);
}

static_assert(std::is_trivially_copyable<PassData>::value, "a pass's data is copied and compared as bytes");

void Material::copyAllFrom(const Material& other)
{
    if (this == &other)
        return;
    name = other.name;
    storedName = other.storedName;
    PassData& d = pass.data;
    // The old program has to be noted before the copy overwrites the pointer. With a non-zero mask
    // the program was chosen automatically and no reference is given back.
    ShaderProgram* dropped = d.autoSelectionMask == 0 ? d.program : nullptr;
    // Only the data block is copied: the pass's owner lies outside it and still points to this
    // material.
    std::memcpy(static_cast<void*>(&d), &other.pass.data, sizeof(PassData));
    if (d.program && d.autoSelectionMask == 0)
        d.program = ShaderProgramCache::instance().retainProgram(d.program);
    if (dropped)
        ShaderProgramCache::instance().releaseProgram(dropped);
}

// Floats are compared by their bits, so 0.0 and -0.0 count as different.
bool Material::sameAs(const Material& other) const
{
    return name == other.name && storedName == other.storedName &&
           std::memcmp(&pass.data, &other.pass.data, sizeof(PassData)) == 0;
}

std::size_t Material::contentHash() const
{
    // The pass a word at a time (it is a whole number of words); the names are left to
    // sameAs: materials that draw alike rarely differ by name alone.
    static_assert(sizeof(PassData) % sizeof(std::uint64_t) == 0, "a pass's data is hashed by words");
    std::uint64_t h = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&pass.data);
    for (std::size_t i = 0; i < sizeof(PassData); i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        // Copying into a local word avoids reading the data through a pointer of another type.
        std::memcpy(&word, bytes + i, sizeof(word));
        h = (h ^ word) * 1099511628211ull;
        // Multiplication carries changes only towards the higher bits; this folds them back into
        // the lower ones, which hash tables often use.
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

void Material::setShader(const std::string& shaderName)
{
    if (shaderName == "auto 3D") {
        pass.setShaderProgramAutoSelectionMask(30);
        return;
    }
    pass.setShaderProgram(
        ShaderProgramCache::instance().loadProgramFiles("Shader/" + shaderName + ".vsh", "Shader/" + shaderName + ".fsh"));
}

void Material::setTexture(const std::string& textureName, bool mipmapped, bool repeat)
{
    if (textureName.empty()) {
        pass.setTexture(0, nullptr);
        return;
    }
    // The mipmap choice affects only the first, minifying filter; magnification is linear either
    // way.
    pass.setTexture(0, TextureManager::instance().getRelative(textureName,
                                                              mipmapped ? FILTER_LINEAR_MIPMAP_LINEAR : FILTER_LINEAR,
                                                              FILTER_LINEAR, repeat ? WRAP_REPEAT : WRAP_CLAMP_TO_EDGE));
}

void Material::setFontTexture(const std::string& fontName, float size, float scale)
{
    if (fontName.empty()) {
        pass.setTexture(0, nullptr);
        return;
    }
    Font* font = FontCache::instance().getResourceFont("Fonts/" + fontName, size, scale);
    // A font that cannot be had empties slot 0 instead of leaving the previous texture there.
    pass.setTexture(0, font ? font->atlasTexture() : nullptr);
}

} // namespace engine3D
