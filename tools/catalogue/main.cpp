// dmv-catalogue: writes the catalogue's own objects and materials into a resources folder at
// build time: the three tables under "Database", the objects' models and pictures (Objects.cpp),
// a texture per material under "Textures/Materials", its thumbnail under
// "Database/TexturesThumbnails" and its material file under "Materials".
// Every picture is drawn here; nothing is copied in.
//
// With --furniture, the rows dmv-furniture made ("objects.csv" of its cache) join the objects,
// listed before our own furniture, and its credits follow the programs' licences (--licences)
// in "Localization/licenses.txt".
//
//   dmv-catalogue <resources folder> [--furniture <cache folder>] [--licences <programs' licences>]
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Engine3D/engine3D.pb.h"
#include "DefaultProject.h"
#include "Objects.h"
#include "Utilities/Csv.h"

namespace {

constexpr int kTextureSide = 256;
constexpr int kThumbnailSide = 128;

// Smooth value noise in 0..1, tileable over `period` cells.
double noise(double x, double y, int period, unsigned seed)
{
    auto hash = [&](int i, int j) {
        unsigned h = static_cast<unsigned>(((i % period) + period) % period) * 73856093u
            ^ static_cast<unsigned>(((j % period) + period) % period) * 19349663u ^ seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return (h & 0xffff) / 65535.0;
    };
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const double fx = x - i, fy = y - j;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double fractal(double u, double v, int period, unsigned seed)
{
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        const int p = period << octave;
        sum += amplitude * noise(u * p, v * p, p, seed + static_cast<unsigned>(octave));
        amplitude *= 0.5;
    }
    return sum / 0.9375;
}

QColor shade(const QColor& base, double factor)
{
    auto c = [&](int v) { return std::max(0, std::min(255, static_cast<int>(v * factor))); };
    return QColor(c(base.red()), c(base.green()), c(base.blue()));
}

using Painter = std::function<QColor(double u, double v)>;

QImage draw(const Painter& paint)
{
    QImage image(kTextureSide, kTextureSide, QImage::Format_RGB32);
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x)
            image.setPixelColor(x, y, paint((x + 0.5) / kTextureSide, (y + 0.5) / kTextureSide));
    return image;
}

Painter woodFloor(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        const int plank = static_cast<int>(v * 4);
        const double offset = (plank % 2) * 0.5;
        const double along = std::fmod(u + offset, 1.0);
        const double grain = std::sin((v * 4 - plank) * 40 + fractal(along, v, 2, seed + plank) * 12) * 0.5 + 0.5;
        const bool seam = std::fmod(v * 4, 1.0) < 0.02 || std::fabs(along - 0.5) < 0.004;
        return shade(base, seam ? 0.55 : 0.82 + 0.18 * grain + 0.08 * (plank % 3 - 1));
    };
}

Painter tiles(QColor base, int perSide, unsigned seed)
{
    return [=](double u, double v) {
        const double fu = std::fmod(u * perSide, 1.0), fv = std::fmod(v * perSide, 1.0);
        if (fu < 0.04 || fv < 0.04)
            return QColor(200, 198, 190);
        return shade(base, 0.92 + 0.12 * fractal(u, v, 4, seed));
    };
}

Painter paint(QColor base, unsigned seed)
{
    return [=](double u, double v) { return shade(base, 0.97 + 0.05 * fractal(u, v, 8, seed)); };
}

Painter stone(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        const double n = fractal(u, v, 3, seed);
        const double veins = std::fabs(std::sin((u + n) * 9)) < 0.05 ? 0.75 : 1.0;
        return shade(base, (0.75 + 0.4 * n) * veins);
    };
}

Painter grass(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        const double blades = noise(u * 96, v * 24, 96, seed) * 0.6 + fractal(u, v, 4, seed + 9) * 0.4;
        return shade(base, 0.7 + 0.5 * blades);
    };
}

Painter concrete(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        const double pores = noise(u * 128, v * 128, 128, seed) > 0.93 ? 0.8 : 1.0;
        return shade(base, (0.88 + 0.2 * fractal(u, v, 4, seed)) * pores);
    };
}

struct Category {
    std::string id, parent, en, fr;
};

struct Material {
    std::string id, category;
    Painter painter;
};

bool writeImage(const QImage& image, const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "WEBP", 92);
}

bool writeMaterialFile(const std::string& id, const std::string& texture, const QString& path)
{
    proto::engine3D::Material message;
    message.set_name(id);
    proto::engine3D::Pass* pass = message.add_passes();
    pass->add_texture_slots()->set_texture_name(texture);
    proto::math::Vector4f* diffuse = pass->mutable_diffuse_color();
    diffuse->set_x(1);
    diffuse->set_y(1);
    diffuse->set_z(1);
    diffuse->set_w(1);
    pass->set_shader_program_auto_selection_mask(30);
    std::string bytes;
    if (!message.SerializeToString(&bytes) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::vector<std::string> categoryRow(const Category& c, int order)
{
    std::vector<std::string> row(20);
    row[0] = c.id;
    row[1] = c.parent;
    row[2] = std::to_string(order);
    row[3] = "0";
    for (int i = 4; i < 20; ++i)
        row[static_cast<std::size_t>(i)] = c.en;
    row[5] = c.fr;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString furniture, licences;
    std::vector<QString> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--furniture" && i + 1 < argc)
            furniture = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--licences" && i + 1 < argc)
            licences = QString::fromLocal8Bit(argv[++i]);
        else
            positional.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (positional.size() != 1) {
        std::fprintf(stderr, "usage: dmv-catalogue <resources folder> [--furniture <cache folder>] [--licences <file>]\n");
        return 2;
    }
    const QString out = positional[0];

    const std::vector<Category> categories = {
        {"Portes", "", "Doors", "Portes"},
        {"Fenetres", "", "Windows", "Fenêtres"},
        {"Ouvertures", "", "Openings", "Ouvertures"},
        {"Escaliers", "", "Stairs", "Escaliers"},
        {"Salon", "", "Living room", "Salon"},
        {"Chambre", "", "Bedroom", "Chambre"},
        {"Cuisine", "", "Kitchen", "Cuisine"},
        {"SalleDeBain", "", "Bathroom", "Salle de bain"},
        {"Luminaires", "", "Lighting", "Luminaires"},
        {"Exterieur", "", "Outdoor", "Extérieur"},
        {"Bureau", "", "Office", "Bureau"},
        {"Personnages", "", "People", "Personnages"},
        {"Vehicules", "", "Vehicles", "Véhicules"},
        {"Divers", "", "Miscellaneous", "Divers"},
        {"Parquets", "Materiaux", "Wood floors", "Parquets"},
        {"Carrelages", "Materiaux", "Tiles", "Carrelages"},
        {"Peintures", "Materiaux", "Paints", "Peintures"},
        {"Pierres", "Materiaux", "Stone", "Pierres"},
        {"Gazons", "Materiaux", "Grass", "Gazons"},
        {"Betons", "Materiaux", "Concrete", "Bétons"},
        // Read after its sub-categories, so that it counts their materials.
        {"Materiaux", "", "Materials", "Matériaux"},
        {"ImportedMaterials", "Materiaux", "My pictures", "Mes images"},
        {"FavoritesMaterials", "Materiaux", "Favourites", "Favoris"},
    };

    std::vector<Material> materials;
    const std::vector<std::pair<std::string, QColor>> woods = {
        {"oak", QColor(184, 140, 92)},    {"oak_light", QColor(214, 178, 132)}, {"walnut", QColor(110, 74, 48)},
        {"pine", QColor(222, 186, 128)},  {"ash", QColor(200, 180, 150)},       {"cherry", QColor(158, 92, 60)},
        {"maple", QColor(226, 196, 150)}, {"teak", QColor(150, 104, 60)},       {"wenge", QColor(70, 50, 38)},
        {"birch", QColor(232, 212, 176)}, {"beech", QColor(204, 150, 104)},     {"grey_oak", QColor(160, 150, 138)}};
    for (std::size_t i = 0; i < woods.size(); ++i)
        materials.push_back({"floor_" + woods[i].first, "Parquets", woodFloor(woods[i].second, 10 + unsigned(i))});
    const std::vector<std::pair<std::string, QColor>> tileColours = {
        {"white", QColor(236, 236, 232)}, {"black", QColor(40, 40, 44)},    {"terracotta", QColor(180, 92, 60)},
        {"sand", QColor(214, 196, 160)},  {"blue", QColor(70, 110, 170)},   {"green", QColor(90, 140, 110)}};
    for (std::size_t i = 0; i < tileColours.size(); ++i) {
        materials.push_back({"tile_" + tileColours[i].first + "_small", "Carrelages",
                             tiles(tileColours[i].second, 8, 30 + unsigned(i))});
        materials.push_back({"tile_" + tileColours[i].first + "_large", "Carrelages",
                             tiles(tileColours[i].second, 3, 40 + unsigned(i))});
    }
    // Paints around the colour wheel, then the neutrals.
    for (int hue = 0; hue < 360; hue += 24)
        materials.push_back({"paint_hue_" + std::to_string(hue), "Peintures",
                             paint(QColor::fromHsv(hue, 120, 220), 50 + unsigned(hue))});
    const std::vector<std::pair<std::string, QColor>> neutrals = {
        {"paint_white", QColor(246, 246, 242)}, {"paint_ivory", QColor(240, 232, 210)},
        {"paint_grey", QColor(170, 170, 170)},  {"paint_anthracite", QColor(64, 66, 70)},
        {"paint_taupe", QColor(150, 134, 120)}};
    for (std::size_t i = 0; i < neutrals.size(); ++i)
        materials.push_back({neutrals[i].first, "Peintures", paint(neutrals[i].second, 80 + unsigned(i))});
    const std::vector<std::pair<std::string, QColor>> stones = {
        {"stone_limestone", QColor(210, 200, 180)}, {"stone_slate", QColor(90, 96, 104)},
        {"stone_granite", QColor(150, 146, 142)},   {"stone_marble", QColor(232, 230, 226)},
        {"stone_sandstone", QColor(200, 160, 110)}, {"stone_basalt", QColor(60, 60, 62)}};
    for (std::size_t i = 0; i < stones.size(); ++i)
        materials.push_back({stones[i].first, "Pierres", stone(stones[i].second, 90 + unsigned(i))});
    const std::vector<std::pair<std::string, QColor>> grasses = {
        {"grass_lawn", QColor(90, 150, 60)},  {"grass_dry", QColor(170, 160, 90)}, {"grass_meadow", QColor(110, 160, 70)},
        {"grass_dark", QColor(60, 110, 50)},  {"grass_moss", QColor(100, 130, 60)}};
    for (std::size_t i = 0; i < grasses.size(); ++i)
        materials.push_back({grasses[i].first, "Gazons", grass(grasses[i].second, 100 + unsigned(i))});
    const std::vector<std::pair<std::string, QColor>> concretes = {
        {"concrete_raw", QColor(160, 158, 152)},      {"concrete_light", QColor(196, 194, 188)},
        {"concrete_dark", QColor(110, 110, 108)},     {"concrete_warm", QColor(176, 164, 148)},
        {"concrete_polished", QColor(180, 182, 184)}};
    for (std::size_t i = 0; i < concretes.size(); ++i)
        materials.push_back({concretes[i].first, "Betons", concrete(concretes[i].second, 110 + unsigned(i))});

    utilities::CsvTable objectTable = {catalogue::objectHeader()};
    bool ok = catalogue::writeObjects(out, objectTable);
    std::size_t furnitureCount = 0;
    std::string credits;
    if (!furniture.isEmpty()) {
        utilities::CsvTable rows;
        if (!utilities::readCSV((furniture + "/objects.csv").toStdString(), rows))
            ok = false;
        furnitureCount = rows.size();
        // Real furniture first; our own openings and stairs keep their places.
        if (furnitureCount > 0)
            for (std::size_t i = 1; i < objectTable.size(); ++i) {
                const std::string& category = objectTable[i][2];
                if (category != "Portes" && category != "Fenetres" && category != "Ouvertures" && category != "Escaliers")
                    objectTable[i][12] = std::to_string(10000 + i);
            }
        for (utilities::CsvRow& row : rows)
            if (row.size() == objectTable[0].size())
                objectTable.push_back(std::move(row));
        QFile file(furniture + "/credits.txt");
        if (file.open(QIODevice::ReadOnly))
            credits = file.readAll().toStdString();
    }
    if (!licences.isEmpty()) {
        QFile programs(licences);
        QFile file(out + "/Localization/licenses.txt");
        const QByteArray text = programs.open(QIODevice::ReadOnly)
            ? programs.readAll() + (credits.empty() ? QByteArray() : "\n" + QByteArray::fromStdString(credits))
            : QByteArray();
        ok = !text.isEmpty() && QDir().mkpath(out + "/Localization") && file.open(QIODevice::WriteOnly) &&
            file.write(text) == text.size() && ok;
    }

    utilities::CsvTable categoryTable = {{"id", "parent", "order", "number3", "en", "fr", "de", "it", "ja", "pt", "ru",
                                          "es", "ko", "nl", "zh-Hans", "sv", "nb", "fi", "tr", "zh-Hant"}};
    for (std::size_t i = 0; i < categories.size(); ++i)
        categoryTable.push_back(categoryRow(categories[i], static_cast<int>(i)));
    utilities::CsvTable materialTable = {{"id", "category", "order", "text3", "number4"}};
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const Material& m = materials[i];
        materialTable.push_back({m.id, m.category, std::to_string(i), "", "0"});
        const QImage texture = draw(m.painter);
        const std::string texturePath = "Textures/Materials/" + m.id + ".webp";
        const QString id = QString::fromStdString(m.id);
        ok = writeImage(texture, out + "/" + QString::fromStdString(texturePath)) && ok;
        ok = writeImage(texture.scaled(kThumbnailSide, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                        out + "/Database/TexturesThumbnails/" + id + ".webp")
            && ok;
        ok = writeMaterialFile(m.id, texturePath, out + "/Materials/" + id + ".mat") && ok;
    }
    // What walls, floors, terrain and ceilings wear before the user chooses: a warm paint on
    // wall sides, plaster on wall tops and bottoms, a parquet in rooms, a lawn on terrain, a
    // white ceiling and the grey of a printed floor slab. Not catalogue entries, so they stay
    // out of the materials table.
    const std::vector<Material> defaultFinishes = {
        {"beige_006", "", paint(QColor(226, 214, 190), 140)},
        {"enduit_004", "", concrete(QColor(232, 230, 224), 141)},
        {"parquet_022", "", woodFloor(QColor(196, 152, 102), 142)},
        {"ground_herbe_1", "", grass(QColor(96, 148, 64), 143)},
        {"blanc_001", "", paint(QColor(248, 248, 246), 144)},
        {"gris_001", "", paint(QColor(150, 150, 150), 145)}};
    for (const Material& m : defaultFinishes) {
        const std::string texturePath = "Textures/Materials/" + m.id + ".webp";
        ok = writeImage(draw(m.painter), out + "/" + QString::fromStdString(texturePath)) && ok;
        ok = writeMaterialFile(m.id, texturePath, out + "/Materials/" + QString::fromStdString(m.id) + ".mat") && ok;
    }
    const std::string database = (out + "/Database").toStdString();
    ok = QDir().mkpath(out + "/Database") && ok;
    ok = utilities::writeCSV(categoryTable, database + "/categories.csv") && ok;
    ok = utilities::writeCSV(materialTable, database + "/materials.csv") && ok;
    ok = utilities::writeCSV(objectTable, database + "/objects.csv") && ok;
    // Last: the house uses the objects' plan pictures and the floors' textures.
    ok = catalogue::writeDefaultProject(out) && ok;
    if (!ok) {
        std::fprintf(stderr, "dmv-catalogue: could not write everything under %s\n", out.toLocal8Bit().constData());
        return 1;
    }
    std::printf("dmv-catalogue: %zu objects (%zu of them furniture from the libraries), %zu materials in %zu "
                "categories\n",
                objectTable.size() - 1, furnitureCount, materials.size(), categories.size());
    return 0;
}
