#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine3D/MeshData.h"
#include "Engine3D/ModelFile.h"

namespace proto {
namespace engine3D {
class MaterialsLibrary;
class Model;
} // namespace engine3D
} // namespace proto

namespace modeltool {

// A model before it is written: meshes of sub-meshes (one per material), and the materials.
struct SubMeshSource {
    std::string name;
    std::string material;
    engine3D::MeshData mesh;
};

struct MeshSource {
    std::string name;
    std::vector<SubMeshSource> subMeshes;
};

struct ModelSource {
    std::vector<MeshSource> meshes;
    std::vector<engine3D::ModelFile::MaterialSpec> materials;
};

// Reads a Wavefront OBJ (v, vt, vn, f, o, g, usemtl, mtllib) and its MTL files (newmtl, Kd,
// Ks, Ns, d, map_Kd). Faces are fanned into triangles; a material past 65,536 vertices goes on
// in a further sub-mesh of the same name. False with `error` set on bad input.
bool readObj(const std::string& objPath, ModelSource& model, std::string& error);
bool parseObj(const std::string& objText, const std::string& folder, ModelSource& model, std::string& error);
// The same with the MTL files given by `readFile` (a name as the OBJ writes it), for models
// that do not lie in a folder (an archive's entries).
// `dropLineFaces`: faces of one or two corners (exporters write edges so) are left out
// rather than refused; `dropped` counts them.
using FileReader = std::function<bool(const std::string& name, std::string& text)>;
struct ParseOptions {
    bool dropLineFaces = false;
    std::size_t* dropped = nullptr;
};
bool parseObj(const std::string& objText, const FileReader& readFile, ModelSource& model, std::string& error,
              const ParseOptions& options = ParseOptions());
bool parseMtl(const std::string& mtlText, ModelSource& model, std::string& error);

// Shares the corners that are equal in position, normal and texture coordinates, so that a
// triangle soup becomes an indexed mesh of the same triangles.
void weld(engine3D::MeshData& mesh);

// A box of the given size standing on y = 0, centred on x and z, with one material.
ModelSource box(const std::string& meshName, float width, float height, float depth,
                const engine3D::ModelFile::MaterialSpec& material);

struct WriteOptions {
    // Texture names in the materials: this prefix + the MTL's file name ("Textures/").
    std::string texturePrefix = "Textures/";
    // Also a ".mat" per textured material beside the model.
    bool materialFiles = false;
    bool tangents = false;
};

// Writes <folder>/<name>.mod and <folder>/<name>.matl (library <name>); false with `error`.
bool writeModel(const ModelSource& model, const std::string& folder, const std::string& name,
                const WriteOptions& options, std::string& error);

} // namespace modeltool
