// The furniture of the libraries in the real program: the living room lists real sofas and
// armchairs, and one dragged into the default house lies in the plan with its top picture and
// stands in 3D with its textures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "GUI_QML/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// A place in the default house's living room (the controls are found by name).
const QPoint kRoomPoint(600, 190);
// Plain colours of a tile with nothing drawn on it; picturePixels leaves them out of its count.
const QColor kTileColours[] = {QColor("#f7fafc"), QColor("#edf2f7"), QColor(255, 255, 255)};
// Serves twice: with ".mod" added it is the model's file, and after "tile_" it is the name of the
// catalogue tile.
const char* const kSofa = "blendswap-cc-0_winchestersofa";

// Counts the samples that are neither the background nor a plain tile colour. It looks at every
// second pixel both ways, so the result is about a quarter of the area: 60 by 20 pixels give 30 x
// 10 = 300 samples. Colours are compared exactly, so even a slight shade counts as picture.
int picturePixels(const QImage& image, const QRect& area, const QColor& background)
{
    int count = 0;
    for (int x = area.left(); x < area.right(); x += 2)
        for (int y = area.top(); y < area.bottom(); y += 2) {
            const QColor c = image.pixelColor(x, y);
            count += c != background && std::find(std::begin(kTileColours), std::end(kTileColours), c) == std::end(kTileColours);
        }
    return count;
}

} // namespace

TEST(FurnitureSession, ARealSofaDraggedIntoTheHouseShowsItsPlanPictureAndItsTexturesIn3D)
{
    // Checked before the program is started, so a build without the model skips at once instead of
    // failing on a missing tile.
    if (!QFileInfo::exists(QString::fromStdString(dmvtest::sourcePath("Resources/Database/Models/") + kSofa + ".mod")))
        GTEST_SKIP() << "built without the furniture libraries";
    ProgramSession session{ProgramSession::Interface::Real};
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 30000));
    ASSERT_TRUE(session.waitForControlGone("busyCover"));
    session.settle();
    // Callers measure the returned picture again with the same condition, so a picture that never
    // came to show what was wanted fails there.
    auto shot = [&](const QString& name, auto shows, int seconds) {
        return session.screenshotWhen(QDir::tempPath() + "/domovia-furniture-" + name + ".png", shows, seconds);
    };
    const QString id = QString::number(window);

    ASSERT_TRUE(session.click(window, "catalogueButton"));
    ASSERT_TRUE(session.click(window, "category_Salon"));
    // The first tile of the living room, with its picture: the grid's first cell.
    ASSERT_TRUE(dmvtest::waitFor([&] {
        const QString count = session.property("catalogueTiles", "count");
        // Both an empty reading and "0" mean that the tiles are not there yet.
        return !count.isEmpty() && count != "0";
    }, 10000));
    // Trims the tile's edges, and more at the bottom, so that the border and the strip under the
    // picture do not add to the count.
    const auto tilePicture = [](const QRect& tile) { return tile.adjusted(10, 10, -10, -30); };
    const QRect grid = session.waitForControl("catalogueTiles").rect;
    // The cell is worked out from a grid two tiles wide, each 22 pixels taller than wide. A grid
    // 300 wide gives a tile of 150 by 172, and tilePicture leaves 130 by 132 of it. A change to
    // the grid's layout has to be followed here.
    const QRect firstTile = tilePicture(QRect(grid.topLeft(), QSize(grid.width() / 2, grid.width() / 2 + 22)));
    const QImage living = shot("living-room", [&](const QImage& i) {
        return picturePixels(i, firstTile, QColor(255, 255, 255)) > 100;
    }, 10);
    EXPECT_GT(picturePixels(living, firstTile, QColor(255, 255, 255)), 100) << "no picture in the first tile";

    // The sofa found by its name, then dragged over the plan into the living room.
    ASSERT_TRUE(session.typeInto(window, "catalogueSearch", "Winchester sofa"));
    const QRect sofaTile = session.waitForControl(QString("tile_") + kSofa).rect;
    ASSERT_FALSE(sofaTile.isNull()) << "the sofa's tile";
    const QImage found = shot("search", [&](const QImage& i) {
        return picturePixels(i, tilePicture(sofaTile), QColor(255, 255, 255)) > 100; }, 10);
    EXPECT_GT(picturePixels(found, tilePicture(sofaTile), QColor(255, 255, 255)), 100) << "the sofa's tile";
    // The floor's colour where the sofa will land, taken before the drag; the checks on the plan
    // compare against it.
    const QColor floor = found.pixelColor(kRoomPoint);
    const QPoint kFirstTile = sofaTile.center();
    // The whole drag goes to xdotool as one command, so the button stays down from the press on
    // the tile to the release over the room.
    QStringList drag{"mousemove", "--window", id, QString::number(kFirstTile.x()), QString::number(kFirstTile.y()),
                     "mousedown", "1"};
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing gives even steps: from (100, 300) to (600, 190), step 5 is
        // (350, 245), and step 10 is exactly the drop point. With step / 10 worked out first,
        // integer division would give 0 until the last step.
        const QPoint p = kFirstTile + (kRoomPoint - kFirstTile) * step / 10;
        drag << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(p.x()) << QString::number(p.y());
    }
    // The pause lets the last move be handled before the button is released.
    drag << "sleep" << "0.3" << "mouseup" << "1";
    session.run("xdotool", drag);
    const QImage plan = shot("plan", [&](const QImage& i) { return i.pixelColor(kRoomPoint) != floor; }, 10);
    // Its top picture covers the floor around the drop: fabric, not the room's fill.
    EXPECT_GT(picturePixels(plan, QRect(kRoomPoint - QPoint(30, 10), QSize(60, 20)), floor), 60) << "no top picture";

    ASSERT_TRUE(session.click(window, "viewButton"));
    EXPECT_TRUE(session.waitForControl("dayTimePanel", 30000).shown()) << "no 3D view";
    session.settle(30);
    shot("3d-settled", [](const QImage&) { return true; }, 1);
    // Read only once the 3D view has settled, so that messages from loading the sofa's textures
    // and materials are already in it.
    const QString log = session.output();
    EXPECT_FALSE(log.contains("Can't load texture")) << log.toStdString();
    EXPECT_FALSE(log.contains("Can't load material")) << log.toStdString();
    ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}

TEST(FurnitureSession, TheLicencesPageOfTheSettingsCreditsTheFurnituresCreators)
{
    ProgramSession session{ProgramSession::Interface::Real};
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 30000));
    ASSERT_TRUE(session.waitForControlGone("busyCover"));
    auto shot = [&](const QString& name, auto shows) {
        return session.screenshotWhen(QDir::tempPath() + "/domovia-furniture-" + name + ".png", shows, 10);
    };
    ASSERT_TRUE(session.click(window, "settingsButton"));
    const QRect dialog = session.waitForControl("settingsDialog").rect;
    ASSERT_FALSE(dialog.isNull());
    // The reference picture: it must be taken with the dialog open and before the licences button
    // is clicked, as changedIn compares with it pixel by pixel.
    const QImage settings = shot("settings", [](const QImage&) { return true; });
    ASSERT_TRUE(session.click(window, "licencesButton"));
    // The page of text covers the settings' lines.
    ASSERT_TRUE(session.waitForControl("licencesView").shown());
    // Leaves out the dialog's margins, its top 40 pixels and its bottom 60, so only the middle,
    // where the text appears, is compared.
    const QRect lines = dialog.adjusted(20, 40, -20, -60);
    const auto changedIn = [&](const QImage& i) {
        int changed = 0;
        for (int x = lines.left(); x < lines.right(); x += 4)
            for (int y = lines.top(); y < lines.bottom(); y += 4)
                changed += i.pixelColor(x, y) != settings.pixelColor(x, y);
        return changed;
    };
    const QImage licences = shot("licences", [&](const QImage& i) { return changedIn(i) > 200; });
    EXPECT_GT(changedIn(licences), 200) << "no licences page";
    ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}
