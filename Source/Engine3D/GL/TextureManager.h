#pragma once

#include <map>
#include <string>

namespace engine3D {

class Texture;

// The process-wide cache of textures by path: pre-compressed files first, then the image.
class TextureManager {
public:
    static TextureManager& instance();

    // The cached texture (this call's filters are then not applied), a newly loaded one, or
    // null; a failed load is not cached, so the next request tries again.
    Texture* get(const std::string& path, int minFilter, int magFilter, int wrap);
    Texture* getRelative(const std::string& name, int minFilter, int magFilter, int wrap);

    void insert(Texture* texture);
    void erase(Texture* texture);
    void release(Texture* texture);
    // Deletes every texture the cache loaded itself (inserted ones stay their owners').
    void clear();
    bool contains(const std::string& path) const { return m_textures.count(path) != 0; }

    static bool isAlphaTested(const std::string& path);
    // The level applied to loaded textures for a driver maximum. None on a software
    // rasteriser: its filter walks the whole footprint of a texture seen edge-on (a floor at
    // eye height), which can hold one frame for minutes.
    static float anisotropyFor(float maxAnisotropy, bool softwareRasterizer);

    float maxAnisotropy() const { return m_maxAnisotropy; }
    float anisotropy() const { return m_anisotropy; }

private:
    TextureManager();
    bool load(Texture& texture, const std::string& path, bool generateMipmaps);

    std::map<std::string, Texture*> m_textures;
    std::map<std::string, bool> m_owned;
    float m_maxAnisotropy = 0.0f;
    float m_anisotropy = 0.0f;
};

} // namespace engine3D
