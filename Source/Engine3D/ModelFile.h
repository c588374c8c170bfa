#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Math/AABB3.h"

namespace proto {
namespace engine3D {
class Material;
class MaterialsLibrary;
class Model;
class Pass;
class VertexData;
} // namespace engine3D
} // namespace proto

namespace engine3D {

struct MeshData;

// Writers of model files (".mod"), materials libraries (".matl") and material files (".mat")
// without a GL context: what the model tool, the fixtures and the benchmarks make models with.
namespace ModelFile {

// A material the way the lighting programs draw it (selection mask 30).
struct MaterialSpec {
    std::string name;
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    // A resource-relative texture ("Textures/wood.png"), or empty.
    std::string texture;
};

// The packed triangles of `mesh` as a sub-mesh's vertex data (false beyond 65,536 vertices).
bool fillVertexData(const MeshData& mesh, bool withTangents, proto::engine3D::VertexData& data);
void fillMaterial(const MaterialSpec& spec, proto::engine3D::Material& message);
// The identity texture transform: a file without one reads as all zeros, which shrinks the
// texture to a point.
void layTextureAtItsSize(proto::engine3D::Pass& pass);
math::AABB3<float> modelBounds(const proto::engine3D::Model& model);

// Serialises and packs; false (ERROR logged) when the model cannot be written.
[[nodiscard]] bool writeModel(const std::string& path, const proto::engine3D::Model& model);
[[nodiscard]] bool writeLibrary(const std::string& path, const proto::engine3D::MaterialsLibrary& library);
[[nodiscard]] bool writeMaterial(const std::string& path, const proto::engine3D::Material& material);
// The file layout of a packed model: U, P, packed stream.
std::vector<unsigned char> packModel(const proto::engine3D::Model& model);

} // namespace ModelFile
} // namespace engine3D
