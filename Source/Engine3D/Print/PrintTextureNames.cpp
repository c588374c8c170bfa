/*
 * Derives the file name under which a material's texture or plain colour is printed, and enters it
 * in the texture map with the record needed to make that file. The colour is written into the
 * name, so one picture under different overlays gets different files.
 * PrintTextureFiles::makePrintFiles later reads these records.
 */
#include "Engine3D/Print/PrintTextureNames.h"

#include <charconv>

#include "Engine3D/GL/Texture.h"
#include "Engine3D/Material.h"
#include "Engine3D/Print/PrintObjWriter.h"

namespace engine3D {

namespace {

// "%f" without the locale: six decimals, "." always.
void appendFixed(std::string& out, float value)
{
    // The largest float takes 39 digits, a point, six decimals and a sign, 47 characters at most,
    // so 64 suffice.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

// Reads three floats: 1, 0.5, 0 with ".png" gives "_1.000000_0.500000_0.000000.png".
std::string colourSuffix(const float* rgb, const std::string& extension)
{
    std::string suffix;
    for (int i = 0; i < 3; ++i) {
        suffix += '_';
        appendFixed(suffix, rgb[i]);
    }
    return suffix + extension;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches everywhere, so the loop would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, because that text ends with the extension being
    // searched for and would match again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string PrintTextureNames::printTextureName(const Material& material, PrintableObjExporter::TextureMap& textures)
{
    const Texture* texture = material.diffuseTexture();
    const Pass* pass = material.getPass();
    // The texture may be null, which selects the plain colour branch; the pass is dereferenced
    // unchecked and must exist.
    return printTextureName(texture ? texture->name() : std::string(), texture && texture->hasAlpha(),
                            texture && texture->imported() != 0, pass->overlayColor(), pass->diffuseColor(),
                            textures);
}

std::string PrintTextureNames::printTextureName(const std::string& texturePath, bool hasAlpha, bool imported,
                                                const float* overlayColour, const float* colour,
                                                PrintableObjExporter::TextureMap& textures)
{
    PrintableObjExporter::PrintTexture record;
    std::string name;
    if (!texturePath.empty()) {
        const std::size_t slash = texturePath.rfind('/');
        std::string file = slash == std::string::npos ? texturePath : texturePath.substr(slash + 1);
        const std::size_t dot = file.rfind('.');
        std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
        if (extension == ".webp") {
            // The printer takes no WebP: the file it gets is made as PNG or JPEG.
            const std::string converted = hasAlpha ? ".png" : ".jpg";
            file = file.substr(0, dot) + converted;
            extension = converted;
        }
        // Set after the WebP change and before the colour suffix: "a/wood.webp" with alpha is
        // expected in the cache as "wood.png".
        record.source = file;
        name = file;
        record.r = overlayColour[0];
        record.g = overlayColour[1];
        record.b = overlayColour[2];
        // The same threshold as in makePrintFiles, so a name carries a colour suffix when that
        // colour is to be baked in.
        if (record.r > -1.0f)
            replaceAll(name, extension, colourSuffix(overlayColour, extension));
        record.userImported = imported;
    } else {
        name = colourSuffix(colour, ".jpg");
        record.source = name;
        record.r = colour[0];
        record.g = colour[1];
        record.b = colour[2];
        record.plainColour = true;
    }
    // The name stands in the MTL and names the file: nothing in it may split a line there.
    name = PrintObjWriter::cleanName(name);
    // The map key and the returned name must be the same cleaned text. emplace does not overwrite,
    // so the first record under a name stays.
    textures.emplace(name, record);
    return name;
}

} // namespace engine3D
