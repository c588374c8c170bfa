#pragma once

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
// Ks, Ns, d, map_Kd). Faces are fanned into triangles. False with `error` set on bad input.
bool readObj(const std::string& objPath, ModelSource& model, std::string& error);
bool parseObj(const std::string& objText, const std::string& folder, ModelSource& model, std::string& error);
bool parseMtl(const std::string& mtlText, ModelSource& model, std::string& error);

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
