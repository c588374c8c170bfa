#pragma once

#include <cstddef>
#include <string>

#include "Engine3D/PassData.h"

namespace proto {
namespace engine3D {
class Material;
}
} // namespace proto

namespace engine3D {

class Texture;

// What every drawable surface carries: a name and one pass. Saved as a ".mat" file.
class Material {
public:
    // A name and a pass of colours and texture names: a ".mat" file beyond this is damage or an
    // attack, refused unread.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // The bytes of a ".mat" file, refused past kMaxFileBytes; false (logged) when unreadable.
    static bool readFileBytes(const std::string& path, std::string& bytes);

    explicit Material(const std::string& storedName = std::string());
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const std::string& getName() const { return name; }
    void setName(const std::string& n) { name = n; }
    const std::string& getStoredName() const { return storedName; }
    Pass* getPass() { return &pass; }
    const Pass* getPass() const { return &pass; }

    // False (ERROR logged) when the file could not be written.
    [[nodiscard]] bool saveToFile(const std::string& path) const;
    void saveToProto(proto::engine3D::Material& message) const;
    // False, and the material unchanged, when the file cannot be read or parsed.
    bool loadFromFile(const std::string& path);
    void loadFromProto(const proto::engine3D::Material& message);
    void clear();
    void copyFrom(const Material& other);
    // Everything `other` draws with and is named, as it stands (its own program kept once more).
    void copyAllFrom(const Material& other);
    // The same names and the same pass, byte for byte: drawn alike. Never true of two that
    // draw differently; bytes no field uses can at worst keep two alike ones apart.
    bool sameAs(const Material& other) const;
    // Alike materials hash alike (the pass only).
    std::size_t contentHash() const;
    // "auto 3D" chooses the program from the lighting family; any other name loads
    // "Shader/<name>.vsh" and "Shader/<name>.fsh".
    void setShader(const std::string& shaderName);
    void setTexture(const std::string& textureName, bool mipmapped, bool repeat);
    // The glyph atlas of "Fonts/<fontName>" at that size into slot 0; an empty name clears it.
    void setFontTexture(const std::string& fontName, float size, float scale);
    Texture* diffuseTexture() const { return pass.texture(0); }
    Texture* texture(int slot) const { return pass.texture(slot); }
    bool hasTexture(int slot) const { return pass.hasTexture(slot); }

    void setDiffuseColor(float r, float g, float b, float a) { pass.setColor(r, g, b, a); }
    void setColor(float r, float g, float b, float a) { pass.setColor(r, g, b, a); }
    void setLightColor(float r, float g, float b) { pass.setLightColor(r, g, b); }
    void setOpacity(float v) { pass.setOpacity(v); }
    void setAmbientRatio(float v) { pass.setAmbientRatio(v); }
    void setShaderProgramAutoSelectionMask(int mask) { pass.setShaderProgramAutoSelectionMask(mask); }
    void setFeatureFlag(std::uint32_t mask, bool on) { pass.setFeatureFlag(mask, on); }
    bool hasFeatureFlags(std::uint32_t mask) const { return pass.hasFeatureFlags(mask); }
    float lineWidth() const { return pass.lineWidth(); }
    const math::Transform2<float>& textureTransform() const { return pass.data.textureTransform; }
    void setLineWidth(float w) { pass.setLineWidth(w); }
    void setShininess(float s) { pass.setShininess(s); }
    float shininess() const { return pass.shininess(); }
    void setFilter(int filter) { pass.setFilter(filter & 0xFF); }
    void setHighlightColor(float r, float g, float b, float a) { pass.setHighlightColor(r, g, b, a); }
    void setOverlayColor(float r, float g, float b) { pass.setOverlayColor(r, g, b); }
    const float* overlayColor() const { return pass.overlayColor(); }
    void setTransparent(bool allowed) { pass.setTransparent(allowed); }
    void setTextureTransform(const math::Vector2<float>& position, const math::Rotation2<float>& rotation,
                             const math::Vector2<float>& scale)
    {
        pass.setTextureTransform(position, rotation, scale);
    }
    void setShadowMapCount(int n) { pass.setShadowMapCount(n); }
    void setPointLightCount(int n) { pass.setPointLightCount(n); }

private:
    std::string name;
    std::string storedName;
    Pass pass;
};

} // namespace engine3D
