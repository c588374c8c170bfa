#include "ObjModel.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"

namespace modeltool {

namespace {

using V3 = math::Vector3<float>;
using V2 = math::Vector2<float>;

std::string trimmed(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// 1-based, negative from the end; -1 when absent or out of range.
long resolve(const std::string& token, std::size_t count)
{
    if (token.empty())
        return -1;
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    if (*end != '\0' || v == 0)
        return -2;
    const long i = v > 0 ? v - 1 : static_cast<long>(count) + v;
    return i >= 0 && static_cast<std::size_t>(i) < count ? i : -2;
}

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto at = path.find_last_of('/');
    return at == std::string::npos ? std::string(".") : path.substr(0, at);
}

std::string fileOf(const std::string& path)
{
    const auto at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Calls `handle(number, key, rest of the line)` for each line that is not empty or a comment,
// until it answers false.
template <typename Handle>
bool forEachStatement(const std::string& text, Handle handle)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(trimmed(line));
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        if (!handle(number, key, words))
            return false;
    }
    return true;
}

} // namespace

bool parseMtl(const std::string& mtlText, ModelSource& model, std::string& error)
{
    engine3D::ModelFile::MaterialSpec* current = nullptr;
    return forEachStatement(mtlText, [&](int number, const std::string& key, std::istringstream& words) {
        if (key == "newmtl") {
            std::string name;
            std::getline(words, name);
            model.materials.emplace_back();
            current = &model.materials.back();
            current->name = trimmed(name);
            return true;
        }
        if (!current)
            return true;
        if (key == "Kd" && !(words >> current->diffuse[0] >> current->diffuse[1] >> current->diffuse[2])) {
            error = "MTL line " + std::to_string(number) + ": Kd needs three numbers";
            return false;
        }
        if (key == "Ks" && !(words >> current->specular[0] >> current->specular[1] >> current->specular[2])) {
            error = "MTL line " + std::to_string(number) + ": Ks needs three numbers";
            return false;
        }
        if (key == "Ns") {
            float ns = 0;
            words >> ns;
            // MTL exponents run to 1000; the lighting takes 0..1.
            current->shininess = std::min(1.0f, std::max(0.0f, ns / 1000.0f));
        }
        if (key == "d")
            words >> current->diffuse[3];
        if (key == "map_Kd") {
            std::string file;
            std::getline(words, file);
            current->texture = fileOf(trimmed(file));
        }
        return true;
    });
}

bool parseObj(const std::string& objText, const std::string& folder, ModelSource& model, std::string& error)
{
    return parseObj(
        objText, [&](const std::string& name, std::string& text) { return readText(folder + "/" + name, text); }, model,
        error);
}

bool parseObj(const std::string& objText, const FileReader& readFile, ModelSource& model, std::string& error,
              const ParseOptions& options)
{
    std::vector<V3> positions, normals;
    std::vector<V2> uvs;
    std::string material = "default";
    std::string group;
    auto currentMesh = [&]() -> MeshSource& {
        if (model.meshes.empty())
            model.meshes.push_back({"mesh", {}});
        return model.meshes.back();
    };
    auto currentSub = [&]() -> SubMeshSource& {
        MeshSource& mesh = currentMesh();
        const std::string name = group.empty() ? material : group;
        // A full sub-mesh goes on under its name and a number.
        const std::string& last = mesh.subMeshes.empty() ? name : mesh.subMeshes.back().name;
        if (mesh.subMeshes.empty() || mesh.subMeshes.back().material != material ||
            (last != name && last.rfind(name + "_", 0) != 0))
            mesh.subMeshes.push_back({name, material, {}});
        return mesh.subMeshes.back();
    };
    const bool read = forEachStatement(objText, [&](int number, const std::string& key, std::istringstream& words) {
        const std::string where = "OBJ line " + std::to_string(number);
        if (key == "v" || key == "vn") {
            V3 v;
            if (!(words >> v.x >> v.y >> v.z)) {
                error = where + ": needs three numbers";
                return false;
            }
            (key == "v" ? positions : normals).push_back(v);
        } else if (key == "vt") {
            V2 t;
            if (!(words >> t.x >> t.y)) {
                error = where + ": needs two numbers";
                return false;
            }
            uvs.push_back(t);
        } else if (key == "o") {
            std::string name;
            std::getline(words, name);
            model.meshes.push_back({trimmed(name), {}});
        } else if (key == "g") {
            std::getline(words, group);
            group = trimmed(group);
        } else if (key == "usemtl") {
            std::getline(words, material);
            material = trimmed(material);
        } else if (key == "mtllib") {
            std::string file;
            std::getline(words, file);
            std::string text;
            if (!readFile(trimmed(file), text)) {
                error = where + ": cannot read " + trimmed(file);
                return false;
            }
            if (!parseMtl(text, model, error))
                return false;
        } else if (key == "f") {
            struct Corner {
                long p, t, n;
            };
            std::vector<Corner> corners;
            std::string token;
            while (words >> token) {
                std::string parts[3];
                std::size_t k = 0, start = 0;
                for (; k < 3; ++k) {
                    const auto slash = token.find('/', start);
                    parts[k] = token.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                    if (slash == std::string::npos)
                        break;
                    start = slash + 1;
                }
                const Corner c{resolve(parts[0], positions.size()), resolve(parts[1], uvs.size()),
                               resolve(parts[2], normals.size())};
                if (c.p < 0 || c.t == -2 || c.n == -2) {
                    error = where + ": index out of range";
                    return false;
                }
                corners.push_back(c);
            }
            if (corners.size() < 3 && options.dropLineFaces) {
                if (options.dropped)
                    ++*options.dropped;
                return true;
            }
            if (corners.size() < 3) {
                error = where + ": a face needs three corners";
                return false;
            }
            engine3D::MeshData* target = &currentSub().mesh;
            const std::size_t added = 3 * (corners.size() - 2);
            if (target->vertexCount() + added > 65536 && !target->positions.empty()) {
                MeshSource& owner = currentMesh();
                const SubMeshSource& full = owner.subMeshes.back();
                // The object entities keep one part a name: the rest goes on under a number.
                owner.subMeshes.push_back({full.name + "_" + std::to_string(owner.subMeshes.size() + 1), full.material, {}});
                target = &owner.subMeshes.back().mesh;
            }
            engine3D::MeshData& mesh = *target;
            const bool withUV = corners[0].t >= 0, withNormal = corners[0].n >= 0;
            if (!mesh.positions.empty() && (withUV != !mesh.uvs.empty() || withNormal != !mesh.normals.empty())) {
                error = where + ": faces of one material mix texture coordinates or normals";
                return false;
            }
            std::vector<V3> triangle;
            for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
                for (const Corner& c : {corners[0], corners[i], corners[i + 1]}) {
                    if ((c.t >= 0) != withUV || (c.n >= 0) != withNormal) {
                        error = where + ": corners differ in what they give";
                        return false;
                    }
                    triangle.push_back(positions[static_cast<std::size_t>(c.p)]);
                    if (withUV)
                        mesh.uvs.push_back(uvs[static_cast<std::size_t>(c.t)]);
                    if (withNormal)
                        mesh.normals.push_back(normals[static_cast<std::size_t>(c.n)]);
                }
            }
            if (!mesh.appendTriangles(triangle)) {
                error = where + ": more than 65536 vertices in one material";
                return false;
            }
        }
        return true;
    });
    if (!read)
        return false;
    if (model.meshes.empty()) {
        error = "no faces";
        return false;
    }
    return true;
}

void weld(engine3D::MeshData& mesh)
{
    struct Key {
        float v[8];
        bool operator<(const Key& o) const { return std::lexicographical_compare(v, v + 8, o.v, o.v + 8); }
    };
    const bool withNormals = mesh.normals.size() == mesh.positions.size();
    const bool withUVs = mesh.uvs.size() == mesh.positions.size();
    std::map<Key, std::uint16_t> seen;
    engine3D::MeshData out;
    out.indices.reserve(mesh.indices.size());
    std::vector<std::uint16_t> remap(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const V3& p = mesh.positions[i];
        const V3 n = withNormals ? mesh.normals[i] : V3();
        const V2 t = withUVs ? mesh.uvs[i] : V2();
        const Key key{{p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y}};
        auto found = seen.find(key);
        if (found == seen.end()) {
            found = seen.emplace(key, static_cast<std::uint16_t>(out.positions.size())).first;
            out.positions.push_back(p);
            if (withNormals)
                out.normals.push_back(n);
            if (withUVs)
                out.uvs.push_back(t);
        }
        remap[i] = found->second;
    }
    for (std::uint16_t index : mesh.indices)
        out.indices.push_back(index < remap.size() ? remap[index] : index);
    mesh = std::move(out);
}

bool readObj(const std::string& objPath, ModelSource& model, std::string& error)
{
    std::string text;
    if (!readText(objPath, text)) {
        error = "cannot read " + objPath;
        return false;
    }
    return parseObj(text, folderOf(objPath), model, error);
}

ModelSource box(const std::string& meshName, float width, float height, float depth,
                const engine3D::ModelFile::MaterialSpec& material)
{
    ModelSource model;
    model.materials.push_back(material);
    SubMeshSource sub{meshName, material.name, {}};
    const float x = width / 2, z = depth / 2;
    const V3 c[8] = {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {-x, height, -z}, {x, height, -z}, {x, height, z}, {-x, height, z}};
    // Outward faces, counter-clockwise seen from outside; each quad's corners so that the
    // triangles (a, a+2, a+1), (a+2, a, a+3) face out.
    const int faces[6][4] = {{3, 6, 7, 2}, {1, 4, 5, 0}, {2, 5, 6, 1}, {0, 7, 4, 3}, {4, 6, 5, 7}, {0, 2, 3, 1}};
    const V3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        const V3 quad[4] = {c[faces[f][0]], c[faces[f][1]], c[faces[f][2]], c[faces[f][3]]};
        const V2 st[4] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
        sub.mesh.appendTexturedQuad(quad, st);
        for (int k = 0; k < 4; ++k)
            sub.mesh.normals.push_back(normals[f]);
    }
    model.meshes.push_back({meshName, {sub}});
    return model;
}

bool writeModel(const ModelSource& model, const std::string& folder, const std::string& name,
                const WriteOptions& options, std::string& error)
{
    platform::FileHelper::makePath(folder);
    proto::engine3D::Model message;
    for (const MeshSource& mesh : model.meshes) {
        proto::engine3D::Mesh* m = message.add_meshes();
        m->set_name(mesh.name);
        for (const SubMeshSource& sub : mesh.subMeshes) {
            proto::engine3D::SubMesh* s = m->add_sub_meshes();
            s->set_name(sub.name);
            s->set_default_material(sub.material);
            if (!engine3D::ModelFile::fillVertexData(sub.mesh, options.tangents, *s->mutable_vertexdata())) {
                error = "sub-mesh " + sub.name + " is too large";
                return false;
            }
        }
    }
    // A wall's cut volume is no part of the model's own box, as the catalogue's objects hold it.
    math::AABB3<float> box;
    for (const auto& mesh : message.meshes())
        if (mesh.name() != "b_o")
            for (const auto& sub : mesh.sub_meshes()) {
                const auto& b = sub.vertexdata().aabb();
                box.include(V3(b.minimum().x(), b.minimum().y(), b.minimum().z()));
                box.include(V3(b.maximum().x(), b.maximum().y(), b.maximum().z()));
            }
    auto* aabb = message.mutable_aabb();
    for (auto [out, v] : {std::pair{aabb->mutable_minimum(), box.minimum}, std::pair{aabb->mutable_maximum(), box.maximum}}) {
        out->set_x(v.x);
        out->set_y(v.y);
        out->set_z(v.z);
    }
    proto::engine3D::MaterialsLibrary library;
    library.set_name(name);
    for (engine3D::ModelFile::MaterialSpec spec : model.materials) {
        if (!spec.texture.empty())
            spec.texture = options.texturePrefix + spec.texture;
        proto::engine3D::Material* material = library.add_materials();
        engine3D::ModelFile::fillMaterial(spec, *material);
        if (options.materialFiles && !spec.texture.empty() &&
            !engine3D::ModelFile::writeMaterial(folder + "/" + spec.name + ".mat", *material)) {
            error = "cannot write " + spec.name + ".mat";
            return false;
        }
    }
    if (!engine3D::ModelFile::writeModel(folder + "/" + name + ".mod", message)) {
        error = "cannot write " + name + ".mod";
        return false;
    }
    if (!engine3D::ModelFile::writeLibrary(folder + "/" + name + ".matl", library)) {
        error = "cannot write " + name + ".matl";
        return false;
    }
    return true;
}

} // namespace modeltool
