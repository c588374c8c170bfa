/*
 * Caches textures by path, so that repeated requests for a loaded path get the same pointer. A
 * miss goes through load(), which prefers a pre-compressed file and falls back to an SVG or
 * ordinary image, then creates the GL texture. m_textures maps a name to its texture and m_owned
 * tells whether clear() deletes it; the two maps change together. erase() and release() look a
 * texture up by its name, which must stay unchanged while it is cached.
 */
#include "Engine3D/GL/TextureManager.h"

#include <array>
#include <cctype>
#include <memory>
#include <vector>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/SvgImage.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureFile.h"
#include "Platform/FileHelper.h"

namespace engine3D {

namespace {

// Upper-cased once, on first use, for the case-blind search in isAlphaTested(). The leading slash
// ties a match to the start of a file name: /FIRE.WEBP is found in /TEXTURES/FIRE.WEBP but not in
// /CAMPFIRE.WEBP.
const std::vector<std::string>& alphaTestedNames()
{
    static const std::vector<std::string> names = [] {
        const char* list[] = {
            "/alpha_feu.webp", "/bananier.webp", "/bouton_marguerite.webp", "/branche_oak.webp",
            "/branche_olivier.webp", "/Feuille_bambou_1.webp", "/feuille_bleuet.webp", "/feuille_crocus.webp",
            "/feuille_erable.webp", "/feuille_geranium.webp", "/feuille_jonquille.webp", "/feuille_muguet.webp",
            "/feuille_tournesol.webp", "/feuilles.webp", "/feuilles_001.webp", "/feuilles_cerisier.webp",
            "/feuilles_cerisier_japon.webp", "/feuilles_chevrefeuille.webp", "/feuilles_chevrefeuille2.webp",
            "/feuilles_citrus.webp", "/feuilles_clematite.webp", "/feuilles_frene.webp", "/feuilles_laurier.webp",
            "/feuilles_magnolia.webp", "/filet.webp", "/filet_basket.webp", "/fillet_volley.webp", "/fire.webp",
            "/fleur_marguerite.webp", "/fleur_rose.webp", "/fleur_rose_cote.webp", "/fleur_rouge.webp",
            "/fleur_tournesol.webp", "/fleur_violette.webp", "/lavande_branche.webp", "/lavande_branche2.webp",
            "/myrtle_flower.webp", "/petales_clematite.webp", "/petales_marguerite.webp", "/pommier.webp",
            "/resine_striee.webp", "/resine_striee_marron.webp", "/sapin.webp", "/tex_feuilles.webp",
            "/vector-floral-ornamenta.webp",
        };
        std::vector<std::string> upper;
        for (const char* n : list) {
            std::string s(n);
            for (char& c : s)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            upper.push_back(s);
        }
        return upper;
    }();
    return names;
}

} // namespace

TextureManager& TextureManager::instance()
{
    static TextureManager* cache = new TextureManager();
    return *cache;
}

TextureManager::TextureManager()
    : m_maxAnisotropy(RenderDriver::getMaxAnisotropy())
    , m_anisotropy(anisotropyFor(m_maxAnisotropy, RenderDriver::softwareRasterizer()))
{
}

// Caps the degree at 4: a maximum of 16 gives 4, one of 2 stays 2. A software rasterizer gets 1,
// which means no anisotropic filtering.
float TextureManager::anisotropyFor(float maxAnisotropy, bool softwareRasterizer)
{
    if (softwareRasterizer)
        return 1.0f;
    return maxAnisotropy > 4.0f ? 4.0f : maxAnisotropy;
}

bool TextureManager::isAlphaTested(const std::string& path)
{
    std::string upper(path);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& name : alphaTestedNames()) {
        if (upper.find(name) != std::string::npos)
            return true;
    }
    return false;
}

bool TextureManager::load(Texture& texture, const std::string& path, bool generateMipmaps)
{
    PackedTextureInfo info;
    if (RenderDriver::loadCompressedTexture(path, info)) {
        texture.create(path, info.width, info.height, info.hasAlpha, isAlphaTested(path), info.pixelFormat,
                       info.mipCount, info.data.data(), generateMipmaps);
        // create() leaves the new texture bound, and setAnisotropy() acts on that binding, so
        // nothing may bind another in between.
        texture.setAnisotropy(m_anisotropy);
        return true;
    }
    int width = 0, height = 0;
    bool hasAlpha = SvgImage::isSvgPath(path);
    std::unique_ptr<unsigned char[]> pixels(hasAlpha ? SvgImage::load(path, width, height)
                                                     : std::unique_ptr<unsigned char[]>(platform::FileHelper::loadImage(
                                                           path.c_str(), width, height, hasAlpha)));
    if (!pixels)
        return false;
    texture.create(path, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), hasAlpha,
                   isAlphaTested(path), hasAlpha ? PIXEL_FORMAT_RGBA : PIXEL_FORMAT_RGB, 0, pixels.get(),
                   generateMipmaps);
    texture.setAnisotropy(m_anisotropy);
    return true;
}

// On a hit the filter and wrap arguments are ignored: the texture keeps the settings it has. A
// failed load returns null and is not remembered, so the next call tries again. The manager keeps
// ownership of what it loads.
Texture* TextureManager::get(const std::string& path, int minFilter, int magFilter, int wrap)
{
    auto it = m_textures.find(path);
    if (it != m_textures.end())
        return it->second;
    // Loading and the setters bind textures; both outcomes must reach popState().
    RenderDriver::pushState();
    Texture* texture = new Texture();
    if (load(*texture, path, minFilter > 1)) {
        texture->setMinFilter(minFilter);
        texture->setWrapS(wrap);
        texture->setWrapT(wrap);
        texture->setMagFilter(magFilter);
        m_textures[path] = texture;
        m_owned[path] = true;
    } else {
        delete texture;
        texture = nullptr;
    }
    RenderDriver::popState();
    return texture;
}

Texture* TextureManager::getRelative(const std::string& name, int minFilter, int magFilter, int wrap)
{
    return get("/" + name, minFilter, magFilter, wrap);
}

// Registers a texture that the caller keeps owning; it has to be erased before it is destroyed, or
// get() would return a dead pointer.
void TextureManager::insert(Texture* texture)
{
    if (!texture)
        return;
    m_textures[texture->name()] = texture;
    m_owned[texture->name()] = false;
}

void TextureManager::erase(Texture* texture)
{
    if (!texture)
        return;
    m_textures.erase(texture->name());
    m_owned.erase(texture->name());
}

// Deletes the texture, but only when the cache holds this very object under its name. The pointer
// must still be valid, as its name is read first.
void TextureManager::release(Texture* texture)
{
    if (!texture)
        return;
    auto it = m_textures.find(texture->name());
    if (it == m_textures.end() || it->second != texture)
        return;
    m_textures.erase(it);
    m_owned.erase(texture->name());
    delete texture;
}

// Deleting an owned texture deletes its GL name, so the context must still be current. Pointers to
// textures that get() loaded are dead afterwards.
void TextureManager::clear()
{
    for (auto& entry : m_textures) {
        if (m_owned[entry.first])
            delete entry.second;
    }
    m_textures.clear();
    m_owned.clear();
}

} // namespace engine3D
