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

#include "Engine3D/ModelFile.h"
#include "Engine3D/engine3D.pb.h"
#include "DefaultProject.h"
#include "Objects.h"
#include "Utilities/Csv.h"

namespace {

// Side in pixels of the square textures that draw makes. The painters work in fractions of the
// picture, so their line widths are fractions too: at 256 a width of 0.004 is about one pixel.
constexpr int kTextureSide = 256;
// The category of the finishes a house wears before the user chooses: listed by no category.
const char* const kFinishes = "Finitions";
// Half of kTextureSide, so a thumbnail is the finished texture scaled down by two and the painter
// need not run again.
constexpr int kThumbnailSide = 128;

// Smooth value noise in 0..1, tileable over `period` cells.
double noise(double x, double y, int period, unsigned seed)
{
    // Pseudo-random value of a lattice corner. The indices are first wrapped into 0..period-1,
    // negative ones included: with a period of 8, corner 8 gives the value of corner 0 and corner
    // -1 that of corner 7. This makes opposite edges of the tile meet. The products overflow on
    // purpose, which is well defined for unsigned numbers.
    auto hash = [&](int i, int j) {
        unsigned h = static_cast<unsigned>(((i % period) + period) % period) * 73856093u
            ^ static_cast<unsigned>(((j % period) + period) % period) * 19349663u ^ seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // Keeps the low 16 bits, so the result runs from 0 to 1 with both ends possible.
        return (h & 0xffff) / 65535.0;
    };
    // floor rather than a bare cast, which would round towards zero and give a negative coordinate
    // a negative fraction below.
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const double fx = x - i, fy = y - j;
    // Eases the fractions so that the slope is zero at the lattice corners and no crease shows
    // between cells: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay as they are.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
    // Blends along x on the two rows of corners, then between the rows along y. The weights stay
    // within 0..1, so the result does too.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds four layers of noise, each twice as fine and half as strong as the one before, for u and v
// in fractions of the picture. The result stays in 0..1.
double fractal(double u, double v, int period, unsigned seed)
{
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        // The wrapping period doubles together with the frequency, so each layer still closes on
        // itself at u = 1 and v = 1. A period of 2 gives layers of 2, 4, 8 and 16 cells.
        const int p = period << octave;
        sum += amplitude * noise(u * p, v * p, p, seed + static_cast<unsigned>(octave));
        amplitude *= 0.5;
    }
    // 0.9375 is the sum of the amplitudes, 0.5 + 0.25 + 0.125 + 0.0625. It must change with the
    // number of layers, or the result no longer fills 0..1.
    return sum / 0.9375;
}

// Multiplies the three channels by `factor`, dropping fractions. The painters pass factors above 1
// to lighten, so the clamp matters: 250 at 1.08 would be 270 and is held at 255. The result is
// opaque whatever the alpha of `base`.
QColor shade(const QColor& base, double factor)
{
    auto c = [&](int v) { return std::max(0, std::min(255, static_cast<int>(v * factor))); };
    return QColor(c(base.red()), c(base.green()), c(base.blue()));
}

using Painter = std::function<QColor(double u, double v)>;

// Calls the painter once per pixel, at the pixel's centre. Hence u and v run from 0.5/256 to
// 255.5/256 and never reach 0 or 1, which lets the painters turn them into plank or tile numbers
// without a bounds check.
QImage draw(const Painter& paint)
{
    QImage image(kTextureSide, kTextureSide, QImage::Format_RGB32);
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x)
            image.setPixelColor(x, y, paint((x + 0.5) / kTextureSide, (y + 0.5) / kTextureSide));
    return image;
}

// Four planks stacked along v, with the grain running along u. As with the other painters, the
// returned function outlives this call, so it captures its arguments by value; capturing by
// reference would leave it reading dead variables.
Painter woodFloor(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        // Gives 0 to 3, because draw keeps v below 1.
        const int plank = static_cast<int>(v * 4);
        // Odd planks slide by half a picture, so that the end joints of neighbouring planks are
        // staggered: at u = 0.5 on even planks, at the picture's left and right edge on odd ones.
        const double offset = (plank % 2) * 0.5;
        const double along = std::fmod(u + offset, 1.0);
        // About six waves across a plank (40 radians), bent by noise so that the lines wander. The
        // noise is read at `along`, and since it repeats over 1 there is no jump where `along`
        // wraps. Adding the plank number to the seed gives neighbouring planks different noise.
        const double grain = std::sin((v * 4 - plank) * 40 + fractal(along, v, 2, seed + plank) * 12) * 0.5 + 0.5;
        // The long seam covers the first 2% of a plank's width: a plank is 64 pixels high, so that
        // is one row. The end joint covers 0.004 on both sides of the middle, two pixel columns.
        const bool seam = std::fmod(v * 4, 1.0) < 0.02 || std::fabs(along - 0.5) < 0.004;
        // The last term sets whole planks apart: planks 0 and 3 are darker by 0.08, plank 1 is
        // unchanged and plank 2 lighter by 0.08. Off the seams the factor therefore lies between
        // 0.74 and 1.08.
        return shade(base, seam ? 0.55 : 0.82 + 0.18 * grain + 0.08 * (plank % 3 - 1));
    };
}

// `perSide` must be a whole number, or the last tile would be cut at the picture's edge and the
// joints would not meet when the texture repeats.
Painter tiles(QColor base, int perSide, unsigned seed)
{
    return [=](double u, double v) {
        // Position inside the tile, 0..1 on both axes. The joint is drawn on the low edges alone,
        // as the next tile, or the next repeat of the picture, supplies the joint on the far side.
        // With 8 tiles a side it is one pixel wide, with 3 about three.
        const double fu = std::fmod(u * perSide, 1.0), fv = std::fmod(v * perSide, 1.0);
        if (fu < 0.04 || fv < 0.04)
            return QColor(200, 198, 190);
        return shade(base, 0.92 + 0.12 * fractal(u, v, 4, seed));
    };
}

// Almost flat: the noise moves the colour between 0.97 and 1.02 of its base.
Painter paint(QColor base, unsigned seed)
{
    return [=](double u, double v) { return shade(base, 0.97 + 0.05 * fractal(u, v, 8, seed)); };
}

// Cloudy stone crossed by thin dark veins, both taken from the same noise value.
Painter stone(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        const double n = fractal(u, v, 3, seed);
        // A vein lies where the sine passes through zero. Adding the noise to u bends what would
        // otherwise be straight vertical lines; raising 9 brings the veins closer together,
        // raising 0.05 widens them.
        const double veins = std::fabs(std::sin((u + n) * 9)) < 0.05 ? 0.75 : 1.0;
        return shade(base, (0.75 + 0.4 * n) * veins);
    };
}

Painter grass(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        // The first noise has cells four times longer along v than along u (1/24 against 1/96),
        // which draws upright streaks; the second adds broad patches. The weights sum to 1, so
        // `blades` stays in 0..1 and the factor below in 0.7..1.2.
        const double blades = noise(u * 96, v * 24, 96, seed) * 0.6 + fractal(u, v, 4, seed + 9) * 0.4;
        return shade(base, 0.7 + 0.5 * blades);
    };
}

Painter concrete(QColor base, unsigned seed)
{
    return [=](double u, double v) {
        // Cells of two pixels. The noise exceeds 0.93 at few places, and these become small spots
        // darkened to 0.8.
        const double pores = noise(u * 128, v * 128, 128, seed) > 0.93 ? 0.8 : 1.0;
        return shade(base, (0.88 + 0.2 * fractal(u, v, 4, seed)) * pores);
    };
}

// A row of "categories.csv" before it is laid out. `parent` is the id of another category, or
// empty at the top level; the `category` of the materials refers to `id`.
struct Category {
    std::string id, parent, en, fr;
};

struct Material {
    // The id also names the texture, the thumbnail and the material file, so two materials sharing
    // an id would overwrite each other's files.
    std::string id, category;
    Painter painter;
    // The name the user reads, in English and in French.
    std::string en, fr;
};

// A material's id, colour and names in English and in French.
struct Named {
    // The end of the material's id when addMaterials is given a prefix, the whole id when the
    // prefix is empty. For tile colours it is the middle part, as in "tile_white_small".
    std::string id;
    QColor colour;
    std::string en, fr;
};

// One material of `category` for each named colour, painted by `make` with its own seed.
template <typename Make>
void addMaterials(std::vector<Material>& out, const std::vector<Named>& named, const std::string& category,
                  const std::string& prefix, Make make, unsigned seed)
{
    // Seeds follow the position in the list, the twelve woods taking 10 to 21. Inserting an entry
    // in the middle therefore changes the pattern of those after it as well as their order.
    for (std::size_t i = 0; i < named.size(); ++i)
        out.push_back({prefix + named[i].id, category, make(named[i].colour, seed + unsigned(i)), named[i].en,
                       named[i].fr});
}

// A material's row: id, category, order, the two columns carried along, then its name in
// each of the sixteen languages (English where there is no translation yet).
std::vector<std::string> materialRow(const Material& m, int order)
{
    // Five leading columns and sixteen names make 21, in the sequence of the header that main
    // writes; French is the second name column. The two must be changed together.
    std::vector<std::string> row{m.id, m.category, std::to_string(order), "", "0"};
    for (int i = 0; i < 16; ++i)
        row.push_back(i == 1 ? m.fr : m.en);
    return row;
}

bool writeImage(const QImage& image, const QString& path)
{
    // mkpath also succeeds when the folder already exists. save returns false when Qt has no WEBP
    // writer, so a missing image plugin shows up as a failed write.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "WEBP", 92);
}

// Writes a serialized protobuf message with one pass and one texture slot. The pointers returned
// by add_passes and mutable_diffuse_color belong to `message` and must not be deleted.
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
    engine3D::ModelFile::layTextureAtItsSize(*pass);
    pass->set_shader_program_auto_selection_mask(30);
    std::string bytes;
    if (!message.SerializeToString(&bytes) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // A write that stores fewer bytes than asked counts as a failure, as does a file that cannot
    // be opened.
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::vector<std::string> categoryRow(const Category& c, int order)
{
    // Four leading columns and sixteen names, matching the header in main.
    std::vector<std::string> row(20);
    row[0] = c.id;
    row[1] = c.parent;
    row[2] = std::to_string(order);
    row[3] = "0";
    // English goes into every name column first, then French replaces its own at 5. In the
    // opposite order the French name would be lost.
    for (int i = 4; i < 20; ++i)
        row[static_cast<std::size_t>(i)] = c.en;
    row[5] = c.fr;
    return row;
}

} // namespace

// Returns 2 for a wrong command line, 1 when something could not be written and 0 otherwise. After
// a failure the work goes on, with `ok` remembering it to the end.
int main(int argc, char** argv)
{
    // Qt adds the program's own folder to its plugin search paths once this object exists, and
    // WEBP support is such a plugin, so it comes before the pictures.
    QCoreApplication app(argc, argv);
    QString furniture, licences;
    std::vector<QString> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that comes last has no value to take and falls through to the positional
        // arguments: "out --furniture" counts two of them and ends with the usage message.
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

    // The position in this list becomes the order column, so moving an entry changes what is
    // written: "Materiaux" gets 20, after the six material categories before it.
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
    const std::vector<Named> woods = {
        {"oak", QColor(184, 140, 92), "Oak parquet", "Parquet chêne"},
        {"oak_light", QColor(214, 178, 132), "Light oak parquet", "Parquet chêne clair"},
        {"walnut", QColor(110, 74, 48), "Walnut parquet", "Parquet noyer"},
        {"pine", QColor(222, 186, 128), "Pine parquet", "Parquet pin"},
        {"ash", QColor(200, 180, 150), "Ash parquet", "Parquet frêne"},
        {"cherry", QColor(158, 92, 60), "Cherry parquet", "Parquet merisier"},
        {"maple", QColor(226, 196, 150), "Maple parquet", "Parquet érable"},
        {"teak", QColor(150, 104, 60), "Teak parquet", "Parquet teck"},
        {"wenge", QColor(70, 50, 38), "Wenge parquet", "Parquet wengé"},
        {"birch", QColor(232, 212, 176), "Birch parquet", "Parquet bouleau"},
        {"beech", QColor(204, 150, 104), "Beech parquet", "Parquet hêtre"},
        {"grey_oak", QColor(160, 150, 138), "Grey oak parquet", "Parquet chêne gris"}};
    addMaterials(materials, woods, "Parquets", "floor_", woodFloor, 10);
    // English colour, French colour for "carreaux" (masculine plural).
    const std::vector<Named> tileColours = {
        {"white", QColor(236, 236, 232), "white", "blancs"},    {"black", QColor(40, 40, 44), "black", "noirs"},
        {"terracotta", QColor(180, 92, 60), "terracotta", "terre cuite"},
        {"sand", QColor(214, 196, 160), "sand", "sable"},        {"blue", QColor(70, 110, 170), "blue", "bleus"},
        {"green", QColor(90, 140, 110), "green", "verts"}};
    // Two materials per colour, 8 or 3 tiles a side, which addMaterials cannot make. The seeds, 30
    // to 35 and 40 to 45, keep the two sizes from sharing one.
    for (std::size_t i = 0; i < tileColours.size(); ++i) {
        const Named& c = tileColours[i];
        materials.push_back({"tile_" + c.id + "_small", "Carrelages", tiles(c.colour, 8, 30 + unsigned(i)),
                             "Small " + c.en + " tiles", "Petits carreaux " + c.fr});
        materials.push_back({"tile_" + c.id + "_large", "Carrelages", tiles(c.colour, 3, 40 + unsigned(i)),
                             "Large " + c.en + " tiles", "Grands carreaux " + c.fr});
    }
    // Paints around the colour wheel (soft tones: the names say which), then the neutrals.
    const std::vector<std::pair<std::string, std::string>> hues = {
        {"Coral", "corail"},       {"Apricot", "abricot"},       {"Straw", "paille"},     {"Lime", "citron vert"},
        {"Pistachio", "pistache"}, {"Mint", "menthe"},           {"Jade", "jade"},        {"Aqua", "aigue-marine"},
        {"Lagoon", "lagon"},       {"Sky blue", "bleu ciel"},    {"Periwinkle", "pervenche"},
        {"Lavender", "lavande"},   {"Lilac", "lilas"},           {"Orchid", "orchidée"},  {"Rose", "rose"}};
    // Steps of 24 degrees from 0 to 336 give 15 hues, one for each name in `hues`. The step, the
    // division below and the list must stay in agreement, or the index runs past the end. 360 is
    // left out because it is the same hue as 0.
    for (int hue = 0; hue < 360; hue += 24) {
        const auto& name = hues[static_cast<std::size_t>(hue / 24)];
        // The id carries the angle: hue 72 has index 3 and becomes "paint_hue_72", "Lime paint",
        // with seed 122.
        materials.push_back({"paint_hue_" + std::to_string(hue), "Peintures",
                             paint(QColor::fromHsv(hue, 120, 220), 50 + unsigned(hue)), name.first + " paint",
                             "Peinture " + name.second});
    }
    const std::vector<Named> neutrals = {
        {"paint_white", QColor(246, 246, 242), "White paint", "Peinture blanche"},
        {"paint_ivory", QColor(240, 232, 210), "Ivory paint", "Peinture ivoire"},
        {"paint_grey", QColor(170, 170, 170), "Grey paint", "Peinture grise"},
        {"paint_anthracite", QColor(64, 66, 70), "Anthracite paint", "Peinture anthracite"},
        {"paint_taupe", QColor(150, 134, 120), "Taupe paint", "Peinture taupe"}};
    addMaterials(materials, neutrals, "Peintures", "", paint, 80);
    const std::vector<Named> stones = {
        {"stone_limestone", QColor(210, 200, 180), "Limestone", "Calcaire"},
        {"stone_slate", QColor(90, 96, 104), "Slate", "Ardoise"},
        {"stone_granite", QColor(150, 146, 142), "Granite", "Granit"},
        {"stone_marble", QColor(232, 230, 226), "Marble", "Marbre"},
        {"stone_sandstone", QColor(200, 160, 110), "Sandstone", "Grès"},
        {"stone_basalt", QColor(60, 60, 62), "Basalt", "Basalte"}};
    addMaterials(materials, stones, "Pierres", "", stone, 90);
    const std::vector<Named> grasses = {
        {"grass_lawn", QColor(90, 150, 60), "Lawn", "Pelouse"},
        {"grass_dry", QColor(170, 160, 90), "Dry grass", "Herbe sèche"},
        {"grass_meadow", QColor(110, 160, 70), "Meadow", "Prairie"},
        {"grass_dark", QColor(60, 110, 50), "Dark grass", "Herbe sombre"},
        {"grass_moss", QColor(100, 130, 60), "Moss", "Mousse"}};
    addMaterials(materials, grasses, "Gazons", "", grass, 100);
    const std::vector<Named> concretes = {
        {"concrete_raw", QColor(160, 158, 152), "Raw concrete", "Béton brut"},
        {"concrete_light", QColor(196, 194, 188), "Light concrete", "Béton clair"},
        {"concrete_dark", QColor(110, 110, 108), "Dark concrete", "Béton foncé"},
        {"concrete_warm", QColor(176, 164, 148), "Warm concrete", "Béton beige"},
        {"concrete_polished", QColor(180, 182, 184), "Polished concrete", "Béton ciré"}};
    addMaterials(materials, concretes, "Betons", "", concrete, 110);

    // Starts with the header row alone. Its width is later the measure for the furniture rows, and
    // it is the one row left out of the object count.
    utilities::CsvTable objectTable = {catalogue::objectHeader()};
    bool ok = catalogue::writeObjects(out, objectTable);
    std::size_t furnitureCount = 0;
    std::string credits;
    if (!furniture.isEmpty()) {
        utilities::CsvTable rows;
        // A cache that cannot be read marks the run as failed, but our own objects are still
        // written.
        if (!utilities::readCSV((furniture + "/objects.csv").toStdString(), rows))
            ok = false;
        furnitureCount = rows.size();
        // Real furniture first; our own openings and stairs keep their places.
        if (furnitureCount > 0)
            for (std::size_t i = 1; i < objectTable.size(); ++i) {
                // Column 2 holds the category and column 12 the order. Adding 10000 to the row
                // number keeps our own objects in sequence, row 5 becoming 10005, and behind any
                // furniture numbered lower. This runs before the furniture is appended, so that
                // its rows are not renumbered.
                const std::string& category = objectTable[i][2];
                if (category != "Portes" && category != "Fenetres" && category != "Ouvertures" && category != "Escaliers")
                    objectTable[i][12] = std::to_string(10000 + i);
            }
        // A row whose width differs from the header's is left out, since columns are found by
        // position. The rows are moved, so `rows` must not be read after this loop.
        for (utilities::CsvRow& row : rows)
            if (row.size() == objectTable[0].size())
                objectTable.push_back(std::move(row));
        // Credits are optional here: without the file `credits` stays empty and the licences are
        // written alone, with no failure recorded.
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
        // An unreadable or empty licence file gives an empty text and so a failure. It is tested
        // before the output is opened, because opening for writing would empty a licenses.txt left
        // by an earlier run. The final `ok` keeps earlier failures.
        ok = !text.isEmpty() && QDir().mkpath(out + "/Localization") && file.open(QIODevice::WriteOnly) &&
            file.write(text) == text.size() && ok;
    }

    // Twenty columns, in the sequence that categoryRow fills: four leading ones, then the
    // languages with French second.
    utilities::CsvTable categoryTable = {{"id", "parent", "order", "number3", "en", "fr", "de", "it", "ja", "pt", "ru",
                                          "es", "ko", "nl", "zh-Hans", "sv", "nb", "fi", "tr", "zh-Hant"}};
    for (std::size_t i = 0; i < categories.size(); ++i)
        categoryTable.push_back(categoryRow(categories[i], static_cast<int>(i)));
    utilities::CsvTable materialTable = {{"id", "category", "order", "text3", "number4", "en", "fr", "de", "it", "ja",
                                          "pt", "ru", "es", "ko", "nl", "zh-Hans", "sv", "nb", "fi", "tr", "zh-Hant"}};
    // Each material yields a table row and three files: texture, thumbnail and material file.
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const Material& m = materials[i];
        materialTable.push_back(materialRow(m, static_cast<int>(i)));
        const QImage texture = draw(m.painter);
        // Relative to the resources folder, as this text is stored inside the material file; `out`
        // is put in front just for the write.
        const std::string texturePath = "Textures/Materials/" + m.id + ".webp";
        const QString id = QString::fromStdString(m.id);
        // The call stands before `&& ok` so that it runs even after an earlier failure. Written
        // the other way round, one failed file would skip those that follow.
        ok = writeImage(texture, out + "/" + QString::fromStdString(texturePath)) && ok;
        ok = writeImage(texture.scaled(kThumbnailSide, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                        out + "/Database/TexturesThumbnails/" + id + ".webp")
            && ok;
        ok = writeMaterialFile(m.id, texturePath, out + "/Materials/" + id + ".mat") && ok;
    }
    // What walls, floors, terrain and ceilings wear before the user chooses: a warm paint on
    // wall sides, plaster on wall tops and bottoms, a parquet in rooms, a lawn on terrain, a
    // white ceiling and the grey of a printed floor slab. Not offered in the catalogue: their
    // rows name a category that no category lists, so that reports still find their names.
    const std::vector<Material> defaultFinishes = {
        {"beige_006", kFinishes, paint(QColor(226, 214, 190), 140), "Beige paint", "Peinture beige"},
        {"enduit_004", kFinishes, concrete(QColor(232, 230, 224), 141), "Plaster", "Enduit"},
        {"parquet_022", kFinishes, woodFloor(QColor(196, 152, 102), 142), "Honey parquet", "Parquet miel"},
        {"ground_herbe_1", kFinishes, grass(QColor(96, 148, 64), 143), "Grass", "Herbe"},
        {"blanc_001", kFinishes, paint(QColor(248, 248, 246), 144), "Ceiling white", "Blanc plafond"},
        {"gris_001", kFinishes, paint(QColor(150, 150, 150), 145), "Slab grey", "Gris dalle"}};
    for (const Material& m : defaultFinishes) {
        // The order continues after the listed materials. The header counts as one row, so the
        // size less one is the number of materials so far: 60 for the first finish, then 61.
        materialTable.push_back(materialRow(m, static_cast<int>(materialTable.size() - 1)));
        const std::string texturePath = "Textures/Materials/" + m.id + ".webp";
        const QImage texture = draw(m.painter);
        ok = writeImage(texture, out + "/" + QString::fromStdString(texturePath)) && ok;
        ok = writeImage(texture.scaled(kThumbnailSide, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                        out + "/Database/TexturesThumbnails/" + QString::fromStdString(m.id) + ".webp")
            && ok;
        ok = writeMaterialFile(m.id, texturePath, out + "/Materials/" + QString::fromStdString(m.id) + ".mat") && ok;
    }
    const std::string database = (out + "/Database").toStdString();
    // The tables are written straight into this folder, so it has to exist first.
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
    // Leaves out the header row from the objects and the default finishes from the materials, as
    // those never enter `materials`.
    std::printf("dmv-catalogue: %zu objects (%zu of them furniture from the libraries), %zu materials in %zu "
                "categories\n",
                objectTable.size() - 1, furnitureCount, materials.size(), categories.size());
    return 0;
}
