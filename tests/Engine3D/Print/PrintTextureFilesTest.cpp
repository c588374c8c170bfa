/*
 * Checks how a printed texture gets its name and record, how images are coloured, and how the
 * files behind those names are made. The naming tests fill a texture map through printTextureName,
 * while the file test builds such a map by hand and gives makePrintFiles a cache folder to read
 * from and an export folder to fill. Because a run uses up cached sources, they have to be written
 * again before each run. Expected colours are worked out from grey inputs, exactly where the
 * result is lossless and within a tolerance where it passes through JPEG.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <string>

#include "Engine3D/Print/PrintTextureFiles.h"
#include "Engine3D/Print/PrintTextureNames.h"
#include "Platform/FileHelper.h"
#include "support/TestSupport.h"

using engine3D::PrintTextureFiles;
using engine3D::PrintTextureNames;
using Texture = engine3D::PrintableObjExporter::PrintTexture;
using Textures = engine3D::PrintableObjExporter::TextureMap;

namespace {

// Negative components mean that there is no colour, so the name gets no colour suffix from them.
const float kNoColour[3] = {-1.0f, -1.0f, -1.0f};

// With alpha the image is half transparent (128), so a test can see whether transparency survives.
// RGB32 keeps no alpha and reads back as opaque.
QImage grey(int value, bool alpha)
{
    QImage image(4, 4, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(value, value, value, alpha ? 128 : 255));
    return image;
}

// Within what a JPEG written at quality 100 keeps of a flat colour.
void expectNear(const QColor& got, int r, int g, int b)
{
    EXPECT_NEAR(got.red(), r, 3);
    EXPECT_NEAR(got.green(), g, 3);
    EXPECT_NEAR(got.blue(), b, 3);
}

} // namespace

// The names of the printed textures, one case a row: an image tinted, WebP with and without
// alpha, an image without colour, a plain colour; the record says what to fetch.
TEST(PrintTextureNames, NamesSayTheImageAndTheColourBakedIn)
{
    // In these rows the overlay colours the name when there is an image, and `colour` does so when
    // the path is empty. The oak row has both an image and a white `colour`, yet its name stays
    // bare because its overlay is negative.
    struct Case {
        const char* path;
        bool alpha;
        bool imported;
        float overlay[3];
        float colour[3];
        const char* name;
        const char* source;
        bool plain;
    };
    // The extension follows the alpha: leaf.webp has it and becomes a PNG, oak.webp lacks it and
    // becomes a JPEG. The source carries the new extension too. A plain colour has an empty stem,
    // so its name starts with the underscore, and its source is its own name.
    const Case cases[] = {
        {"Textures/wall.jpg", false, false, {0.5f, 0.25f, 1.0f}, {1, 1, 1}, "wall_0.500000_0.250000_1.000000.jpg",
         "wall.jpg", false},
        {"Textures/leaf.webp", true, false, {1, 1, 1}, {1, 1, 1}, "leaf_1.000000_1.000000_1.000000.png", "leaf.png",
         false},
        {"Textures/oak.webp", false, true, {-1, -1, -1}, {1, 1, 1}, "oak.jpg", "oak.jpg", false},
        {"", false, false, {-1, -1, -1}, {0.25f, 0.5f, 0.75f}, "_0.250000_0.500000_0.750000.jpg",
         "_0.250000_0.500000_0.750000.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each row, so that the record found can only come from this call.
        Textures textures;
        EXPECT_EQ(PrintTextureNames::printTextureName(c.path, c.alpha, c.imported, c.overlay, c.colour, textures),
                  c.name);
        ASSERT_EQ(textures.count(c.name), 1u);
        const Texture& record = textures.at(c.name);
        EXPECT_EQ(record.source, c.source);
        EXPECT_EQ(record.plainColour, c.plain);
        EXPECT_EQ(record.userImported, c.imported);
    }
    // A name already there keeps its first record.
    Textures textures;
    // Both calls give the same name and differ only in the imported flag, so the flag that remains
    // tells which record was kept.
    const float red[3] = {1, 0, 0};
    PrintTextureNames::printTextureName("", false, false, kNoColour, red, textures);
    PrintTextureNames::printTextureName("", false, true, kNoColour, red, textures);
    EXPECT_FALSE(textures.begin()->second.userImported);
}

TEST(PrintTextureFiles, TintingTakesEachPixelsGreyTimesTheColourAndKeepsAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(90, 90, 90, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 40));
    // Products are cut, not rounded: 90 * 0.5 gives 45, and 255 * 0.5 = 127.5 gives 127. The
    // second pixel's alpha of 40 must come through unscaled.
    const QImage out = PrintTextureFiles::tinted(image, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(out.pixel(0, 0), qRgba(90, 45, 0, 255));
    // 255 / 3 three times is 255 again.
    EXPECT_EQ(out.pixel(1, 0), qRgba(255, 127, 0, 40));
    // The same cutting applies here: 0.25 * 255 = 63.75 gives 63. The far corner is read to show
    // that the fill covers all of the 8 by 8 image.
    const QImage plain = PrintTextureFiles::plainColour(0.5f, 0.25f, 1.0f);
    EXPECT_EQ(plain.size(), QSize(8, 8));
    EXPECT_EQ(plain.pixelColor(7, 7), QColor(127, 63, 255));
}

// The order's files from what was fetched: two colours of one JPEG (one takes the file, one a
// copy), a PNG with alpha, a plain colour, a user's imported picture, a source never fetched.
TEST(PrintTextureFiles, PrintFilesAreMadeFromTheirSourcesColouredAndShipped)
{
    dmvtest::ScratchDir scratch;
    // Both folders end in a slash because file names are appended to them directly.
    const std::string cache = scratch.file("cache") + "/";
    const std::string shipped = scratch.file("export") + "/";
    ASSERT_TRUE(platform::FileHelper::makePath(cache));
    ASSERT_TRUE(platform::FileHelper::makePath(shipped));
    Textures textures;
    const auto add = [&](const std::string& name, const std::string& source, float r, float g, float b, bool plain) {
        Texture t;
        t.source = source;
        t.r = r;
        t.g = g;
        t.b = b;
        t.plainColour = plain;
        textures[name] = t;
    };
    add("wood_1.000000_0.500000_0.000000.jpg", "wood.jpg", 1.0f, 0.5f, 0.0f, false);
    add("wood_0.500000_0.250000_1.000000.jpg", "wood.jpg", 0.5f, 0.25f, 1.0f, false);
    add("leaf_0.000000_1.000000_0.000000.png", "leaf.png", 0.0f, 1.0f, 0.0f, false);
    add("_0.250000_0.500000_0.750000.jpg", "_0.250000_0.500000_0.750000.jpg", 0.25f, 0.5f, 0.75f, true);
    // Negative components again: this picture is to be shipped untinted.
    add("photo.jpg", "photo.jpg", -1.0f, -1.0f, -1.0f, false);
    add("gone_1.000000_1.000000_1.000000.jpg", "gone.jpg", 1.0f, 1.0f, 1.0f, false);
    // Joined to the export folder, this name would land one level up, at evil.jpg in the scratch
    // folder. It is expected to produce no file and not to be counted.
    add("../evil.jpg", "wood.jpg", 1.0f, 1.0f, 1.0f, false);
    // Writes the sources, except gone.jpg, which stays absent on purpose. The plain colour needs
    // none.
    const auto fetch = [&]() {
        ASSERT_TRUE(grey(90, false).save(QString::fromStdString(cache + "wood.jpg"), nullptr, 100));
        ASSERT_TRUE(grey(200, true).save(QString::fromStdString(cache + "leaf.png")));
        ASSERT_TRUE(grey(10, false).save(QString::fromStdString(cache + "photo.jpg"), nullptr, 100));
    };
    // The second round finds the files of the first already in the export folder and must give the
    // same count and colours.
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        fetch();
        // Five of the seven records yield a file: both woods, the leaf, the plain colour and the
        // photo.
        EXPECT_EQ(PrintTextureFiles::makePrintFiles(textures, cache, shipped), 5);
        // The source went to its first name.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(cache + "wood.jpg")));
        expectNear(QImage(QString::fromStdString(shipped + "wood_1.000000_0.500000_0.000000.jpg")).pixelColor(1, 1),
                   90, 45, 0);
        expectNear(QImage(QString::fromStdString(shipped + "wood_0.500000_0.250000_1.000000.jpg")).pixelColor(1, 1),
                   45, 22, 90);
        const QImage leaf(QString::fromStdString(shipped + "leaf_0.000000_1.000000_0.000000.png"));
        // PNG is lossless, so the match is exact. The grey is summed from whole thirds: 200 / 3
        // gives 66, and three times 66 is 198, not 200.
        EXPECT_EQ(leaf.pixelColor(0, 0), QColor(0, 198, 0, 128));
        const QImage plain(QString::fromStdString(shipped + "_0.250000_0.500000_0.750000.jpg"));
        EXPECT_EQ(plain.size(), QSize(8, 8));
        expectNear(plain.pixelColor(3, 3), 63, 127, 191);
        // Without colour the picture ships as it came.
        expectNear(QImage(QString::fromStdString(shipped + "photo.jpg")).pixelColor(0, 0), 10, 10, 10);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(shipped + "gone_1.000000_1.000000_1.000000.jpg")));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch.file("evil.jpg"))));
    }
}

TEST(PrintTextureFiles, ArchiveNamesLoseWhatFileSystemsRefuse)
{
    EXPECT_EQ(PrintTextureFiles::cleanArchiveName("My/House?"), "MyHouse");
    // Each refused character is dropped without a substitute, so the letters around it close up.
    EXPECT_EQ(PrintTextureFiles::cleanArchiveName("a\\b%c*d|e\"f<g>h:i~j?k"), "abcdefghijk");
    // A name made only of refused characters comes back empty, with no default put in its place.
    EXPECT_EQ(PrintTextureFiles::cleanArchiveName("/?:"), "");
    // Spaces, apostrophes and accented letters are kept.
    EXPECT_EQ(PrintTextureFiles::cleanArchiveName("Maison d'été"), "Maison d'été");
}
