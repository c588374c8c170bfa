// The catalogue made at build time by tools/catalogue: it must load without an error line,
// every object must come with a model whose meshes hold together, its materials library,
// icon and plan pictures, and every material with a texture, a thumbnail and a material file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Catalogue/JoinedMaterialTable.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/engine3D.pb.h"
#include "Utilities/ProtoFile.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

#ifdef DMV_CATALOGUE_DIR

using core::DatabaseManager;

TEST(BuiltInCatalogue, LoadsCleanlyAndEveryMaterialReads)
{
    const std::string root = DMV_CATALOGUE_DIR;
    platform::ResourcesManager resources(root, root);
    for (const char* language : {"en", "fr"}) {
        dmvtest::LogCapture capture;
        DatabaseManager catalogue;
        catalogue.load(resources.getResourcePath("Database"), language);
        EXPECT_EQ(capture.count(Logger::ERROR), 0) << language;
        EXPECT_GE(catalogue.getMaterials().size(), 60u);
        EXPECT_GE(catalogue.getObjects().size(), 40u);
        const bool fr = std::string(language) == "fr";
        const auto top = catalogue.getSubCategories("");
        // The ten object families and the materials, and with the furniture libraries their
        // offices, people, vehicles and the rest.
        const bool furniture = catalogue.getObjects().size() > 100;
        ASSERT_EQ(top.size(), furniture ? 15u : 11u);
        for (const auto& category : top) {
            EXPECT_FALSE(category.title.empty()) << category.id;
            EXPECT_GT(category.count, 0u) << category.id;
        }
        EXPECT_EQ(catalogue.findCategory("Fenetres")->names[catalogue.getLanguageIndex()], fr ? "Fenêtres" : "Windows");
        EXPECT_EQ(catalogue.findObject("door_single")->getTitle(), fr ? "Porte simple" : "Single door");
        for (const char* family : {"Portes", "Fenetres", "Ouvertures", "Escaliers", "Salon", "Chambre", "Cuisine",
                                   "SalleDeBain", "Luminaires", "Exterieur"})
            EXPECT_FALSE(catalogue.getCategoryObjects(family).empty()) << family;
        // Every material but the finishes a house wears before the user chooses.
        const auto offered = std::count_if(catalogue.getMaterials().begin(), catalogue.getMaterials().end(),
                                           [](const auto& m) { return m.category != "Finitions"; });
        EXPECT_EQ(catalogue.getCategoryMaterials("Materiaux").size(), static_cast<std::size_t>(offered));
        EXPECT_TRUE(catalogue.getMaterialsBySearch("", "").size() == static_cast<std::size_t>(offered));
        for (const auto& sub : catalogue.getSubCategories("Materiaux"))
            EXPECT_FALSE(sub.title.empty()) << sub.id;
    }

    DatabaseManager catalogue;
    catalogue.load(resources.getResourcePath("Database"), "en");
    for (const auto& material : catalogue.getMaterials()) {
        const QImage thumbnail(QString::fromStdString(DatabaseManager::getMaterialThumbnailPath(material.id)));
        EXPECT_FALSE(thumbnail.isNull()) << material.id;
        QFile file(QString::fromStdString(root + "/Materials/" + DatabaseManager::getMaterialFileName(material)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << material.id;
        proto::engine3D::Material message;
        ASSERT_TRUE(message.ParseFromString(file.readAll().toStdString())) << material.id;
        EXPECT_EQ(message.name(), material.id);
        ASSERT_EQ(message.passes_size(), 1) << material.id;
        ASSERT_EQ(message.passes(0).texture_slots_size(), 1) << material.id;
        const QImage texture(QString::fromStdString(root + "/" + message.passes(0).texture_slots(0).texture_name()));
        EXPECT_EQ(texture.width(), 256) << material.id;
        EXPECT_EQ(texture.height(), 256) << material.id;
        // Read without one, the texture transform is all zeros: the whole texture would shrink
        // to a point and the surface show one flat colour.
        ASSERT_TRUE(message.passes(0).has_texture_coordinate_transform()) << material.id;
        const proto::math::Transform2f& laid = message.passes(0).texture_coordinate_transform();
        EXPECT_EQ(laid.scale().x(), 1.0f) << material.id;
        EXPECT_EQ(laid.scale().y(), 1.0f) << material.id;
        EXPECT_EQ(laid.orientation().c(), 1.0f) << material.id;
        EXPECT_EQ(laid.orientation().s(), 0.0f) << material.id;
    }
}

// What the user reads for a material, in the catalogue and in the surfaces report: a name in
// the interface's language, for every material the program ships, never its key.
TEST(BuiltInCatalogue, EveryMaterialShippedIsNamedInBothLanguages)
{
    const std::string root = DMV_CATALOGUE_DIR;
    platform::ResourcesManager resources(root, root);
    const QStringList files = QDir(QString::fromStdString(root + "/Materials")).entryList({"*.mat"}, QDir::Files);
    ASSERT_GE(files.size(), 60);
    std::map<std::string, std::string> english;
    for (const char* language : {"en", "fr"}) {
        DatabaseManager catalogue;
        catalogue.load(resources.getResourcePath("Database"), language);
        for (const QString& file : files) {
            const std::string id = file.chopped(4).toStdString();
            const DatabaseManager::MaterialInformation* material = catalogue.findMaterial(id);
            ASSERT_NE(material, nullptr) << id << " has no row in the catalogue";
            const std::string& title = material->getTitle();
            EXPECT_FALSE(title.empty()) << language << ": " << id;
            EXPECT_NE(title, id) << language;
            EXPECT_EQ(title.find('_'), std::string::npos) << language << ": " << id << " reads " << title;
            if (std::string(language) == "en")
                english[id] = title;
            else
                EXPECT_NE(title, english[id]) << id << " has no French name";
        }
        // Found by the name the user reads, accents and case aside.
        const auto found = catalogue.getMaterialsBySearch(std::string(language) == "fr" ? "CHENE" : "oak", "Materiaux");
        EXPECT_FALSE(found.empty()) << language;
        for (const auto& m : found)
            EXPECT_EQ(m.category, "Parquets") << m.id;
    }
}

namespace {
// What the engine's loader refuses: a layout without attributes, a vertex buffer that is not
// whole vertices, an index past the vertices or an unfinished triangle.
void expectMeshesHoldTogether(const proto::engine3D::Model& model, const std::string& id)
{
    for (const auto& mesh : model.meshes()) {
        ASSERT_EQ(mesh.sub_meshes_size(), 1) << id << " " << mesh.name();
        const auto& data = mesh.sub_meshes(0).vertexdata();
        const engine3D::VertexFormat* format =
            engine3D::VertexFormat::get(static_cast<std::uint32_t>(data.layout_attributes_mask()));
        ASSERT_TRUE(format && format->stride() > 0) << id;
        ASSERT_EQ(data.vertex_buffer().size() % format->stride(), 0u) << id;
        const std::size_t vertices = data.vertex_buffer().size() / format->stride();
        ASSERT_LE(vertices, 65536u) << id;
        ASSERT_EQ(data.indice_buffer().size() % 6, 0u) << id << " " << mesh.name();
        std::vector<std::uint16_t> indices(data.indice_buffer().size() / 2);
        std::memcpy(indices.data(), data.indice_buffer().data(), data.indice_buffer().size());
        ASSERT_FALSE(indices.empty()) << id;
        EXPECT_LT(*std::max_element(indices.begin(), indices.end()), vertices) << id << " " << mesh.name();
    }
}
} // namespace

TEST(BuiltInCatalogue, EveryObjectHasItsModelAndPictures)
{
    const std::string root = DMV_CATALOGUE_DIR;
    platform::ResourcesManager resources(root, root);
    dmvtest::LogCapture capture;
    DatabaseManager catalogue;
    catalogue.load(resources.getResourcePath("Database"), "en");
    const core::JoinedMaterialTable joined =
        core::JoinedMaterialTable::fromFile(resources.getResourcePath("Database/joinedMaterials.csv"));
    // Painting a sofa's fabric reaches every part cut from it.
    EXPECT_EQ(core::findPartMaterial(joined, "sofa_three", {{"fabric", "paint_grey"}}, "back"), "fabric");
    for (const DatabaseManager::ObjectInformation* object : catalogue.getObjects()) {
        const std::string& id = object->id;
        const std::string model = resources.getResourcePath(DatabaseManager::getObjectModelPath(id));
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(engine3D::TextureFile::readPackedFile(model, bytes)) << id;
        proto::engine3D::Model message;
        ASSERT_TRUE(utilities::parseMessage(bytes.data(), bytes.size(), &message, model)) << id;
        ASSERT_GT(message.meshes_size(), 0) << id;
        expectMeshesHoldTogether(message, id);

        proto::engine3D::MaterialsLibrary library;
        ASSERT_TRUE(utilities::readMessageFile(root + "/Database/Models/" + id + ".matl", &library)) << id;
        std::set<std::string> names;
        for (const auto& material : library.materials())
            names.insert(material.name());
        bool cut = false;
        for (const auto& mesh : message.meshes()) {
            EXPECT_TRUE(names.count(mesh.sub_meshes(0).default_material())) << id << " " << mesh.name();
            cut = cut || mesh.name() == "b_o";
        }
        // Whatever is set into a wall cuts it.
        EXPECT_EQ(cut, object->constraintType == 2) << id;
        // Every part but the cut volume lies under one slot of the joined table, or (a model of
        // the furniture libraries, one part a material) needs no slot of its own.
        if (!object->getLibrary().empty())
            EXPECT_TRUE(joined.lookup(id).empty()) << id;
        std::multiset<std::string> covered;
        for (const auto& entry : joined.lookup(id)) {
            EXPECT_TRUE(names.count(entry.slotName)) << id << " " << entry.slotName;
            covered.insert(entry.partNames.begin(), entry.partNames.end());
        }
        for (const auto& mesh : message.meshes())
            if (object->getLibrary().empty())
                EXPECT_EQ(covered.count(mesh.name()), mesh.name() == "b_o" ? 0u : 1u) << id << " " << mesh.name();

        EXPECT_FALSE(catalogue.getObjectLocatedDimensions(id).empty()) << id;
        const QImage icon(QString::fromStdString(DatabaseManager::getObjectIconPath(*object)));
        EXPECT_EQ(icon.size(), QSize(256, 256)) << id;
        EXPECT_FALSE(QImage(QString::fromStdString(root + "/Database/Topview/" + id + "_top.webp")).isNull()) << id;
        // Doors and windows show the swing of their leaves in the plan; a bare opening has none.
        const bool leaves = id.rfind("door", 0) == 0 || id.rfind("window", 0) == 0;
        const bool swing = !QImage(QString::fromStdString(root + "/Database/Baystopview/" + id + "_bay.webp")).isNull();
        if (object->getLibrary().empty())
            EXPECT_EQ(swing, object->constraintType == 2 && leaves) << id;
        else if (swing)
            EXPECT_EQ(object->constraintType, 2) << id;
    }
    EXPECT_EQ(capture.count(Logger::ERROR), 0);
}

#endif
