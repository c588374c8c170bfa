// The furniture libraries converted at build time (tools/furniture): read again here from the
// libraries themselves, every model the catalogue lists must load and have the size, elevation,
// category, names, creator and colours its library gives, and the licences page must credit them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>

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

// Starts inside out, so the first vertex sets both bounds. A model without vertices stays that way
// and has a hugely negative size, which fails the size check although modelBox() returns true.
struct Box {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
};

// The box of the model's vertices, the cut volume left out, read from the vertex buffers.
bool modelBox(const std::string& path, Box& box, std::string& why)
{
    std::vector<unsigned char> bytes;
    proto::engine3D::Model model;
    // Unpacking comes first, as the message is parsed from the unpacked bytes; the short circuit
    // skips parsing when there is nothing to parse.
    if (!engine3D::TextureFile::readPackedFile(path, bytes) || !utilities::parseMessage(bytes.data(), bytes.size(), &model, path)) {
        why = "does not load";
        return false;
    }
    for (const auto& mesh : model.meshes()) {
        // Skipped before its buffers are checked, so this mesh can neither widen the box nor make
        // the function fail.
        if (mesh.name() == "b_o")
            continue;
        for (const auto& sub : mesh.sub_meshes()) {
            const auto& data = sub.vertexdata();
            const engine3D::VertexFormat* format =
                engine3D::VertexFormat::get(static_cast<std::uint32_t>(data.layout_attributes_mask()));
            // The order of the tests matters: a null format may not be dereferenced, and a zero
            // stride would divide by zero here and keep the loop below from advancing.
            if (!format || format->stride() == 0 || data.vertex_buffer().size() % format->stride() != 0) {
                why = "a vertex buffer that is not whole vertices";
                return false;
            }
            for (std::size_t at = 0; at < data.vertex_buffer().size(); at += format->stride()) {
                float p[3];
                // Takes the first three floats of each vertex as its position. Copying avoids
                // reading floats through a byte pointer that may not be aligned for them.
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

// Allows one percent of the wanted value plus a small fixed amount: 0.8 may be off by 0.0081. The
// fixed part matters when the wanted value is 0, as for a piece standing on the floor, where one
// percent leaves no room at all.
bool near(double value, double wanted) { return std::fabs(value - wanted) <= 0.01 * std::fabs(wanted) + 1e-4; }

std::string lower(std::string s)
{
    // tolower() takes a value in the range of unsigned char; a negative char, as in accented UTF-8
    // text, would be undefined behaviour.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The weights add up to 1, so a grey of 0.5 has luminance 0.5. Green counts most and blue least,
// which is why the colour test also compares the channels one by one.
double luminance(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

using Colour = std::array<double, 3>;

double luminance(const Colour& c) { return luminance(c[0], c[1], c[2]); }

// The mean colour of a picture, 0 to 1 a channel, each pixel weighed by its alpha; black when
// it does not decode.
Colour meanColour(const QImage& picture)
{
    Colour sum{0, 0, 0};
    if (picture.isNull())
        return sum;
    // Shrinks to at most 64 pixels a side to keep the averaging cheap; min() leaves a smaller
    // picture at its own size, and smooth scaling blends pixels instead of dropping them.
    const QImage small = picture.convertToFormat(QImage::Format_ARGB32)
                             .scaled(std::min(64, picture.width()), std::min(64, picture.height()), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    double weight = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QRgb c = small.pixel(x, y);
            // The channel is brought to 0 to 1 but the alpha stays 0 to 255, and dividing by the
            // summed alpha cancels it. One opaque red pixel beside a fully transparent one gives
            // 255 / 255 = 1 for red, not 0.5.
            sum[0] += qAlpha(c) * qRed(c) / 255.0;
            sum[1] += qAlpha(c) * qGreen(c) / 255.0;
            sum[2] += qAlpha(c) * qBlue(c) / 255.0;
            weight += qAlpha(c);
        }
    // A fully transparent picture has no weight and gives black instead of a division by zero.
    for (double& v : sum)
        v = weight > 0 ? v / weight : 0.0;
    return sum;
}

// What the MTL texts of a model define: each material's Kd and its map_Kd picture's file name.
struct LibraryMaterial {
    // Stands when a material has no Kd line.
    double kd[3] = {0.8, 0.8, 0.8};
    std::string map;
};

// The first definition of a name wins: for a repeated newmtl, current becomes null and the lines
// that follow are ignored until the next newmtl. Pointing into the map is sound because std::map
// does not move its elements on insertion.
std::map<std::string, LibraryMaterial> readMtl(const std::string& text)
{
    std::map<std::string, LibraryMaterial> out;
    std::istringstream lines(text);
    std::string line;
    LibraryMaterial* current = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string rest;
        // Takes the whole remainder of the line and not just one word, so names containing spaces
        // stay complete.
        std::getline(words >> std::ws, rest);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.pop_back();
        // For map_Kd only the file name is kept, in lower case: "Textures\Wood.JPG" becomes
        // "wood.jpg". Without a separator find_last_of() gives npos, and npos + 1 wraps to 0,
        // which keeps the whole text.
        if (key == "newmtl")
            current = out.count(rest) ? nullptr : &out[rest];
        else if (current && key == "Kd")
            std::istringstream(rest) >> current->kd[0] >> current->kd[1] >> current->kd[2];
        else if (current && key == "map_Kd")
            current->map = lower(rest.substr(rest.find_last_of("/\\") + 1));
    }
    return out;
}

// Every library of the furniture folder, read once, and the pieces our catalogue takes.
class FurnitureCatalogue : public ::testing::Test {
protected:
    // Runs once before the tests of this suite, which share the result and only read it. A library
    // that fails to read is reported and the remaining ones are still tried.
    static void SetUpTestSuite()
    {
        // Sorted by name, so the plan gets the libraries in the same order on each run.
        const QStringList files = QDir(DMV_FURNITURE_DIR).entryList({"*.sh3f"}, QDir::Files, QDir::Name);
        libraries.resize(static_cast<std::size_t>(files.size()));
        for (int i = 0; i < files.size(); ++i) {
            std::string error;
            EXPECT_TRUE(furniture::readLibrary(std::string(DMV_FURNITURE_DIR) + "/" + files[i].toStdString(),
                                               libraries[static_cast<std::size_t>(i)], error))
                << error;
        }
        std::map<std::string, int> leftOut;
        // Each planned entry reaches its library and piece through pointers, so libraries is left
        // unchanged once the plan is made.
        planned = furniture::plan(libraries, leftOut);
    }
    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running, where the minimum counts would
        // fail without libraries.
        if (libraries.empty())
            GTEST_SKIP() << "no furniture libraries in " << DMV_FURNITURE_DIR;
    }
    static std::vector<furniture::Library> libraries;
    static std::vector<furniture::Planned> planned;
};

std::vector<furniture::Library> FurnitureCatalogue::libraries;
std::vector<furniture::Planned> FurnitureCatalogue::planned;

} // namespace

TEST_F(FurnitureCatalogue, EveryModelLoadsWithItsLibrarysSizeNamesAndCreator)
{
    const std::string root = DMV_CATALOGUE_DIR;
    platform::ResourcesManager resources(root, root);
    DatabaseManager catalogue;
    // Loaded in French, so one pass checks both languages: names[0] is the English name and
    // getTitle() the French one, or the English where the library has no French.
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
        // Stops the whole test at a model that cannot be read, since its box would mean nothing;
        // the EXPECT checks around it let the loop go on.
        ASSERT_TRUE(modelBox(resources.getResourcePath(DatabaseManager::getObjectModelPath(id)), box, why)) << id << " " << why;
        // Our axes: the library's depth along x, its width along y, its height up z.
        const double size[3] = {p.piece->depth / 100, p.piece->width / 100, p.piece->height / 100};
        // Library sizes are divided by 100: a width of 80 has to span 0.8 along y.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(near(box.hi[k] - box.lo[k], size[k]))
                << id << " axis " << k << ": " << box.hi[k] - box.lo[k] << " for " << size[k];
        // The span along y is already checked, so a low side at minus half of it, -0.4 for 0.8,
        // means the piece is centred.
        EXPECT_TRUE(near(box.lo[1], -size[1] / 2)) << id << " is not centred across";
        // Constraint 3 puts the top at zero and the piece below it: a height of 30 starts at -0.3.
        // Other kinds start at their elevation, so 90 gives 0.9.
        const double floor = p.target.constraint == 3 ? -size[2] : p.piece->elevation / 100;
        EXPECT_TRUE(near(box.lo[2], floor)) << id << " stands from " << box.lo[2] << ", not " << floor;

        // Its textures are ours: WebP pictures no larger than the converter's side.
        proto::engine3D::MaterialsLibrary materials;
        ASSERT_TRUE(utilities::readMessageFile(root + "/Database/Models/" + id + ".matl", &materials)) << id;
        for (const auto& material : materials.materials())
            for (const auto& slot : material.passes(0).texture_slots())
                if (!slot.texture_name().empty()) {
                    const QImage texture(QString::fromStdString(root + "/" + slot.texture_name()));
                    // Needed beside the size check, because a picture that fails to load has width
                    // and height 0 and would pass that one.
                    EXPECT_FALSE(texture.isNull()) << id << " " << slot.texture_name();
                    EXPECT_LE(std::max(texture.width(), texture.height()), furniture::kTextureSide) << id;
                }
    }
    // The loop skips pieces without a record, so without these minimums an almost empty catalogue
    // would pass. The last one is a share: of 700 planned, 665 have to be there.
    EXPECT_GE(converted, 600u);
    EXPECT_GE(categories.size(), 10u);
    // Damaged models are few: a fault of the converter would show as many.
    EXPECT_GE(converted, planned.size() * 95 / 100);

    QFile licences(QString::fromStdString(root + "/Localization/licenses.txt"));
    ASSERT_TRUE(licences.open(QIODevice::ReadOnly));
    const std::string text = licences.readAll().toStdString();
    // Each library must be named in the text, while creators are looked for only where their
    // library asks for attribution and a piece of theirs was converted.
    for (const furniture::Library& library : libraries)
        EXPECT_NE(text.find(library.name), std::string::npos) << library.name;
    for (const std::string& creator : creditsWanted)
        EXPECT_NE(text.find(creator), std::string::npos) << creator;
}

// The colour a material shows is its diffuse colour times its texture as the engine samples
// it: a library's surface that comes out darker, brighter or of another hue (a texture lost, a
// colour dropped or added) is a fault of the conversion; one the library itself makes dark is not.
TEST_F(FurnitureCatalogue, EveryConvertedMaterialShowsItsLibrarysColour)
{
    const std::string root = DMV_CATALOGUE_DIR;
    // Mean colours by texture name, kept for the whole test so that a texture used by several
    // materials is decoded once.
    std::map<std::string, Colour> ourTextures;
    std::size_t checked = 0;
    // Differences are collected and reported together at the end, so one run shows how many
    // materials are off and not just the first.
    std::vector<std::string> off;
    for (const furniture::Planned& p : planned) {
        proto::engine3D::MaterialsLibrary materials;
        const std::string matl = root + "/Database/Models/" + p.target.id + ".matl";
        // A damaged model is left out of the catalogue (the build said why).
        if (!QFile::exists(QString::fromStdString(matl)))
            continue;
        ASSERT_TRUE(utilities::readMessageFile(matl, &materials)) << p.target.id;
        std::vector<std::string> names;
        for (const furniture::Entry* e : p.library->modelEntries(*p.piece))
            names.push_back(e->name);
        std::map<std::string, std::string> files;
        std::string error;
        ASSERT_TRUE(furniture::readEntries(p.library->path, names, files, error)) << p.target.id << " " << error;
        std::map<std::string, LibraryMaterial> theirs;
        // Points into the strings held by files, so it may not outlive that map. Keys are
        // lower-case file names without folders, the same form readMtl() gives to a map.
        std::map<std::string, const std::string*> pictures;
        for (const auto& [name, bytes] : files) {
            // The length test keeps size() - 4 from wrapping around on short names. Comparing in
            // lower case accepts "Chair.MTL" too, and insert() keeps the first definition when two
            // files name the same material.
            if (lower(name).size() > 4 && lower(name).compare(lower(name).size() - 4, 4, ".mtl") == 0)
                for (const auto& entry : readMtl(bytes))
                    theirs.insert(entry);
            pictures[lower(name.substr(name.find_last_of('/') + 1))] = &bytes;
        }
        for (const auto& material : materials.materials()) {
            // Matched by exact name; a material the MTL texts do not define has nothing to be
            // compared with and is not counted in checked.
            auto found = theirs.find(material.name());
            if (found == theirs.end())
                continue;
            const LibraryMaterial& m = found->second;
            // Kd may exceed 1 in a library; 1.2 is compared as 1.
            Colour wanted{std::min(1.0, m.kd[0]), std::min(1.0, m.kd[1]), std::min(1.0, m.kd[2])};
            // A map whose picture is not among the entries leaves Kd as the wanted colour. count()
            // comes first because operator[] would insert a null pointer, dereferenced on the next
            // line.
            if (!m.map.empty() && pictures.count(m.map)) {
                const std::string& bytes = *pictures[m.map];
                // A picture mapped on the surface gives its colour, whatever Kd says.
                wanted = meanColour(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
            }
            const auto& pass = material.passes(0);
            Colour ours{pass.diffuse_color().x(), pass.diffuse_color().y(), pass.diffuse_color().z()};
            const std::string& texture = pass.texture_slots(0).texture_name();
            if (!texture.empty()) {
                auto known = ourTextures.find(texture);
                if (known == ourTextures.end())
                    known = ourTextures.emplace(texture, meanColour(QImage(QString::fromStdString(root + "/" + texture)))).first;
                // Diffuse times texture, channel by channel: 0.5 over a texture averaging 0.8
                // shows 0.4. A texture that does not decode averages to black, so losing it shows
                // up as too dark.
                for (int k = 0; k < 3; ++k)
                    ours[static_cast<std::size_t>(k)] *= known->second[static_cast<std::size_t>(k)];
            }
            ++checked;
            // The largest gap of the three channels catches a change of hue that luminance misses:
            // pure blue and a grey of 0.07 have about the same luminance, but blue is 0.93 apart.
            double channel = 0;
            for (std::size_t k = 0; k < 3; ++k)
                channel = std::max(channel, std::fabs(ours[k] - wanted[k]));
            // For a wanted luminance of 0.4, less than 0.2 is too dark and more than 0.82 too
            // bright. At 0.08 or below the ratios are not applied, since tiny differences between
            // near blacks would make large ratios.
            const double a = luminance(ours), b = luminance(wanted);
            if ((b > 0.08 && a < 0.5 * b) || (a > 0.08 && a > 2 * b + 0.02) || channel > 0.25)
                off.push_back(p.target.id + " - " + material.name() + ": " + std::to_string(a) + " for " + std::to_string(b) +
                              ", a channel " + std::to_string(channel) + " off");
        }
    }
    // Pieces without a file and unmatched materials are skipped above, so an empty list of
    // differences means little unless enough were compared.
    EXPECT_GT(checked, 2000u);
    std::string list;
    // Lists at most 30 to keep the message readable; the total in it still counts them all.
    for (std::size_t i = 0; i < off.size() && i < 30; ++i)
        list += "\n  " + off[i];
    EXPECT_TRUE(off.empty()) << off.size() << " materials of " << checked << " differ from their library's:" << list;
}

#endif
