// The furniture libraries converted at build time (tools/furniture): read again here from the
// libraries themselves, every model the catalogue lists must load and have the size, elevation,
// category, names and creator its library gives, and the licences page must credit them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "Convert.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/engine3D.pb.h"
#include "Library.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/ProtoFile.h"
#include "support/TestSupport.h"

#if defined(DMV_CATALOGUE_DIR) && defined(DMV_FURNITURE_DIR)

using core::DatabaseManager;

namespace {

struct Box {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
};

// The box of the model's vertices, the cut volume left out, read from the vertex buffers.
bool modelBox(const std::string& path, Box& box, std::string& why)
{
    std::vector<unsigned char> bytes;
    proto::engine3D::Model model;
    if (!engine3D::TextureFile::readPackedFile(path, bytes) || !utilities::parseMessage(bytes.data(), bytes.size(), &model, path)) {
        why = "does not load";
        return false;
    }
    for (const auto& mesh : model.meshes()) {
        if (mesh.name() == "b_o")
            continue;
        for (const auto& sub : mesh.sub_meshes()) {
            const auto& data = sub.vertexdata();
            const engine3D::VertexFormat* format =
                engine3D::VertexFormat::get(static_cast<std::uint32_t>(data.layout_attributes_mask()));
            if (!format || format->stride() == 0 || data.vertex_buffer().size() % format->stride() != 0) {
                why = "a vertex buffer that is not whole vertices";
                return false;
            }
            for (std::size_t at = 0; at < data.vertex_buffer().size(); at += format->stride()) {
                float p[3];
                std::memcpy(p, data.vertex_buffer().data() + at, sizeof p);
                for (int k = 0; k < 3; ++k) {
                    box.lo[k] = std::min(box.lo[k], double(p[k]));
                    box.hi[k] = std::max(box.hi[k], double(p[k]));
                }
            }
        }
    }
    return true;
}

bool near(double value, double wanted) { return std::fabs(value - wanted) <= 0.01 * std::fabs(wanted) + 1e-4; }

} // namespace

TEST(FurnitureCatalogue, EveryModelLoadsWithItsLibrarysSizeNamesAndCreator)
{
    const QStringList files = QDir(DMV_FURNITURE_DIR).entryList({"*.sh3f"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no furniture libraries in " << DMV_FURNITURE_DIR;
    std::vector<furniture::Library> libraries(static_cast<std::size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        std::string error;
        ASSERT_TRUE(furniture::readLibrary(std::string(DMV_FURNITURE_DIR) + "/" + files[i].toStdString(),
                                           libraries[static_cast<std::size_t>(i)], error))
            << error;
    }
    std::map<std::string, int> leftOut;
    const std::vector<furniture::Planned> planned = furniture::plan(libraries, leftOut);

    const std::string root = DMV_CATALOGUE_DIR;
    platform::ResourcesManager resources(root, root);
    DatabaseManager catalogue;
    catalogue.load(resources.getResourcePath("Database"), "fr");
    std::size_t converted = 0;
    std::set<std::string> categories, creditsWanted;
    for (const furniture::Planned& p : planned) {
        const std::string& id = p.target.id;
        const DatabaseManager::ObjectInformation* record = catalogue.findObject(id);
        // A damaged model is left out of the catalogue (the build said why).
        if (!record)
            continue;
        ++converted;
        categories.insert(record->category);
        EXPECT_EQ(record->category, p.target.category) << id;
        EXPECT_EQ(record->constraintType, p.target.constraint) << id;
        EXPECT_EQ(record->names[0], p.piece->name.empty() ? p.piece->sourceId : p.piece->name) << id;
        EXPECT_EQ(record->getTitle(), p.piece->nameFr.empty() ? record->names[0] : p.piece->nameFr) << id;
        EXPECT_EQ(record->getCreator(), p.piece->creator) << id;
        EXPECT_EQ(record->getLibrary(), p.library->name) << id;
        if (p.library->attribution())
            creditsWanted.insert(p.piece->creator);

        Box box;
        std::string why;
        ASSERT_TRUE(modelBox(resources.getResourcePath(DatabaseManager::getObjectModelPath(id)), box, why)) << id << " " << why;
        // Our axes: the library's depth along x, its width along y, its height up z.
        const double size[3] = {p.piece->depth / 100, p.piece->width / 100, p.piece->height / 100};
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(near(box.hi[k] - box.lo[k], size[k]))
                << id << " axis " << k << ": " << box.hi[k] - box.lo[k] << " for " << size[k];
        EXPECT_TRUE(near(box.lo[1], -size[1] / 2)) << id << " is not centred across";
        const double floor = p.target.constraint == 3 ? -size[2] : p.piece->elevation / 100;
        EXPECT_TRUE(near(box.lo[2], floor)) << id << " stands from " << box.lo[2] << ", not " << floor;

        // Its textures are ours: WebP pictures no larger than the converter's side.
        proto::engine3D::MaterialsLibrary materials;
        ASSERT_TRUE(utilities::readMessageFile(root + "/Database/Models/" + id + ".matl", &materials)) << id;
        for (const auto& material : materials.materials())
            for (const auto& slot : material.passes(0).texture_slots())
                if (!slot.texture_name().empty()) {
                    const QImage texture(QString::fromStdString(root + "/" + slot.texture_name()));
                    EXPECT_FALSE(texture.isNull()) << id << " " << slot.texture_name();
                    EXPECT_LE(std::max(texture.width(), texture.height()), furniture::kTextureSide) << id;
                }
    }
    EXPECT_GE(converted, 600u);
    EXPECT_GE(categories.size(), 10u);
    // Damaged models are few: a fault of the converter would show as many.
    EXPECT_GE(converted, planned.size() * 95 / 100);

    QFile licences(QString::fromStdString(root + "/Localization/licenses.txt"));
    ASSERT_TRUE(licences.open(QIODevice::ReadOnly));
    const std::string text = licences.readAll().toStdString();
    for (const furniture::Library& library : libraries)
        EXPECT_NE(text.find(library.name), std::string::npos) << library.name;
    for (const std::string& creator : creditsWanted)
        EXPECT_NE(text.find(creator), std::string::npos) << creator;
}

#endif
