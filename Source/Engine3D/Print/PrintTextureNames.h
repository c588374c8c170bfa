#pragma once

#include <string>

#include "Engine3D/Print/PrintableObjExporter.h"

namespace engine3D {

class Material;

// The print texture of a material: the image file the printer gets for it, named after the
// image and the colour baked into it ("wall_0.500000_0.250000_1.000000.jpg"), or after the
// colour alone for a material without image.
class PrintTextureNames {
public:
    // The name, entered with its record into `textures` unless already there.
    static std::string printTextureName(const Material& material, PrintableObjExporter::TextureMap& textures);
    // The same from the parts of a material.
    static std::string printTextureName(const std::string& texturePath, bool hasAlpha, bool imported,
                                        const float* overlayColour, const float* colour,
                                        PrintableObjExporter::TextureMap& textures);
};

} // namespace engine3D
