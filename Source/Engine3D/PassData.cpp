#include "Engine3D/PassData.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/MaterialManager.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/Shader.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "Platform/StringUtils.h"

namespace engine3D {

namespace {

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

const char* const kShaderFolder = "Shader/";

// The resources-relative form of a path made by resourcePath("/" + relative).
std::string relativeToResources(const std::string& path)
{
    return utilities::relativePath(resourcePath(std::string()), path);
}

} // namespace

std::uint64_t PassData::textureMask() const
{
    std::uint64_t mask = (1ull << 26) | (1ull << 28) | (1ull << 29) | (1ull << 31);
    for (int i = 0; i < kSlotCount; ++i)
        if (textures[i])
            mask |= 1ull << i;
    return mask;
}

std::uint32_t PassData::shaderVariant() const
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        if (textures[i])
            v |= 1u << i;
    return v;
}

bool PassData::isTransparent() const
{
    if (diffuseColor[3] < 1.0f || opacity < 1.0f)
        return true;
    if (const Texture* t = textures[0])
        return t->hasAlpha() && !t->alphaTested();
    return false;
}

LightingPassFeatures PassData::lightingFeatures() const
{
    LightingPassFeatures f;
    f.textureMask = textureMask();
    for (int i = 0; i < 4; ++i)
        f.slotOccupied[i] = textures[i] != nullptr;
    f.filter = static_cast<std::uint32_t>(filter);
    f.featureMask = flags;
    f.pointLightCount = pointLightCount;
    f.shadowMapCount = shadowMapCount;
    f.overlayColor0 = overlayColor[0];
    f.transparency = transparencyAllowed;
    return f;
}

Pass::Pass() : data(MaterialManager::instance().defaultPass()) {}

Pass::~Pass()
{
    if (data.program && data.autoSelectionMask == 0)
        ShaderProgramCache::instance().releaseProgram(data.program);
}

void Pass::reselect()
{
    if (data.autoSelectionMask != 0)
        data.program = ShaderProgramCache::instance().getLightingProgram(
            data.lightingFeatures(), static_cast<std::uint32_t>(data.autoSelectionMask));
}

void Pass::setTexture(int slot, Texture* texture)
{
    if (!validSlot(slot) || data.textures[slot] == texture)
        return;
    if (data.textures[slot])
        --data.textureCount;
    data.textures[slot] = texture;
    if (texture)
        ++data.textureCount;
    reselect();
}

void Pass::setColor(const float rgba[4]) { setColor(rgba[0], rgba[1], rgba[2], rgba[3]); }

void Pass::setColor(float r, float g, float b, float a)
{
    data.diffuseColor[0] = clamp01(r);
    data.diffuseColor[1] = clamp01(g);
    data.diffuseColor[2] = clamp01(b);
    data.diffuseColor[3] = clamp01(a);
}

void Pass::setDiffuseRGB(float r, float g, float b) { setColor(r, g, b, data.diffuseColor[3]); }

void Pass::setHighlightColor(float r, float g, float b, float a)
{
    data.highlightColor[0] = clamp01(r);
    data.highlightColor[1] = clamp01(g);
    data.highlightColor[2] = clamp01(b);
    data.highlightColor[3] = clamp01(a);
}

void Pass::setOverlayColor(float r, float g, float b)
{
    data.overlayColor[0] = r;
    data.overlayColor[1] = g;
    data.overlayColor[2] = b;
    reselect();
}

void Pass::setSpecularColor(float r, float g, float b)
{
    data.specularColor[0] = r;
    data.specularColor[1] = g;
    data.specularColor[2] = b;
}

void Pass::setLightColor(float r, float g, float b)
{
    data.lightColor[0] = r;
    data.lightColor[1] = g;
    data.lightColor[2] = b;
}

void Pass::setOpacity(float v) { data.opacity = clamp01(v); }

void Pass::setCustomValue(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    data.customMask |= 1u << index;
    data.customValues[index] = value;
    data.customValueSet[index] = 1;
}

void Pass::setFilter(int filter)
{
    if (filter == data.filter)
        return;
    data.filter = filter;
    reselect();
}

void Pass::setTransparent(bool allowed)
{
    data.transparencyAllowed = allowed ? 1 : 0;
    reselect();
}

void Pass::setShaderProgramAutoSelectionMask(int mask)
{
    if (mask == data.autoSelectionMask)
        return;
    data.autoSelectionMask = mask;
    reselect();
}

void Pass::setShaderProgram(ShaderProgram* program)
{
    data.program = program;
    data.autoSelectionMask = 0;
}

void Pass::setFeatureFlag(std::uint32_t mask, bool on)
{
    const bool all = hasFeatureFlags(mask);
    if (on && !all)
        data.flags |= mask;
    else if (!on && all)
        data.flags &= ~mask;
    else
        return;
    reselect();
}

void Pass::setPointLightCount(int n)
{
    if (n == data.pointLightCount)
        return;
    data.pointLightCount = n;
    reselect();
}

void Pass::setShadowMapCount(int n)
{
    if (n == data.shadowMapCount)
        return;
    data.shadowMapCount = n;
    reselect();
}

void Pass::setBlendFunction(std::uint32_t src, std::uint32_t dst)
{
    data.flags |= PassData::BlendFunction;
    data.blendSrc = src;
    data.blendDst = dst;
}

void Pass::setBlendFunctionSeparate(std::uint32_t equationRGB, std::uint32_t equationAlpha, std::uint32_t srcRGB,
                                    std::uint32_t dstRGB, std::uint32_t srcAlpha, std::uint32_t dstAlpha)
{
    data.flags |= PassData::BlendFunction | PassData::SeparateBlend;
    data.blendEquationRGB = equationRGB;
    data.blendEquationAlpha = equationAlpha;
    data.blendSrcRGB = srcRGB;
    data.blendDstRGB = dstRGB;
    data.blendSrcAlpha = srcAlpha;
    data.blendDstAlpha = dstAlpha;
}

void Pass::setScissorRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    data.scissorRect[0] = x;
    data.scissorRect[1] = y;
    data.scissorRect[2] = width;
    data.scissorRect[3] = height;
}

void Pass::textureMatrixOf(const math::Transform2<float>& t, float out[9])
{
    const float s = t.orientation.s, c = t.orientation.c;
    out[0] = c * t.scale.x;
    out[1] = s * t.scale.y;
    out[2] = 0;
    out[3] = -s * t.scale.x;
    out[4] = c * t.scale.y;
    out[5] = 0;
    out[6] = t.position.x;
    out[7] = t.position.y;
    out[8] = 1;
}

void Pass::setTextureTransform(const math::Vector2<float>& position, const math::Rotation2<float>& rotation,
                               const math::Vector2<float>& scale)
{
    math::Transform2<float>& t = data.textureTransform;
    if (t.position.x == position.x && t.position.y == position.y && t.orientation == rotation &&
        t.scale.x == scale.x && t.scale.y == scale.y)
        return;
    t.position = position;
    t.orientation = rotation;
    t.scale = scale;
    textureMatrixOf(t, data.textureMatrix);
}

void Pass::reset()
{
    std::fill(std::begin(data.textures), std::end(data.textures), nullptr);
    data.textureCount = 0;
    data.program = nullptr;
    std::fill(std::begin(data.diffuseColor), std::end(data.diffuseColor), 1.0f);
    std::fill(std::begin(data.highlightColor), std::end(data.highlightColor), 1.0f);
    std::fill(std::begin(data.overlayColor), std::end(data.overlayColor), -1.0f);
    std::fill(std::begin(data.specularColor), std::end(data.specularColor), 1.0f);
    data.shininess = 0.7f;
}

std::string Pass::resourceShaderPath(const std::string& path)
{
    // Older saves wrote the absolute path of the machine they were made on.
    const std::string folder = std::string("/") + kShaderFolder;
    const std::size_t at = path.rfind(folder);
    if (path.empty() || path[0] != '/' || at == std::string::npos)
        return path;
    const std::string file = path.substr(at + folder.size());
    if (file.empty() || file.find('/') != std::string::npos)
        return path;
    return kShaderFolder + file;
}

bool Pass::isSafeRelativePath(const std::string& path, const std::string& prefix)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

void Pass::saveToProto(proto::engine3D::Pass& message) const
{
    const std::string root = resourcePath(std::string());
    for (int i = 0; i < PassData::kSlotCount; ++i) {
        proto::engine3D::TextureSlot* slot = message.add_texture_slots();
        const Texture* t = data.textures[i];
        if (!t) {
            slot->set_texture_name(std::string());
            continue;
        }
        slot->set_texture_name(t->imported() ? utilities::fileName(t->name())
                                             : utilities::relativePath(root, t->name()));
        slot->set_imported(t->imported() != 0);
    }
    proto::math::Vector4f* diffuse = message.mutable_diffuse_color();
    diffuse->set_x(data.diffuseColor[0]);
    diffuse->set_y(data.diffuseColor[1]);
    diffuse->set_z(data.diffuseColor[2]);
    diffuse->set_w(data.diffuseColor[3]);
    auto setVector3 = [](proto::math::Vector3f* v, const float c[3]) {
        v->set_x(c[0]);
        v->set_y(c[1]);
        v->set_z(c[2]);
    };
    setVector3(message.mutable_specular_color(), data.specularColor);
    setVector3(message.mutable_ambient_color(), data.lightColor);
    setVector3(message.mutable_overlay_color(), data.overlayColor);
    message.set_shininess(data.shininess);
    message.set_filter(data.filter);
    proto::math::Transform2f* t = message.mutable_texture_coordinate_transform();
    t->mutable_position()->set_x(data.textureTransform.position.x);
    t->mutable_position()->set_y(data.textureTransform.position.y);
    t->mutable_orientation()->set_s(data.textureTransform.orientation.s);
    t->mutable_orientation()->set_c(data.textureTransform.orientation.c);
    t->mutable_scale()->set_x(data.textureTransform.scale.x);
    t->mutable_scale()->set_y(data.textureTransform.scale.y);
    message.set_shader_program_auto_selection_mask(data.autoSelectionMask);

    if (data.program && data.autoSelectionMask == 0 && data.program->vertexShader() &&
        data.program->fragmentShader()) {
        // Shader files are written relative to the resources folder so that the file stays
        // valid on another machine.
        const std::string vertex = relativeToResources(data.program->vertexShader()->name());
        const std::string fragment = relativeToResources(data.program->fragmentShader()->name());
        if (isSafeRelativePath(vertex, kShaderFolder) && isSafeRelativePath(fragment, kShaderFolder)) {
            message.mutable_shader_program()->set_vertex_shader_path(vertex);
            message.mutable_shader_program()->set_fragment_shader_path(fragment);
        } else {
            LOG_WARNING("Shader program \"%s\" is not a resource shader file: not saved",
                        data.program->vertexShader()->name().c_str());
        }
    }
}

void Pass::setTextureFromFile(int slot, const std::string& name, bool imported, bool importedPresent)
{
    std::string path;
    if (imported) {
        const std::string file = utilities::fileName(name);
        if (file.empty() || file == "." || file == "..") {
            LOG_ERROR("Refused texture name : \"%s\"", name.c_str());
            setTexture(slot, nullptr);
            return;
        }
        MaterialManager& manager = MaterialManager::instance();
        path = manager.importedTexturesPath() + "/" + file;
        const std::string project = manager.currentProjectFolder();
        if (!platform::FileHelper::exists(path) && !project.empty()) {
            const std::string copy = project + "/" + file;
            if (platform::FileHelper::exists(copy))
                platform::FileHelper::copyFile(copy, path);
        }
    } else {
        // A name from a file must stay inside the resources folder.
        if (!isSafeRelativePath(name, std::string())) {
            LOG_ERROR("Refused texture name : \"%s\"", name.c_str());
            setTexture(slot, nullptr);
            return;
        }
        path = "/" + name;
    }
    Texture* t = TextureManager::instance().get(path, FILTER_NEAREST_MIPMAP_LINEAR, FILTER_LINEAR, WRAP_REPEAT);
    if (!t)
        LOG_ERROR("Can't load texture : \"%s\"", path.c_str());
    else if (importedPresent)
        t->setImported(imported ? 1 : 0);
    setTexture(slot, t);
}

void Pass::loadFromProto(const proto::engine3D::Pass& message)
{
    const int slots = std::min(message.texture_slots_size(), PassData::kSlotCount);
    for (int i = 0; i < slots; ++i) {
        const proto::engine3D::TextureSlot& slot = message.texture_slots(i);
        if (slot.texture_name().empty()) {
            setTexture(i, nullptr);
            continue;
        }
        setTextureFromFile(i, slot.texture_name(), slot.has_imported() && slot.imported(), slot.has_imported());
    }
    const proto::math::Vector4f& d = message.diffuse_color();
    data.diffuseColor[0] = d.x();
    data.diffuseColor[1] = d.y();
    data.diffuseColor[2] = d.z();
    data.diffuseColor[3] = d.w();
    const proto::math::Vector3f& s = message.specular_color();
    data.specularColor[0] = s.x();
    data.specularColor[1] = s.y();
    data.specularColor[2] = s.z();
    if (message.has_overlay_color()) {
        data.overlayColor[0] = message.overlay_color().x();
        data.overlayColor[1] = message.overlay_color().y();
        data.overlayColor[2] = message.overlay_color().z();
    }
    data.shininess = message.shininess();
    data.filter = message.filter();
    const proto::math::Transform2f& t = message.texture_coordinate_transform();
    data.textureTransform.position = {t.position().x(), t.position().y()};
    data.textureTransform.orientation.s = t.orientation().s();
    data.textureTransform.orientation.c = t.orientation().c();
    data.textureTransform.scale = {t.scale().x(), t.scale().y()};
    textureMatrixOf(data.textureTransform, data.textureMatrix);
    data.autoSelectionMask = message.shader_program_auto_selection_mask();
    reselect();

    if (data.autoSelectionMask == 0 && message.has_shader_program()) {
        const std::string vertex = resourceShaderPath(message.shader_program().vertex_shader_path());
        const std::string fragment = resourceShaderPath(message.shader_program().fragment_shader_path());
        // Only the engine's own shader files may be named by a material file; a surface whose
        // program is refused is still drawn, with the standard lighting.
        if (isSafeRelativePath(vertex, kShaderFolder) && isSafeRelativePath(fragment, kShaderFolder)) {
            data.program = ShaderProgramCache::instance().loadProgramFiles(vertex, fragment);
        } else {
            LOG_ERROR("Refused shader paths : \"%s\", \"%s\"", vertex.c_str(), fragment.c_str());
            data.autoSelectionMask = 30;
            reselect();
        }
    }
}

} // namespace engine3D
