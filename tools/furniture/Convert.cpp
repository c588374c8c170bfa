#include "Convert.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "../common/Raster.h"
#include "../common/SwingPicture.h"
#include "ObjModel.h"

namespace furniture {

namespace {

using V3 = math::Vector3<float>;
using V2 = math::Vector2<float>;

constexpr float kCutHalfDepth = 0.3f; // through any wall up to 60 cm
constexpr double kCeilingElevation = 150.0;

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string withoutBlanks(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// A file name our file systems take: letters, digits, "-" and "_"; the rest becomes "_".
std::string cleanStem(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out.empty() ? std::string("texture") : out;
}

std::string fileName(const std::string& path)
{
    const auto at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool writeWebp(const QImage& image, const QString& path, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(quality);
    return writer.write(image) && writeFile(path, bytes);
}

// The power of two nearest to `side` (on a log scale), at most kTextureSide.
int powerOfTwoSide(int side)
{
    int p = 1;
    while (p < kTextureSide && p * 2 <= side)
        p *= 2;
    return p < kTextureSide && side * side > 2 * p * p ? 2 * p : p;
}

// A texture scaled to power-of-two sides of at most kTextureSide (each mip level halves it
// evenly), in ARGB for the pictures' sampling; an alpha channel that is opaque everywhere is
// dropped, since the engine blends what has one.
QImage fitted(const QImage& image)
{
    QImage out = image;
    const QSize side(powerOfTwoSide(out.width()), powerOfTwoSide(out.height()));
    if (out.size() != side)
        out = out.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bool seeThrough = false;
    if (out.hasAlphaChannel()) {
        out = out.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height() && !seeThrough; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
            for (int x = 0; x < out.width() && !seeThrough; ++x)
                seeThrough = qAlpha(line[x]) < 255;
        }
    }
    return out.convertToFormat(seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// ---- Geometry --------------------------------------------------------------------------------

struct Frame {
    double rotation[9];
    double lo[3], scale[3];
    double shift[3];
};

V3 rotate(const double m[9], const V3& p)
{
    return V3(static_cast<float>(m[0] * p.x + m[1] * p.y + m[2] * p.z),
              static_cast<float>(m[3] * p.x + m[4] * p.y + m[5] * p.z),
              static_cast<float>(m[6] * p.x + m[7] * p.y + m[8] * p.z));
}

// Library axes (x width, y up, z front) to ours (x front, y width, z up).
V3 ours(const V3& p) { return V3(p.z, p.x, p.y); }

V3 place(const Frame& f, const V3& p)
{
    const V3 r = rotate(f.rotation, p);
    const V3 sized(static_cast<float>((r.x - f.lo[0]) * f.scale[0]), static_cast<float>((r.y - f.lo[1]) * f.scale[1]),
                   static_cast<float>((r.z - f.lo[2]) * f.scale[2]));
    const V3 o = ours(sized);
    return V3(static_cast<float>(o.x + f.shift[0]), static_cast<float>(o.y + f.shift[1]),
              static_cast<float>(o.z + f.shift[2]));
}

V3 turnNormal(const Frame& f, const V3& n)
{
    // Scaling stretches the surface, so normals take the inverse scale.
    const V3 r = rotate(f.rotation, n);
    auto inverse = [](double s) { return s > 0 ? 1.0 / s : 0.0; };
    V3 o = ours(V3(static_cast<float>(r.x * inverse(f.scale[0])), static_cast<float>(r.y * inverse(f.scale[1])),
                   static_cast<float>(r.z * inverse(f.scale[2]))));
    const float l = o.length();
    return l > 0 ? o * (1.0f / l) : o;
}

// A part name the object entities draw: "b_" and "i_" names are cut volumes and hidden parts to
// them, and ":" separates a prefix.
std::string partName(const std::string& material)
{
    std::string name = material;
    std::replace(name.begin(), name.end(), ':', '_');
    if (name.empty() || name == "b" || name == "i" || name.compare(0, 2, "b_") == 0 || name.compare(0, 2, "i_") == 0)
        name = "m_" + name;
    return name;
}

// Positions on a grid of 1/8192 m (0.12 mm) and texture coordinates on one of 1/4096: what the
// eye cannot tell apart, with the low bits of the floats cleared so that the packed model file
// shrinks, and corners that differ by less weld.
void quantize(engine3D::MeshData& mesh)
{
    auto snap = [](float v, float steps) { return std::round(v * steps) / steps; };
    for (V3& p : mesh.positions)
        p = V3(snap(p.x, 8192), snap(p.y, 8192), snap(p.z, 8192));
    for (V2& t : mesh.uvs)
        t = V2(snap(t.x, 4096), snap(t.y, 4096));
    // Normals as the file packs them (a signed byte of 128ths), so that equal ones weld.
    auto packed = [](float c) { return std::max(-128.0f, std::min(127.0f, std::trunc(128.0f * c))) / 128.0f; };
    for (V3& n : mesh.normals)
        n = V3(packed(n.x), packed(n.y), packed(n.z));
}

// Normals for a model that gives none: at each corner, the area-weighted mean of the faces
// meeting there that turn by less than the crease angle from the corner's own face, so that
// curved surfaces shade smoothly and edges stay sharp (and the shared corners weld).
void smoothNormals(engine3D::MeshData& mesh)
{
    constexpr float kCreaseCosine = 0.7f; // about 45 degrees
    const std::size_t faces = mesh.indices.size() / 3;
    std::vector<V3> weighted(faces), unitNormal(faces);
    std::map<std::tuple<float, float, float>, std::vector<std::size_t>> corners;
    for (std::size_t f = 0; f < faces; ++f) {
        const V3& a = mesh.positions[mesh.indices[3 * f]];
        weighted[f] = (mesh.positions[mesh.indices[3 * f + 1]] - a).cross(mesh.positions[mesh.indices[3 * f + 2]] - a);
        const float l = weighted[f].length();
        unitNormal[f] = l > 0 ? weighted[f] * (1.0f / l) : V3();
        for (int k = 0; k < 3; ++k) {
            const V3& p = mesh.positions[mesh.indices[3 * f + static_cast<std::size_t>(k)]];
            corners[{p.x, p.y, p.z}].push_back(3 * f + static_cast<std::size_t>(k));
        }
    }
    mesh.normals.assign(mesh.positions.size(), V3());
    for (const auto& [position, shared] : corners)
        for (std::size_t corner : shared) {
            const std::size_t face = corner / 3;
            V3 sum;
            for (std::size_t other : shared) {
                const std::size_t f = other / 3;
                if (f == face || unitNormal[f].dot(unitNormal[face]) >= kCreaseCosine)
                    sum = sum + weighted[f];
            }
            const float l = sum.length();
            mesh.normals[mesh.indices[corner]] = l > 0 ? sum * (1.0f / l) : unitNormal[face];
        }
}

// Appends `part` to the sub-meshes of one material, starting a further one past the limit.
void gather(std::vector<modeltool::SubMeshSource>& subs, engine3D::MeshData part, const std::string& material)
{
    modeltool::SubMeshSource* into = nullptr;
    for (auto& s : subs)
        if (s.material == material && s.mesh.vertexCount() + part.vertexCount() <= engine3D::MeshData::kMaxVertices)
            into = &s;
    if (!into) {
        // Parts are named after their material; one past the vertex limit takes a number.
        int same = 0;
        for (const auto& s : subs)
            same += s.material == material;
        subs.push_back({same ? partName(material) + "_" + std::to_string(same + 1) : partName(material), material, {}});
        into = &subs.back();
    }
    engine3D::MeshData& mesh = into->mesh;
    if (!mesh.positions.empty() && mesh.uvs.empty() != part.uvs.empty()) {
        // One side lacks texture coordinates: both get them, zero where there were none.
        mesh.uvs.resize(mesh.positions.size());
        part.uvs.resize(part.positions.size());
    }
    const std::size_t base = mesh.positions.size();
    mesh.positions.insert(mesh.positions.end(), part.positions.begin(), part.positions.end());
    mesh.normals.insert(mesh.normals.end(), part.normals.begin(), part.normals.end());
    mesh.uvs.insert(mesh.uvs.end(), part.uvs.begin(), part.uvs.end());
    for (std::uint16_t i : part.indices)
        mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
}

modeltool::SubMeshSource cutVolume(double width, double z0, double height)
{
    engine3D::ModelFile::MaterialSpec cut;
    modeltool::ModelSource box = modeltool::box("b_o", 1, 1, 1, cut);
    modeltool::SubMeshSource sub = box.meshes[0].subMeshes[0];
    // The box stands on y = 0 centred on x and z in its own axes: ours are (z, x, y).
    for (V3& p : sub.mesh.positions)
        p = V3(p.z * 2 * kCutHalfDepth, p.x * static_cast<float>(width), static_cast<float>(z0 + p.y * height));
    for (V3& n : sub.mesh.normals)
        n = ours(n);
    sub.name = "b_o";
    sub.material = "cut";
    return sub;
}

// ---- Pictures --------------------------------------------------------------------------------

struct Surface {
    QColor colour;
    float alpha = 1;
    const QImage* texture = nullptr;
};

struct Scene {
    const modeltool::ModelSource* model;
    std::map<std::string, Surface> surfaces;
};

// As the engine lays pictures: v = 0 at the bottom row, as OBJ texture coordinates have it.
QColor sample(const QImage& texture, double u, double v)
{
    const double fu = u - std::floor(u), fv = 1.0 - (v - std::floor(v));
    const int x = std::min(texture.width() - 1, static_cast<int>(fu * texture.width()));
    const int y = std::min(texture.height() - 1, static_cast<int>(fv * texture.height()));
    return QColor::fromRgba(reinterpret_cast<const QRgb*>(texture.constScanLine(y))[x]);
}

double dot(const V3& a, const V3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// The model seen along `forward`, `up` spanning the picture; fitted with a margin and equal
// scales (an icon) or filling the picture (a plan view).
QImage picture(const Scene& scene, V3 forward, V3 up, int width, int height, bool icon)
{
    forward = forward * (1.0f / forward.length());
    V3 right = forward.cross(up);
    right = right * (1.0f / right.length());
    up = right.cross(forward);
    toolraster::View view;
    for (const auto& mesh : scene.model->meshes)
        for (const auto& sub : mesh.subMeshes)
            if (sub.name != "b_o")
                for (const V3& p : sub.mesh.positions)
                    view.include(dot(p, right), dot(p, up));
    view.fit(width, height, icon ? 0.06 : 0.0, icon);
    V3 light(-0.45f, 0.35f, 0.8f);
    light = light * (1.0f / light.length());
    toolraster::Raster raster(width, height);
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& mesh : scene.model->meshes)
            for (const auto& sub : mesh.subMeshes) {
                auto found = scene.surfaces.find(sub.material);
                if (sub.name == "b_o" || found == scene.surfaces.end())
                    continue;
                const Surface& surface = found->second;
                // Opaque first; see-through parts over them.
                if ((surface.alpha < 0.99f) != (pass == 1))
                    continue;
                const engine3D::MeshData& m = sub.mesh;
                const bool textured = surface.texture && m.uvs.size() == m.positions.size();
                for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                    toolraster::Point screen[3];
                    V2 uv[3];
                    for (int k = 0; k < 3; ++k) {
                        const std::size_t at = m.indices[i + static_cast<std::size_t>(k)];
                        const V3& p = m.positions[at];
                        screen[k] = view.project(dot(p, right), dot(p, up), dot(p, forward));
                        if (textured)
                            uv[k] = m.uvs[at];
                    }
                    const V3 n = (m.positions[m.indices[i + 1]] - m.positions[m.indices[i]])
                                     .cross(m.positions[m.indices[i + 2]] - m.positions[m.indices[i]]);
                    const double l = n.length();
                    const double k = 0.5 + 0.5 * (l > 0 ? std::fabs(dot(n, light)) / l : 0.0);
                    const int alpha = static_cast<int>(std::lround(255 * std::max(0.15f, std::min(1.0f, surface.alpha))));
                    raster.triangle(screen[0], screen[1], screen[2], [&](double w0, double w1, double w2) {
                        QColor c = surface.colour;
                        if (textured) {
                            const QColor t = sample(*surface.texture, w0 * uv[0].x + w1 * uv[1].x + w2 * uv[2].x,
                                                    w0 * uv[0].y + w1 * uv[1].y + w2 * uv[2].y);
                            c = QColor(c.red() * t.red() / 255, c.green() * t.green() / 255, c.blue() * t.blue() / 255,
                                       t.alpha());
                            if (t.alpha() < 128)
                                return QColor(0, 0, 0, 0);
                        }
                        auto lit = [&](int v) { return std::min(255, static_cast<int>(v * k + 0.5)); };
                        return QColor(lit(c.red()), lit(c.green()), lit(c.blue()), alpha);
                    });
                }
            }
    return raster.image(width, height);
}

} // namespace

bool placeOf(const Piece& piece, Target& target, std::string& why)
{
    static const std::map<std::string, std::string> categories = {
        {"Bathroom", "SalleDeBain"}, {"Bedroom", "Chambre"},      {"Kitchen", "Cuisine"},
        {"Living room", "Salon"},    {"Lights", "Luminaires"},    {"Exterior", "Exterieur"},
        {"Staircases", "Escaliers"}, {"Office", "Bureau"},        {"Miscellaneous", "Divers"},
        {"Characters", "Personnages"}, {"Vehicles", "Vehicules"}};
    target.constraint = 0;
    if (piece.doorOrWindow || piece.category == "Doors and windows") {
        if (!piece.doorOrWindow) {
            why = "a door or window part that cuts no wall";
            return false;
        }
        if (!piece.cutOutShape.empty() && withoutBlanks(piece.cutOutShape) != "M0,0v1h1v-1z") {
            why = "an opening that is not a rectangle";
            return false;
        }
        target.constraint = 2;
        target.category = lower(piece.name).find("window") != std::string::npos ? "Fenetres" : "Portes";
        return true;
    }
    auto found = categories.find(piece.category);
    target.category = found == categories.end() ? std::string("Divers") : found->second;
    if (target.category == "Luminaires" && piece.elevation >= kCeilingElevation)
        target.constraint = 3;
    return true;
}

std::vector<Planned> plan(const std::vector<Library>& libraries, std::map<std::string, int>& leftOut)
{
    auto clean = [](const std::string& text) { return lower(cleanStem(text)); };
    std::vector<Planned> out;
    std::set<std::string> ids;
    for (const Library& library : libraries)
        for (const Piece& piece : library.pieces) {
            Planned planned{&library, &piece, {}};
            std::string why;
            if (!placeOf(piece, planned.target, why)) {
                ++leftOut[why];
                continue;
            }
            const auto hash = piece.sourceId.rfind('#');
            const std::string stem =
                clean(library.stem) + "_" + clean(hash == std::string::npos ? piece.sourceId : piece.sourceId.substr(hash + 1));
            std::string id = stem;
            for (int n = 2; ids.count(id); ++n)
                id = stem + "_" + std::to_string(n);
            ids.insert(id);
            planned.target.id = id;
            out.push_back(planned);
        }
    return out;
}

bool convertPiece(const Piece& piece, const Target& target, const std::map<std::string, std::string>& files,
                  const std::string& out, std::vector<std::string>& written, std::string& error)
{
    auto objText = files.find(piece.model);
    if (objText == files.end()) {
        error = "no model " + piece.model;
        return false;
    }
    if (!(piece.width > 0 && piece.depth > 0 && piece.height > 0)) {
        error = "a 0-size object";
        return false;
    }
    const std::string folder = folderOf(piece.model);
    auto entryOf = [&](const std::string& name) -> const std::string* {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        while (relative.compare(0, 2, "./") == 0)
            relative.erase(0, 2);
        auto found = files.find(folder.empty() ? relative : folder + "/" + relative);
        if (found != files.end())
            return &found->second;
        // Texture paths often name a folder of the modeller's machine: the file name decides.
        const std::string wanted = lower(fileName(relative));
        for (const auto& [entry, bytes] : files)
            if (lower(fileName(entry)) == wanted)
                return &bytes;
        return nullptr;
    };
    modeltool::ModelSource source;
    const bool parsed = modeltool::parseObj(
        objText->second,
        [&](const std::string& name, std::string& text) {
            const std::string* bytes = entryOf(name);
            if (bytes)
                text = *bytes;
            return bytes != nullptr;
        },
        source, error, modeltool::ParseOptions{true, nullptr});
    if (!parsed)
        return false;

    // The library's box, rotated as the library turns the model.
    Frame frame{};
    std::copy(piece.rotation, piece.rotation + 9, frame.rotation);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    std::size_t triangles = 0;
    for (const auto& mesh : source.meshes)
        for (const auto& sub : mesh.subMeshes) {
            triangles += sub.mesh.indices.size() / 3;
            for (const V3& p : sub.mesh.positions) {
                const V3 r = rotate(frame.rotation, p);
                const double c[3] = {r.x, r.y, r.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], c[k]);
                    hi[k] = std::max(hi[k], c[k]);
                }
            }
        }
    if (triangles == 0) {
        error = "no faces";
        return false;
    }
    const double size[3] = {piece.width / 100, piece.height / 100, piece.depth / 100};
    for (int k = 0; k < 3; ++k) {
        const double extent = hi[k] - lo[k];
        if (!(extent > 1e-9) || !std::isfinite(extent)) {
            error = "a 0-size object";
            return false;
        }
        frame.lo[k] = lo[k];
        frame.scale[k] = size[k] / extent;
    }
    // Ours: front (library depth) along x, width along y, centred; z from the elevation, or
    // down from the ceiling.
    const double depth = size[2], width = size[0], height = size[1], elevation = piece.elevation / 100;
    frame.shift[0] = -depth / 2;
    if (target.constraint == 2 && piece.wallThickness > 0) {
        // The part that lies in the wall sits on the wall's axis.
        const double distance = std::max(0.0, piece.wallDistance) / 100, thickness = piece.wallThickness / 100;
        frame.shift[0] = -(distance + thickness / 2);
    }
    frame.shift[1] = -width / 2;
    frame.shift[2] = target.constraint == 3 ? -height : elevation;

    std::set<std::string> used;
    std::vector<modeltool::SubMeshSource> subs;
    for (auto& mesh : source.meshes)
        for (auto& sub : mesh.subMeshes) {
            engine3D::MeshData& m = sub.mesh;
            const bool hadNormals = m.normals.size() == m.positions.size();
            for (V3& p : m.positions)
                p = place(frame, p);
            if (hadNormals)
                for (V3& n : m.normals)
                    n = turnNormal(frame, n);
            else
                smoothNormals(m);
            quantize(m);
            modeltool::weld(m);
            used.insert(sub.material);
            gather(subs, std::move(m), sub.material);
        }

    // Materials: the MTL's, textures converted; a name no MTL defines stays a plain grey.
    const QString root = QString::fromStdString(out) + "/";
    const std::string textureFolder = "Textures/Furniture/" + target.id + "/";
    modeltool::ModelSource model;
    std::map<std::string, QImage> textures;
    std::map<const std::string*, std::string> textureOf;
    Scene scene{&model, {}};
    std::set<std::string> defined;
    for (engine3D::ModelFile::MaterialSpec spec : source.materials) {
        if (!used.count(spec.name) || defined.count(spec.name))
            continue;
        defined.insert(spec.name);
        Surface surface;
        if (!spec.texture.empty()) {
            const std::string* bytes = entryOf(spec.texture);
            if (!bytes) {
                error = "missing texture " + spec.texture;
                return false;
            }
            // One picture a source file; two files whose cleaned names meet take a number.
            std::string& relative = textureOf[bytes];
            if (relative.empty()) {
                const QImage image =
                    QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
                if (image.isNull()) {
                    error = "texture " + spec.texture + " does not decode";
                    return false;
                }
                const std::string stem =
                    cleanStem(QFileInfo(QString::fromStdString(fileName(spec.texture))).completeBaseName().toStdString());
                relative = textureFolder + stem + ".webp";
                for (int n = 2; textures.count(relative); ++n)
                    relative = textureFolder + stem + "_" + std::to_string(n) + ".webp";
                textures[relative] = fitted(image);
                if (!writeWebp(textures[relative], root + QString::fromStdString(relative), 85)) {
                    error = "cannot write " + relative;
                    return false;
                }
                written.push_back(relative);
            }
            surface.texture = &textures[relative];
            spec.texture = relative;
            // The picture carries the colour.
            spec.diffuse[0] = spec.diffuse[1] = spec.diffuse[2] = 1.0f;
        }
        surface.colour = QColor::fromRgbF(std::min(1.0f, std::max(0.0f, spec.diffuse[0])),
                                          std::min(1.0f, std::max(0.0f, spec.diffuse[1])),
                                          std::min(1.0f, std::max(0.0f, spec.diffuse[2])));
        surface.alpha = spec.diffuse[3];
        scene.surfaces[spec.name] = surface;
        model.materials.push_back(spec);
    }
    for (const std::string& name : used)
        if (!defined.count(name)) {
            engine3D::ModelFile::MaterialSpec spec;
            spec.name = name;
            scene.surfaces[name] = Surface{QColor::fromRgbF(0.8, 0.8, 0.8), 1, nullptr};
            model.materials.push_back(spec);
        }
    // One mesh a part, as the catalogue's own models are made.
    for (modeltool::SubMeshSource& sub : subs)
        model.meshes.push_back({sub.name, {std::move(sub)}});
    if (target.constraint == 2) {
        engine3D::ModelFile::MaterialSpec cut;
        cut.name = "cut";
        cut.diffuse[0] = 1, cut.diffuse[1] = 0, cut.diffuse[2] = 1;
        model.materials.push_back(cut);
        model.meshes.push_back({"b_o", {cutVolume(width, elevation, height)}});
    }

    modeltool::WriteOptions options;
    options.texturePrefix.clear();
    if (!modeltool::writeModel(model, out + "/Database/Models", target.id, options, error))
        return false;
    written.push_back("Database/Models/" + target.id + ".mod");
    written.push_back("Database/Models/" + target.id + ".matl");

    const std::string icon = "Database/Icon@2x/" + target.id + "_preview@2x.webp";
    if (!writeWebp(picture(scene, V3(-1.0f, -0.55f, -0.6f), V3(0, 0, 1), kIconSide, kIconSide, true),
                   root + QString::fromStdString(icon), 90)) {
        error = "cannot write the icon";
        return false;
    }
    written.push_back(icon);
    // Seen from above with the front (+x) at the top and +y to the left, as the plan lays
    // the picture on the object's box.
    const int w = std::max(8, std::min(1024, static_cast<int>(std::lround(width * kPlanPixelsPerMetre))));
    const int h = std::max(8, std::min(1024, static_cast<int>(std::lround(depth * kPlanPixelsPerMetre))));
    const std::string top = "Database/Topview/" + target.id + "_top.webp";
    if (!writeWebp(picture(scene, V3(0, 0, -1), V3(1, 0, 0), w, h, false), root + QString::fromStdString(top), 90)) {
        error = "cannot write the plan picture";
        return false;
    }
    written.push_back(top);
    if (target.constraint == 2 && piece.sashes > 0) {
        const std::string bay = "Database/Baystopview/" + target.id + "_bay.webp";
        if (!writeWebp(toolpictures::swingPicture(piece.sashes, w), root + QString::fromStdString(bay), 90)) {
            error = "cannot write the swing picture";
            return false;
        }
        written.push_back(bay);
    }
    return true;
}

} // namespace furniture
