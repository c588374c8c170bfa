// Wall dimensions and material drags in the real program, driven with a real pointer on its
// controls, found by name, and looked at through screenshots.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <cstdlib>

#include "Core/core.pb.h"
#include "Engine3D/engine3D.pb.h"
#include "Math/math.pb.h"
#include "GUI_QML/PlanPatches.h"
#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::isWallFill;
using dmvtest::ProgramSession;

// The small black tiles of the catalogue's tiles.
const char* const kBlackTile = "tile_tile_black_small";
// In the opening 3D view with the catalogue open, the outer faces of the house's long front
// wall and of its right end wall.
const QRect kFrontFace(400, 300, 80, 50);
const QRect kEndFace(620, 320, 25, 60);

class WallSession : public ::testing::Test {
protected:
    void SetUp() override { SetUpAgain(); }
    // Starts the program (again, in the same home) and waits for its project to open.
    void SetUpAgain()
    {
        const int loaded = m_session.output().count("Project loaded");
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().count("Project loaded") > loaded; }, 30000))
            << m_session.output().toStdString();
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        waitStill();
    }
    // The 3D view with the catalogue's materials of that category open, once its tiles show.
    QImage openMaterials(const QString& category)
    {
        click("viewButton");
        // The bar offers the 3D tools once the view is there.
        EXPECT_TRUE(m_session.waitForControl("paintTool", 30000).shown());
        // The camera glides into its opening view.
        waitStill(30);
        click("catalogueButton");
        click("materialsTab");
        click("category_" + category);
        EXPECT_TRUE(m_session.waitForProperty("category_" + category, "checked", "true"));
        return waitStill(5);
    }
    // Until two screenshots a moment apart agree: the plan frames the house after loading,
    // and a switch of view takes many frames.
    QImage waitStill(int seconds = 20) { return m_session.settle(seconds); }
    // The house's walls: the box of the plan's dark grey wall fill below the tool bar. Only fill
    // at least 6 pixels across both ways counts, so the panels' dark text does not.
    static QRect wallBox(const QImage& image)
    {
        return dmvtest::patchBox(QRect(0, 50, 1024, 550),
                                 [&](int x, int y) { return dmvtest::isWallFill(image.pixelColor(x, y)); });
    }
    // Pixels in the rectangle that pass the test.
    template <typename Test>
    static int pixels(const QImage& image, const QRect& area, Test test)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += test(image.pixelColor(x, y));
        return count;
    }
    // Much bluer than red: the selected colour.
    static int bluePixels(const QImage& image, const QRect& area)
    {
        return pixels(image, area, [](const QColor& c) { return c.blue() > 180 && c.red() < 120; });
    }
    // Squares of magenta and of sky blue, as the user's picture.
    static QImage checker()
    {
        QImage picture(64, 64, QImage::Format_RGB888);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixelColor(x, y, ((x / 8 + y / 8) % 2) ? QColor(255, 0, 255) : QColor(0, 192, 255));
        return picture;
    }
    // Pixels of the picture's magenta squares, lit or in shade.
    static int magentaPixels(const QImage& image, const QRect& area)
    {
        return pixels(image, area, [](const QColor& c) { return c.red() > 90 && c.blue() > 90 && c.green() < c.red() / 3; });
    }
    static int differing(const QImage& a, const QImage& b, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                count += a.pixelColor(x, y) != b.pixelColor(x, y);
        return count;
    }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
    }
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    bool undoable() { return m_session.control("undoButton").enabled; }
    bool redoable() { return m_session.control("redoButton").enabled; }
    // A real pointer drag in ten steps, the button held throughout.
    void drag(const QPoint& from, const QPoint& to)
    {
        const QString id = QString::number(m_window);
        QStringList args{"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        for (int step = 1; step <= 10; ++step) {
            const QPoint p = from + (to - from) * step / 10;
            args << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(p.x())
                 << QString::number(p.y());
        }
        args << "sleep" << "0.3" << "mouseup" << "1";
        m_session.run("xdotool", args);
    }
    // A screenshot kept for a look, taken once it shows what is asked (30 seconds at most).
    template <typename Shows>
    QImage shotWhen(const QString& name, Shows shows)
    {
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-walls-" + name + ".png", shows, 30);
    }
    QImage shot(const QString& name)
    {
        const QImage image = m_session.screenshot();
        image.save(QDir::tempPath() + "/domovia-walls-" + name + ".png");
        return image;
    }
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(WallSession, ASelectedWallShowsBothDimensionsInTheSelectedColour)
{
    const QImage before = shot("plan");
    const QRect house = wallBox(before);
    ASSERT_GT(house.width(), 200) << "no house in the plan";
    // The bottom wall of the left room, between its window and its door: the middle of the
    // lowest run of wall fill in that column (openings reach past the wall's faces).
    const int column = house.left() + house.width() * 3 / 10;
    int runEnd = -1, runStart = -1;
    for (int y = house.bottom(); y > house.top() && runStart < 0; --y) {
        const bool fill = isWallFill(before.pixelColor(column, y));
        if (fill && runEnd < 0)
            runEnd = y;
        else if (!fill && runEnd >= 0)
            runStart = y + 1;
    }
    ASSERT_GT(runStart, 0) << "no bottom wall under x " << column;
    click(QPoint(column, (runStart + runEnd) / 2));
    // Selected: the context panel says so.
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
    const QImage selected = waitStill(5);
    selected.save(QDir::tempPath() + "/domovia-walls-selected.png");
    const QRect below(house.left() - 20, house.bottom() + 40, house.width() / 2 + 40, 200);
    EXPECT_EQ(bluePixels(before, below), 0);
    EXPECT_GT(bluePixels(selected, below), 60) << "no outer dimension line below the selected wall";
    // The inner one stands in the room, in the same colour.
    const QRect inside(house.left() + 10, house.top() + 10, house.width() / 2 - 20, house.height() - 20);
    EXPECT_GT(bluePixels(selected, inside), bluePixels(before, inside) + 60);
    finish();
}

TEST_F(WallSession, ATileDraggedOntoAWallIn3DIsOneUndoStep)
{
    openMaterials("Carrelages");
    const dmvtest::ProgramSession::Control tile = m_session.waitForControl(kBlackTile);
    ASSERT_TRUE(tile.shown());
    const QImage before = waitStill(5);
    before.save(QDir::tempPath() + "/domovia-walls-3d-before.png");
    ASSERT_FALSE(undoable());
    ASSERT_FALSE(redoable());
    // Onto the inner face of the top room near its corner, seen from above in the opening view:
    // every face of the room takes it.
    const QPoint face(627, 312);
    const QRect around(face.x() - 120, face.y() - 60, 240, 300);
    drag(tile.centre(), face);
    ASSERT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000)) << "no undo step";
    const QImage painted = waitStill(5);
    painted.save(QDir::tempPath() + "/domovia-walls-3d-painted.png");
    EXPECT_GT(differing(before, painted, around), 20) << "the wall did not take the tile";
    EXPECT_FALSE(redoable());
    click("undoButton");
    // One undo takes it all back, and nothing more is left to undo.
    ASSERT_TRUE(dmvtest::waitFor([&] { return !undoable() && redoable(); }, 10000));
    const QImage undone = waitStill(5);
    undone.save(QDir::tempPath() + "/domovia-walls-3d-undone.png");
    EXPECT_LT(differing(before, undone, around), 5);
    finish();
}

// A colour from the favourites and a picture the user imported, painted on the walls, saved,
// and shown again after the program is closed and started again; the project keeps both files.
class WallMaterialsSession : public WallSession {
protected:
    void SetUp() override
    {
        seedLibrary();
        WallSession::SetUp();
    }
    QString projects() const { return m_session.dataFolder() + "/projects"; }
    // What the texture import leaves in the library, and a favourite paint tinted red, as the
    // library and the catalogue keep them.
    void seedLibrary()
    {
        const QString pictures = projects() + "/ImportedTextures";
        ASSERT_TRUE(QDir().mkpath(pictures + "/Materials"));
        ASSERT_TRUE(checker().save(pictures + "/checker.png"));
        proto::engine3D::Material material;
        material.set_name("checker");
        proto::engine3D::Pass* pass = material.add_passes();
        proto::engine3D::TextureSlot* slot = pass->add_texture_slots();
        slot->set_texture_name("checker.png");
        slot->set_imported(true);
        // The pass a picture's material gets: white, unlit by its own colours.
        pass->mutable_diffuse_color()->set_x(1.0f);
        pass->mutable_diffuse_color()->set_y(1.0f);
        pass->mutable_diffuse_color()->set_z(1.0f);
        pass->mutable_diffuse_color()->set_w(1.0f);
        for (proto::math::Vector3f* colour : {pass->mutable_specular_color(), pass->mutable_ambient_color()}) {
            colour->set_x(0.0f);
            colour->set_y(0.0f);
            colour->set_z(0.0f);
        }
        pass->set_shininess(0.0f);
        proto::math::Transform2f* placement = pass->mutable_texture_coordinate_transform();
        placement->mutable_position()->set_x(0.0f);
        placement->mutable_position()->set_y(0.0f);
        placement->mutable_orientation()->set_s(0.0f);
        placement->mutable_orientation()->set_c(1.0f);
        placement->mutable_scale()->set_x(1.0f);
        placement->mutable_scale()->set_y(1.0f);
        pass->set_shader_program_auto_selection_mask(30);
        ProgramSession::write(pictures + "/Materials/checker.mat", QByteArray::fromStdString(material.SerializeAsString()));

        proto::core::ApplicationData data;
        proto::core::FavoriteMaterial* paint = data.add_favorite_materials();
        paint->set_id("paint_white");
        paint->mutable_overlaycolor()->set_x(230.0f);
        paint->mutable_overlaycolor()->set_y(30.0f);
        paint->mutable_overlaycolor()->set_z(30.0f);
        paint->mutable_overlaycolorindexes()->set_x(3.0f);
        paint->mutable_overlaycolorindexes()->set_y(7.0f);
        paint->set_imported(false);
        paint->set_filepath("");
        ProgramSession::write(m_session.dataFolder() + "/application.data",
                              QByteArray::fromStdString(data.SerializeAsString()));
    }
    // Pixels of the red paint, lit or in shade: red well above green and blue.
    static int redPixels(const QImage& image, const QRect& area)
    {
        return pixels(image, area, [](const QColor& c) {
            return c.red() > 150 && c.red() - c.green() > 60 && std::abs(c.green() - c.blue()) < 30;
        });
    }
    bool shows(const QImage& image) const
    {
        return redPixels(image, kFrontFace) > 100 && magentaPixels(image, kEndFace) > 50;
    }
};

TEST_F(WallMaterialsSession, APaintedAndAnImportedMaterialComeBackAfterARestart)
{
    const QImage before = openMaterials("FavoritesMaterials");
    before.save(QDir::tempPath() + "/domovia-walls-materials-before.png");
    ASSERT_EQ(redPixels(before, kFrontFace), 0);
    const ProgramSession::Control paint = m_session.waitForControl("tile_paint_white");
    ASSERT_TRUE(paint.shown());
    drag(paint.centre(), kFrontFace.center());
    ASSERT_TRUE(dmvtest::waitFor([&] { return redPixels(m_session.screenshot(), kFrontFace) > 100; }, 20000))
        << "the front wall did not take the colour";
    click("category_ImportedMaterials");
    const ProgramSession::Control picture = m_session.waitForControl("tile_checker");
    ASSERT_TRUE(picture.shown());
    drag(picture.centre(), kEndFace.center());
    const QImage painted = shotWhen("materials-painted", [&](const QImage& i) { return shows(i); });
    ASSERT_TRUE(shows(painted)) << "the end wall did not take the picture\n" << m_session.output().toStdString();
    finish();

    const QString project = projects() + "/0250";
    EXPECT_TRUE(QFile::exists(project + "/Materials/checker.mat"));
    EXPECT_TRUE(QFile::exists(project + "/checker.png"));
    EXPECT_TRUE(QFile::exists(project + "/Materials/paint_white_ovcole61e1ecolpic03contpic07.mat"));

    // Started again: the project opens with both, nothing of it deleted or missing.
    const int before2 = m_session.output().size();
    SetUpAgain();
    openMaterials("FavoritesMaterials");
    const QImage shown = shotWhen("materials-reopened", [&](const QImage& i) { return shows(i); });
    EXPECT_TRUE(shows(shown)) << "the walls lost their materials after the restart";
    const QString second = m_session.output().mid(before2);
    EXPECT_FALSE(second.contains("Can't load material")) << second.toStdString();
    EXPECT_FALSE(second.contains("Deleting unused Material")) << second.toStdString();
    EXPECT_FALSE(second.contains("Can't load texture")) << second.toStdString();
    finish();
    EXPECT_TRUE(QFile::exists(project + "/Materials/checker.mat"));
    EXPECT_TRUE(QFile::exists(project + "/checker.png"));
}

// A picture of the user's made a material through the catalogue: shown at once, painted on a
// wall, there again after a restart, and removed; a damaged file is said so and makes none.
TEST_F(WallSession, APictureImportedInTheCataloguePaintsAWallAndCanBeRemoved)
{
    const QString pictures = m_session.home() + "/Pictures";
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_TRUE(checker().save(pictures + "/checker.png"));
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(checker().save(&buffer, "PNG"));
    }
    // Its header says 64 x 64; the pixels never came.
    ProgramSession::write(pictures + "/cut.png", png.left(60));
    const QString imported = m_session.dataFolder() + "/projects/ImportedTextures";

    openMaterials("ImportedMaterials");
    ASSERT_EQ(m_session.property("catalogueTiles", "count"), "0");
    click("importPictureButton");
    ASSERT_TRUE(m_session.pickInFileDialog("Import a picture", pictures + "/checker.png"));
    const ProgramSession::Control tile = m_session.waitForControl("tile_checker");
    ASSERT_TRUE(tile.shown()) << m_session.output().toStdString();
    EXPECT_TRUE(QFile::exists(imported + "/checker.png"));
    EXPECT_TRUE(QFile::exists(imported + "/Materials/checker.mat"));
    waitStill(5);
    drag(tile.centre(), kEndFace.center());
    const QImage painted = shotWhen("picture-painted", [&](const QImage& i) { return magentaPixels(i, kEndFace) > 50; });
    ASSERT_GT(magentaPixels(painted, kEndFace), 50) << "the end wall did not take the picture";

    click("importPictureButton");
    ASSERT_TRUE(m_session.pickInFileDialog("Import a picture", pictures + "/cut.png"));
    EXPECT_TRUE(m_session.waitForProperty(
        "pictureImportNotice", "text", QString::fromUtf8("\u201ccut.png\u201d is not a picture that can be read: nothing was imported.")));
    shotWhen("picture-refused", [](const QImage&) { return true; });
    EXPECT_EQ(m_session.property("catalogueTiles", "count"), "1");
    EXPECT_EQ(QDir(imported).entryList(QDir::Files), QStringList{"checker.png"});
    finish();

    SetUpAgain();
    openMaterials("ImportedMaterials");
    const QImage reopened = shotWhen("picture-reopened", [&](const QImage& i) { return magentaPixels(i, kEndFace) > 50; });
    EXPECT_GT(magentaPixels(reopened, kEndFace), 50) << "the wall lost the picture after the restart";
    EXPECT_TRUE(m_session.control("pictureImportNotice").rect.isNull()) << "an old notice came back";
    ASSERT_TRUE(m_session.waitForControl("tile_checker").shown());
    click("removePicture_checker");
    EXPECT_TRUE(m_session.waitForControlGone("tile_checker"));
    shotWhen("picture-removed", [](const QImage&) { return true; });
    EXPECT_TRUE(QDir(imported).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(imported + "/Materials").entryList(QDir::Files).isEmpty());
    // What it painted keeps the project's own copy.
    EXPECT_GT(magentaPixels(m_session.screenshot(), kEndFace), 50);
    finish();
}

} // namespace
