#pragma once

#include <cstdint>

#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/Texture.h"
#include "Math/Matrix4.h"
#include "Math/Transform2.h"
#include "Math/Vector3.h"

namespace proto {
namespace engine3D {
class Pass;
}
} // namespace proto

namespace engine3D {

class Light;
class Material;
class ShaderProgram;
struct RenderableEntry;

enum EPassFilter { FILTER_NONE = 0, FILTER_HIGHLIGHT = 1 };

// What a render group draws: the materials themselves, or one of the two screen-space
// pre-passes (normals, object colours) with the target's pre-pass program.
enum class EPassMode : int { Normal = 0, NormalsPrePass = 1, ObjectColorPrePass = 2 };

// The complete render state of one material pass, copied byte for byte.
struct PassData {
    enum EFlag : std::uint32_t {
        BlendFunction = 1,
        SeparateBlend = 2,
        SunLight = 4,
        Scissor = 8,
        SceneAmbient = 16
    };

    static constexpr int kSlotCount = 8;

    Texture* textures[kSlotCount] = {};
    std::uint64_t textureCount = 0;
    std::int32_t filter = FILTER_NONE;
    ShaderProgram* program = nullptr;
    float diffuseColor[4] = {1, 1, 1, 1};
    float highlightColor[4] = {1, 1, 1, 1};
    float overlayColor[3] = {-1, -1, -1};
    float specularColor[3] = {1, 1, 1};
    float lightColor[3] = {0, 0, 0};
    float opacity = 1.0f;
    float shininess = 0.7f;
    float lineWidth = 1.0f;
    float shadowIntensity = 1.0f;
    float ambientRatio = 0.3f;
    float ambientSunRatio = 0.8f;
    float shadowCosTheta = -0.35f;
    float customValues[4] = {0, 0, 0, 0};
    std::int32_t customValueSet[4] = {0, 0, 0, 0};
    std::uint32_t customMask = 0;
    std::int32_t autoSelectionMask = 0;
    std::uint32_t flags = SceneAmbient;
    std::int32_t pointLightCount = 0;
    std::int32_t shadowMapCount = 0;
    EBlendFactor blendSrc = EBlendFactor::SrcAlpha, blendDst = EBlendFactor::OneMinusSrcAlpha;
    EBlendEquation blendEquationRGB = EBlendEquation::Add, blendEquationAlpha = EBlendEquation::Add;
    EBlendFactor blendSrcRGB = EBlendFactor::One, blendDstRGB = EBlendFactor::Zero;
    EBlendFactor blendSrcAlpha = EBlendFactor::One, blendDstAlpha = EBlendFactor::Zero;
    std::int32_t transparencyAllowed = 1;
    EPolygonMode polygonModeBack = EPolygonMode::Fill, polygonModeFront = EPolygonMode::Fill;
    std::int32_t scissorRect[4] = {0, 0, 0, 0};
    math::Transform2<float> textureTransform;
    float textureMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Bits 26, 28, 29 and 31 always, plus one per occupied slot.
    std::uint64_t textureMask() const;
    // Bits 0-3 for the occupied slots among 0-3.
    std::uint32_t shaderVariant() const;
    bool hasOverlayColor() const { return overlayColor[0] != -1.0f; }
    bool isTransparent() const;
    LightingPassFeatures lightingFeatures() const;

    // Sorts and draws the draw list filled by this group's submits, then empties it.
    static void render(EPassMode mode, bool sortByState, const math::Matrix4<float>& viewProjection,
                       const math::Vector3<float>& fogColor, const math::Vector3<float>& eyeDirection,
                       const math::Vector3<float>& eyePosition, Light* sunLight);
};

// The pass a material holds: its data and the owning material.
class Pass {
public:
    // A copy of the material manager's default pass.
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    Material* owner = nullptr;
    PassData data;

    void setTexture(int slot, Texture* texture);
    Texture* texture(int slot) const { return validSlot(slot) ? data.textures[slot] : nullptr; }
    bool hasTexture(int slot) const { return texture(slot) != nullptr; }
    std::uint64_t textureCount() const { return data.textureCount; }

    void setColor(const float rgba[4]);
    void setColor(float r, float g, float b, float a);
    void setDiffuseRGB(float r, float g, float b);
    void setHighlightColor(float r, float g, float b, float a);
    void setOverlayColor(float r, float g, float b);
    void setSpecularColor(float r, float g, float b);
    void setLightColor(float r, float g, float b);
    void setOpacity(float v);
    void setShininess(float v) { data.shininess = v; }
    void setLineWidth(float v) { data.lineWidth = v; }
    void setShadowIntensity(float v) { data.shadowIntensity = v; }
    void setAmbientRatio(float v) { data.ambientRatio = v; }
    void setAmbientSunRatio(float v) { data.ambientSunRatio = v; }
    void setShadowCosTheta(float v) { data.shadowCosTheta = v; }
    void setCustomValue(int index, float value);
    void setFilter(int filter);
    void setTransparent(bool allowed);
    void setShaderProgramAutoSelectionMask(int mask);
    // Takes over one use of the program that the caller obtained from the cache.
    void setShaderProgram(ShaderProgram* program);
    void setFeatureFlag(std::uint32_t mask, bool on);
    bool hasFeatureFlags(std::uint32_t mask) const { return (data.flags & mask) == mask; }
    void setPointLightCount(int n);
    void setShadowMapCount(int n);
    void setBlendFunction(EBlendFactor src, EBlendFactor dst);
    void setBlendFunctionSeparate(EBlendEquation equationRGB, EBlendEquation equationAlpha, EBlendFactor srcRGB,
                                  EBlendFactor dstRGB, EBlendFactor srcAlpha, EBlendFactor dstAlpha);
    void setScissorRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void setTextureTransform(const math::Vector2<float>& position, const math::Rotation2<float>& rotation,
                             const math::Vector2<float>& scale);
    bool isTransparent() const { return data.isTransparent(); }
    void reset();
    // Chooses the program again from the lighting family when the pass selects it itself.
    void reselect();

    void saveToProto(proto::engine3D::Pass& message) const;
    void loadFromProto(const proto::engine3D::Pass& message);

    // Queues a draw item, or draws a pre-pass item at once.
    void submit(const RenderableEntry& entry, const math::Matrix4<float>& viewProjection,
                const math::Vector3<float>& sceneAmbient, EPassMode mode, ShaderProgram* prePassProgram);

    const float* diffuseColor() const { return data.diffuseColor; }
    const float* overlayColor() const { return data.overlayColor; }
    const float* specularColor() const { return data.specularColor; }
    float opacity() const { return data.opacity; }
    float shininess() const { return data.shininess; }
    float lineWidth() const { return data.lineWidth; }
    int autoSelectionMask() const { return data.autoSelectionMask; }
    ShaderProgram* program() const { return data.program; }

    static bool validSlot(int slot) { return slot >= 0 && slot < PassData::kSlotCount; }
    // Builds the column-major texture matrix of a transform.
    static void textureMatrixOf(const math::Transform2<float>& t, float out[9]);
    // A relative path without ".." parts (and under `prefix` when it is given).
    static bool isSafeRelativePath(const std::string& path, const std::string& prefix);
    // An absolute path ending in "/Shader/<file>" as "Shader/<file>"; any other path as it is.
    static std::string resourceShaderPath(const std::string& path);

private:
    void setTextureFromFile(int slot, const std::string& name, bool imported, bool importedPresent);
};

} // namespace engine3D
