// Pictures the user picks become imported materials: the centred square at 512 x 512 in RGB
// under a folded name with its material beside, names that never collide, and nothing written
// for a file that is no picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>

#include "Engine3D/GLFixture.h"
#include "Engine3D/engine3D.pb.h"
#include "GUI_QML/TextureImportWrapper.h"
#include "Utilities/ProtoFile.h"
#include "support/ProjectLibraryFixture.h"

namespace {

using qml::TextureImportWrapper;

// Three bands side by side (or one above the other): only the middle one survives the crop.
QImage bands(int width, int height)
{
    // At 1000 x 600 the side is 600 and the middle band starts at (1000 - 600) / 2 = 200: red up
    // to 199, green from 200 to 799, blue from 800.
    QImage picture(width, height, QImage::Format_RGB32);
    const bool wide = width >= height;
    const int side = wide ? height : width;
    // Integer division: 600 x 1001 leaves 401 spare rows, 200 before the square and 201 after it.
    // A crop that rounds the other way would take in a blue row.
    const int start = ((wide ? width : height) - side) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int along = wide ? x : y;
            picture.setPixel(x, y, along < start ? qRgb(255, 0, 0) : along < start + side ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        }
    return picture;
}

class TextureImportTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        f.load(false);
        // The library's folders are asked for only once it is loaded.
        textures = QString::fromStdString(f.library->getImportedTexturesPath());
        materials = QString::fromStdString(f.library->getImportedMaterialsPath());
    }
    // Textures first, then materials under a prefix, each group sorted by name. Comparing the
    // whole list catches leftover files as well as missing ones.
    QStringList stored() const
    {
        QStringList names = QDir(textures).entryList(QDir::Files, QDir::Name);
        for (const QString& name : QDir(materials).entryList(QDir::Files, QDir::Name))
            names << "Materials/" + name;
        return names;
    }
    // Writes the picture to a folder of its own in the scratch area, so that sources never appear
    // in stored(). QImage chooses the format from the suffix; a name without one needs PNG spelled
    // out.
    QString picked(const QString& name, const QImage& picture)
    {
        const QString path = QString::fromStdString(f.scratch.file("picked/")) + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(picture.save(path, QFileInfo(name).suffix().isEmpty() ? "PNG" : nullptr)) << path.toStdString();
        return path;
    }

    // Declared before the importer, so the library exists before it and is destroyed after it.
    dmvtest::LibraryFixture f;
    TextureImportWrapper importer;
    QString textures, materials;
};

TEST_F(TextureImportTest, TheCentredSquareIsStoredAt512InRgb)
{
    // One wide and one tall picture, the tall one with an odd number of spare rows.
    const struct {
        int w, h;
    } cases[] = {{1000, 600}, {600, 1001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const QImage square = TextureImportWrapper::squarePicture(bands(c.w, c.h), 0.0f);
        ASSERT_EQ(square.size(), QSize(512, 512));
        // The source is 32 bits per pixel, so this shows a real conversion.
        EXPECT_EQ(square.format(), QImage::Format_RGB888);
        // A crop shifted to one side, or a picture squeezed whole into the square, would bring red
        // or blue into a corner.
        for (const QPoint& p : {QPoint(0, 0), QPoint(511, 0), QPoint(0, 511), QPoint(511, 511), QPoint(256, 256)})
            EXPECT_EQ(QColor(square.pixel(p)), QColor(0, 255, 0)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(TextureImportWrapper::squarePicture(bands(1000, 600), 90.0f).size(), QSize(512, 512));
    // Turned by 45 degrees, a 512 square spans about 512 * 1.414 = 724 pixels, so the result is
    // not cut back to 512. A quarter turn keeps the size.
    EXPECT_GT(TextureImportWrapper::squarePicture(bands(1000, 600), 45.0f).width(), 700);

    // The spy has to be connected before the import. The count is read straight after the call,
    // with no event loop run, so the signal must be sent before importTexture() returns.
    QSignalSpy imported(&importer, &TextureImportWrapper::fileImported);
    importer.importTexture(picked("wide.png", bands(1000, 600)), 0.0f);
    EXPECT_EQ(imported.count(), 1);
    EXPECT_EQ(stored(), (QStringList{"wide.png", "Materials/wide.mat"}));
    const QImage saved(textures + "/wide.png");
    EXPECT_EQ(saved.size(), QSize(512, 512));
    EXPECT_EQ(QColor(saved.pixel(0, 0)), QColor(0, 255, 0));
}

TEST_F(TextureImportTest, AnAccentedUrlIsStoredFoldedWithItsMaterialAndDeletedWithIt)
{
    // The bytes are UTF-8 for an accented name with a capital suffix; both are folded, giving
    // ete.jpg.
    const QString path = picked(QString::fromUtf8("\xc3\x89t\xc3\xa9.JPG"), bands(300, 200));
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Makes sure the address really is percent-encoded, as otherwise the import below would prove
    // nothing about decoding it.
    ASSERT_TRUE(url.contains("%C3%89")) << url.toStdString();

    QSignalSpy imported(&importer, &TextureImportWrapper::fileImported);
    importer.importTexture(url, 0.0f);
    EXPECT_EQ(imported.count(), 1);
    EXPECT_EQ(stored(), (QStringList{"ete.jpg", "Materials/ete.mat"}));
    proto::engine3D::Material material;
    ASSERT_TRUE(utilities::readMessageFile((materials + "/ete.mat").toStdString(), &material));
    EXPECT_EQ(material.name(), "ete");
    ASSERT_EQ(material.passes_size(), 1);
    EXPECT_EQ(material.passes(0).shader_program_auto_selection_mask(), 30);
    const proto::math::Vector4f& diffuse = material.passes(0).diffuse_color();
    EXPECT_EQ(std::vector<float>({diffuse.x(), diffuse.y(), diffuse.z(), diffuse.w()}),
              std::vector<float>({1, 1, 1, 1}));

    QSignalSpy deleted(&importer, &TextureImportWrapper::fileDeleted);
    // Deleting takes the identifier without suffix, and removes the picture and its material
    // together.
    importer.deleteTexture("ete");
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_TRUE(stored().isEmpty());
    // An unknown name still sends fileDeleted, so the signal does not prove that a file was
    // removed.
    importer.deleteTexture("nothing");
    EXPECT_EQ(deleted.count(), 2);
}

TEST_F(TextureImportTest, StoredNamesNeverShareAnIdentifier)
{
    // The inner dot becomes an underscore. Were the name cut at its first dot, this picture would
    // also be called "my", like the next one.
    importer.importTexture(picked("my.photo.png", bands(64, 64)), 0.0f);
    importer.importTexture(picked("my.png", bands(64, 64)), 0.0f);
    // The same name again gets a numbered one, my_2, and leaves the first import in place.
    importer.importTexture(picked("my.png", bands(64, 64)), 0.0f);
    // A BMP is stored as PNG, while the JPG of the test above kept its format.
    importer.importTexture(picked("scan.bmp", bands(64, 64)), 0.0f);
    EXPECT_EQ(stored(), (QStringList{"my.png", "my_2.png", "my_photo.png", "scan.png", "Materials/my.mat",
                                     "Materials/my_2.mat", "Materials/my_photo.mat", "Materials/scan.mat"}));
    // Only the exact identifier goes: my_2 and my_photo begin with the same letters and must stay.
    importer.deleteTexture("my");
    EXPECT_EQ(stored(), (QStringList{"my_2.png", "my_photo.png", "scan.png", "Materials/my_2.mat",
                                     "Materials/my_photo.mat", "Materials/scan.mat"}));
}

TEST_F(TextureImportTest, AFileThatIsNoPictureWritesNothing)
{
    // The suffix claims a picture, so the refusal has to come from the content.
    const QString notes = QString::fromStdString(f.scratch.file("notes.png"));
    ASSERT_TRUE(dmvtest::writeText(notes.toStdString(), "not a picture"));
    // A real picture cut short after its header: it declares its size, its pixels are gone.
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(bands(300, 200).save(&buffer, "PNG"));
    }
    const QString cut = QString::fromStdString(f.scratch.file("cut.png"));
    // A PNG signature and its header chunk take 33 bytes, so 80 keep the declared 300 x 200 but
    // not the whole image.
    ASSERT_TRUE(dmvtest::writeText(cut.toStdString(), png.left(80).toStdString()));
    QSignalSpy imported(&importer, &TextureImportWrapper::fileImported);
    QSignalSpy failed(&importer, &TextureImportWrapper::importFailed);
    importer.importTexture(notes, 0.0f);
    importer.importTexture(QString::fromStdString(f.scratch.file("missing.png")), 0.0f);
    importer.importTexture(QUrl::fromLocalFile(cut).toString(), 0.0f);
    EXPECT_EQ(imported.count(), 0);
    EXPECT_TRUE(stored().isEmpty());
    ASSERT_EQ(failed.count(), 3);
    const char* const names[] = {"notes.png", "missing.png", "cut.png"};
    for (int i = 0; i < failed.count(); ++i) {
        // The signal carries the bare file name, without its folder, even when the import was
        // given a URL. Failures arrive in the order of the calls.
        EXPECT_EQ(failed.at(i).at(0).toString(), names[i]);
        EXPECT_EQ(failed.at(i).at(1).toInt(), TextureImportWrapper::ImportNotAPicture) << names[i];
    }
}

// A 2 MB PNG of 23000 x 23000 pixels would take gigabytes to decode: refused from its header,
// with the notice and nothing written.
TEST_F(TextureImportTest, APictureDeclaringTooManyPixelsIsRefusedUndecoded)
{
    // 529 million pixels, over 2 GB at four bytes each.
    const std::string huge = dmvtest::hugeBlackPng(23000, 23000);
    ASSERT_FALSE(huge.empty());
    const QString path = QString::fromStdString(f.scratch.file("huge.png"));
    ASSERT_TRUE(dmvtest::writeText(path.toStdString(), huge));
    QSignalSpy imported(&importer, &TextureImportWrapper::fileImported);
    QSignalSpy failed(&importer, &TextureImportWrapper::importFailed);
    // Must exist before the import to catch its message.
    dmvtest::LogCapture log;
    importer.importTexture(path, 0.0f);
    EXPECT_EQ(imported.count(), 0);
    EXPECT_TRUE(stored().isEmpty());
    // The logged size can be known from the header alone.
    EXPECT_TRUE(log.contains(Logger::ERROR, "refused: it declares 23000 x 23000 pixels"));
    ASSERT_EQ(failed.count(), 1);
    // A reason of its own, distinct from a file that is no picture.
    EXPECT_EQ(failed.at(0).at(1).toInt(), TextureImportWrapper::ImportTooLarge);
}

} // namespace
