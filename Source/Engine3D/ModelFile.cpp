/*
 * Fills protobuf messages from meshes and material descriptions and writes them to disk. A model
 * takes the longer path: fillVertexData packs the triangles, packModel serialises and wraps the
 * finished message, and writeModel stores it. Libraries and single materials are written as plain
 * serialised messages. Failures to write are logged and reported as false.
 */
#include "Engine3D/ModelFile.h"

#include "Engine3D/GL/PackedFile.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {
namespace ModelFile {

namespace {

constexpr int kTriangles = static_cast<int>(rawValue(EPrimitive::Triangles));

void setVector(proto::math::Vector3f* out, const math::Vector3<float>& v)
{
    out->set_x(v.x);
    out->set_y(v.y);
    out->set_z(v.z);
}

// Covers serialising and writing with one error; the last argument merely names the kind of file
// in the log.
bool writeMessage(const std::string& path, const google::protobuf::Message& message, const char* what)
{
    std::string bytes;
    if (!message.SerializeToString(&bytes) || !platform::FileHelper::writeFile(path, bytes)) {
        LOG_ERROR("Can't write %s \"%s\"", what, path.c_str());
        return false;
    }
    return true;
}

} // namespace

// The size is checked before the message is touched, so a refused mesh leaves it unchanged.
bool fillVertexData(const MeshData& mesh, bool withTangents, proto::engine3D::VertexData& data)
{
    if (mesh.positions.size() > MeshData::kMaxVertices) {
        LOG_ERROR("Mesh of %zu vertices refused: 16-bit indices address at most %zu", mesh.positions.size(),
                  MeshData::kMaxVertices);
        return false;
    }
    std::vector<unsigned char> packed;
    // The mask and the bytes come from one pack call and must be stored together, as the mask is
    // what tells a reader the layout of the vertices.
    const std::uint32_t mask = mesh.pack(withTangents, packed);
    math::AABB3<float> box;
    for (const auto& p : mesh.positions)
        box.include(p);
    setVector(data.mutable_aabb()->mutable_minimum(), box.minimum);
    setVector(data.mutable_aabb()->mutable_maximum(), box.maximum);
    data.set_layout_attributes_mask(static_cast<std::int32_t>(mask));
    data.set_vertex_buffer(reinterpret_cast<const char*>(packed.data()), packed.size());
    // The length is in bytes: two triangles have six 16-bit indices and take 12 bytes, in the byte
    // order of the machine that writes them.
    data.set_indice_buffer(reinterpret_cast<const char*>(mesh.indices.data()), mesh.indices.size() * 2u);
    data.set_gl_vertex_mode(kTriangles);
    data.set_auto_uniform_flags(0);
    data.set_vertex_buffer_shared(false);
    return true;
}

void fillMaterial(const MaterialSpec& spec, proto::engine3D::Material& message)
{
    message.set_name(spec.name);
    proto::engine3D::Pass* pass = message.add_passes();
    // Writes eight slots and names just the first. An empty name makes Pass::loadFromProto clear
    // that slot.
    for (int i = 0; i < 8; ++i)
        pass->add_texture_slots()->set_texture_name(i == 0 ? spec.texture : std::string());
    proto::math::Vector4f* d = pass->mutable_diffuse_color();
    d->set_x(spec.diffuse[0]);
    d->set_y(spec.diffuse[1]);
    d->set_z(spec.diffuse[2]);
    d->set_w(spec.diffuse[3]);
    setVector(pass->mutable_specular_color(), {spec.specular[0], spec.specular[1], spec.specular[2]});
    pass->set_shininess(spec.shininess);
    pass->set_filter(0);
    layTextureAtItsSize(*pass);
    pass->set_shader_program_auto_selection_mask(30);
}

// Sine 0 and cosine 1 mean no rotation; together with unit scale and no offset,
// Pass::textureMatrixOf turns this into the identity matrix.
void layTextureAtItsSize(proto::engine3D::Pass& pass)
{
    proto::math::Transform2f* t = pass.mutable_texture_coordinate_transform();
    t->mutable_position()->set_x(0);
    t->mutable_position()->set_y(0);
    t->mutable_orientation()->set_s(0);
    t->mutable_orientation()->set_c(1);
    t->mutable_scale()->set_x(1);
    t->mutable_scale()->set_y(1);
}

// Trusts the boxes stored with the sub-meshes and does not look at vertices. Including both
// opposite corners of a box is enough to cover it.
math::AABB3<float> modelBounds(const proto::engine3D::Model& model)
{
    math::AABB3<float> box;
    for (const auto& mesh : model.meshes())
        for (const auto& sub : mesh.sub_meshes()) {
            const auto& b = sub.vertexdata().aabb();
            box.include(math::Vector3<float>(b.minimum().x(), b.minimum().y(), b.minimum().z()));
            box.include(math::Vector3<float>(b.maximum().x(), b.maximum().y(), b.maximum().z()));
        }
    return box;
}

// An empty result stands for a message that could not be serialised; writeModel tests for it
// before touching the disk.
std::vector<unsigned char> packModel(const proto::engine3D::Model& model)
{
    std::string bytes;
    if (!model.SerializeToString(&bytes))
        return {};
    return PackedFile::make(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool writeModel(const std::string& path, const proto::engine3D::Model& model)
{
    const std::vector<unsigned char> file = packModel(model);
    if (file.empty() || !PackedFile::write(path, file)) {
        LOG_ERROR("Can't write model \"%s\"", path.c_str());
        return false;
    }
    return true;
}

bool writeLibrary(const std::string& path, const proto::engine3D::MaterialsLibrary& library)
{
    return writeMessage(path, library, "materials library");
}

bool writeMaterial(const std::string& path, const proto::engine3D::Material& material)
{
    return writeMessage(path, material, "material");
}

} // namespace ModelFile
} // namespace engine3D
