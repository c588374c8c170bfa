// The interface's screens in the real program, driven as a user drives them: real clicks on
// the tool bar, the project library, the settings dialog and the catalogue, looked at
// through screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineF>
#include <QRegExp>

#include <unistd.h>

#include "Core/core.pb.h"
#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Places in the plan of the default house (the controls are found by name).
const QPoint kPlanDropPoint(300, 300);
const QColor kPanelColour(255, 255, 255);
const QColor kLibraryColour("#f2f4f7");

class ScreensSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        placeDefaultHouseAtTheOrigin();
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
        // The plan is looked at in fixed places: wait until the opened project has settled
        // in its view (its labels and dimension lines built), two screenshots agreeing.
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        m_session.settle();
    }

    // The places these sessions look at were measured with the plan's middle on the origin:
    // the library's copy of the default house is laid down before the first start with its
    // camera placed there (the library keeps a project folder it finds).
    void placeDefaultHouseAtTheOrigin()
    {
        const QDir source(QString::fromStdString(dmvtest::sourcePath("Resources/Projects/Allterran/0")));
        const QString target = m_session.dataFolder() + "/projects/0250";
        ASSERT_TRUE(QDir().mkpath(target));
        for (const QString& file : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.absoluteFilePath(file), target + "/" + file));
        QFile scene(target + "/project.proto");
        proto::core::SceneManager record;
        ASSERT_TRUE(scene.open(QIODevice::ReadOnly) && record.ParseFromString(scene.readAll().toStdString()));
        scene.close();
        proto::math::Vector3f* position = record.mutable_camera_manager()->mutable_position();
        position->set_x(0);
        position->set_y(0);
        position->set_z(0);
        ProgramSession::write(target + "/project.proto", QByteArray::fromStdString(record.SerializeAsString()));
    }

    // A place in the plan.
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
    }
    // A real pointer drag in ten steps, held a moment at the end before the release.
    void pointerDrag(const QPoint& from, const QPoint& to)
    {
        const QString id = QString::number(m_window);
        QStringList drag{"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        for (int step = 1; step <= 10; ++step) {
            const QPoint p = from + (to - from) * step / 10;
            drag << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(p.x())
                 << QString::number(p.y());
        }
        drag << "sleep" << "0.3" << "mouseup" << "1";
        m_session.run("xdotool", drag);
    }
    // The living room's coffee tables found in the catalogue: the middle of the second tile of
    // the grid's first row (a drag from there crosses a tile on its way); null when none shows.
    QPoint coffeeTableTile()
    {
        click("catalogueButton");
        click("category_Salon");
        if (!m_session.typeInto(m_window, "catalogueSearch", "Coffee table")
            || !dmvtest::waitFor([&] { return m_session.property("catalogueTiles", "count").toInt() >= 2; }, 10000))
            return QPoint();
        const QRect grid = control("catalogueTiles").rect;
        const int cell = grid.width() / 2;
        return QPoint(grid.left() + cell + cell / 2, grid.top() + (cell + 22) / 2);
    }
    // A control of the interface, once it shows and takes clicks.
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    ProgramSession::Control control(const QString& name) { return m_session.waitForControl(name); }
    bool undoable() { return m_session.control("undoButton").enabled; }
    // The settings dialog opened and closed round what happens in it.
    template <typename Change>
    void inSettings(Change change)
    {
        click("settingsButton");
        ASSERT_TRUE(control("settingsDialog").shown());
        change();
        click("closeSettingsButton");
        ASSERT_TRUE(m_session.waitForControlGone("settingsDialog"));
    }

    // Saved beside the test's own files for a look afterwards.
    QImage shot(const QString& name)
    {
        return shotWhen(name, [](const QImage&) { return true; });
    }

    template <typename Shows>
    QImage shotWhen(const QString& name, Shows shows, int seconds = 5)
    {
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-screens-" + name + ".png", shows, seconds);
    }

    int count(const QString& text) { return m_session.output().count(text); }

    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(ScreensSession, TheLibraryMakesAndOpensANewProject)
{
    // First launch: the default project is open, so the plan shows, not the library. The
    // window may show before the project has loaded on a busy machine.
    EXPECT_EQ(count("Loading project"), 1) << m_session.output().toStdString();
    EXPECT_FALSE(m_session.control("projectLibrary").shown());
    shot("start");
    click("projectsButton");
    ASSERT_TRUE(control("projectLibrary").shown());
    // The default project's tile with its thumbnail, alone.
    const QRect picture = control("projectPicture0").rect;
    EXPECT_FALSE(m_session.control("projectTile1").shown());
    const QImage library =
        shotWhen("library", [&](const QImage& i) { return i.pixelColor(picture.center()) != kLibraryColour; });
    EXPECT_NE(library.pixelColor(picture.center()), kLibraryColour);
    const QDir folder(m_session.dataFolder() + "/projects");
    const int before = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    click("newProjectButton");
    click("createProjectButton");
    ASSERT_TRUE(dmvtest::waitFor([&] { return count("Loading project") == 2; }, 10000))
        << m_session.output().toStdString();
    // Opening closes the library.
    EXPECT_TRUE(m_session.waitForControlGone("projectLibrary"));
    shot("new-project");
    EXPECT_FALSE(m_session.output().contains("Can't open project")) << m_session.output().toStdString();
    finish();
    // One more project folder, with its scene.
    const QStringList projects = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(projects.size(), before + 1) << projects.join(' ').toStdString();
    int scenes = 0;
    for (const QString& project : projects)
        scenes += QFileInfo::exists(folder.filePath(project + "/project.proto"));
    EXPECT_EQ(scenes, projects.size());
}

TEST_F(ScreensSession, ARenamedCardKeepsATitleAndItsFolder)
{
    click("projectsButton");
    ASSERT_TRUE(control("projectLibrary").shown());
    const QStringList folders = m_session.projectFolders();
    const QString before = m_session.property("projectTitle0", "text");
    ASSERT_FALSE(before.isEmpty());
    struct Case {
        QString typed, title;
    } cases[] = {
        {"   ", before},                     // blanks alone: the name it had
        {"  Villa  ", "Villa"},              // the blanks round it go
        {"../Villa/..", "../Villa/.."},      // only a name: no folder is made or left
    };
    for (const Case& c : cases) {
        // Typed into the field the button focuses (the lookup's answers lose blanks, so no
        // wait on the field's text).
        click("renameProjectButton0");
        ASSERT_TRUE(control("projectNameField0").shown());
        ASSERT_TRUE(m_session.typeKeys(m_window, "projectNameField0", c.typed));
        m_session.run("xdotool", {"key", "--window", QString::number(m_window), "Return"});
        EXPECT_TRUE(m_session.waitForProperty("projectTitle0", "text", c.title))
            << c.typed.toStdString() << " gave \"" << m_session.property("projectTitle0", "text").toStdString() << '"';
        // A renamed default project takes a user's number; the folders stay numbers.
        const QStringList now = m_session.projectFolders();
        EXPECT_EQ(now.size(), folders.size()) << c.typed.toStdString();
        EXPECT_TRUE(std::all_of(now.begin(), now.end(), [](const QString& f) { return QRegExp("\\d+").exactMatch(f); }))
            << now.join(' ').toStdString();
    }
    shot("renamed");
    finish();
}

TEST_F(ScreensSession, SettingsChangedInTheDialogAreSavedWhenItCloses)
{
    const QImage plan = shot("settings-before");
    click("settingsButton");
    const QRect dialogBox = control("settingsDialog").rect;
    ASSERT_FALSE(dialogBox.isNull());
    // The dialog in the middle, white, over a dimmed window.
    const QPoint inDialog(dialogBox.center().x(), dialogBox.bottom() - 4);
    const QPoint outside(dialogBox.left() - 40, dialogBox.center().y());
    const QImage dialog = shotWhen("settings", [&](const QImage& i) { return i.pixelColor(inDialog) == kPanelColour; });
    EXPECT_EQ(dialog.pixelColor(inDialog), kPanelColour);
    EXPECT_NE(dialog.pixelColor(outside), plan.pixelColor(outside));
    click("imperialButton");
    EXPECT_TRUE(m_session.waitForProperty("imperialButton", "checked", "true"));
    click("closeSettingsButton");
    // Closed: the plan again where the dialog stood.
    EXPECT_TRUE(m_session.waitForControlGone("settingsDialog"));
    const QImage closed = shotWhen(
        "settings-closed", [&](const QImage& i) { return i.pixelColor(inDialog) == plan.pixelColor(inDialog); });
    EXPECT_EQ(closed.pixelColor(inDialog), plan.pixelColor(inDialog));
    bool inMeters = true;
    ASSERT_TRUE(m_session.withSettings(true, [&](core::Settings& stored) {
        inMeters = stored.isInMeters();
        return true;
    }));
    EXPECT_FALSE(inMeters);
    finish();
}

TEST_F(ScreensSession, TheCameraControlIsWrittenHoweverTheSettingsAreLeft)
{
    // It is the one setting that does not write itself: the dialog's leaving writes it.
    struct Case {
        const char* control;
        bool besideTheDialog;
    } cases[] = {{"Stick", true}, {"Arrow", false}};
    for (const Case& c : cases) {
        click("settingsButton");
        const QRect dialog = control("settingsDialog").rect;
        ASSERT_FALSE(dialog.isNull());
        click(QString("cameraControl_") + c.control);
        ASSERT_TRUE(m_session.waitForProperty(QString("cameraControl_") + c.control, "checked", "true"));
        if (c.besideTheDialog)
            click(QPoint(dialog.left() / 2, dialog.center().y()));
        else
            click("closeSettingsButton");
        ASSERT_TRUE(m_session.waitForControlGone("settingsDialog")) << c.control;
        EXPECT_TRUE(dmvtest::waitFor([&] {
            return m_session.withSettings(true, [&](core::Settings& s) { return s.getCameraControl() == c.control; });
        }, 5000)) << c.control;
    }
    finish();
}

TEST_F(ScreensSession, RoomNamesTurnedOnShowEachRoomsLabelInThePlan)
{
    // Where the default house's two labels stand, clear of walls and furniture outlines.
    const QRect labels[] = {QRect(590, 183, 100, 30), QRect(820, 183, 75, 30)};
    const auto dark = [&](const QImage& image, const QRect& r) {
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                n += qGray(image.pixel(x, y)) < 120;
        return n;
    };
    const QImage off = shot("labels-off");
    for (const QRect& r : labels)
        EXPECT_EQ(dark(off, r), 0) << "a label shows with room names off";
    inSettings([&] { click("roomNamesSwitch"); });
    const QImage on = shotWhen("labels-on", [&](const QImage& i) { return dark(i, labels[1]) > 0; });
    // Text in the skin's name colour: a few dozen dark pixels per label.
    for (const QRect& r : labels)
        EXPECT_GT(dark(on, r), 40) << "no label text at " << r.x() << "," << r.y();
    finish();
}

TEST_F(ScreensSession, ANewWallsGripsKeepTheirSizeInPixels)
{
    // A free wall drawn left of the house, then selected.
    click("wallTool");
    const QString id = QString::number(m_window);
    QStringList drag{"mousemove", "--window", id, "100", "450", "mousedown", "1"};
    for (int x = 150; x <= 400; x += 50)
        drag << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(x) << "450";
    drag << "sleep" << "0.3" << "mouseup" << "1";
    m_session.run("xdotool", drag);
    ASSERT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000)) << "no wall drawn";
    click("selectTool");
    click(QPoint(250, 450));
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
    // The span of the dark picture outlines inside a band, across it or down it.
    const auto extent = [](const QImage& image, const QRect& band, bool across) {
        int low = 1 << 20, high = -1;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (qGray(image.pixel(x, y)) < 80) {
                    low = std::min(low, across ? x : y);
                    high = std::max(high, across ? x : y);
                }
        return high - low;
    };
    const QRect faceBand(60, 392, 420, 19);
    const QImage selected = shotWhen("wall-grips", [&](const QImage& i) { return extent(i, faceBand, true) > 0; });
    // The face grip is 120 units wide and a control point 75: at this zoom about as many pixels
    // (their pictures leave a margin).
    const int faceGrip = extent(selected, faceBand, true);
    EXPECT_GT(faceGrip, 90);
    EXPECT_LT(faceGrip, 140);
    // The wall's start, where the drag was pressed: its grip seen down a column, left of the
    // face grips.
    int endGrip = 0;
    for (int x = 60; x < 160; x += 4)
        endGrip = std::max(endGrip, extent(selected, QRect(x, 400, 1, 100), false));
    EXPECT_GT(endGrip, 50);
    EXPECT_LT(endGrip, 90);
    finish();
}

TEST_F(ScreensSession, TheCatalogueListsACategorysObjectsWithTheirPictures)
{
    const QImage before = shot("catalogue-closed");
    click("catalogueButton");
    click("category_Salon");
    // The living room lists many: the sofa found by its name.
    ASSERT_TRUE(m_session.typeInto(m_window, "catalogueSearch", "Three-seat sofa"));
    // The panel on the right, and tiles under the categories that differ from the panel.
    const QRect browser = control("catalogueBrowser").rect;
    const QRect tile = control("tile_sofa_three").rect;
    ASSERT_FALSE(tile.isNull());
    EXPECT_GT(browser.left(), m_session.control("toolBar").rect.width() / 2);
    EXPECT_TRUE(browser.contains(tile));
    const QPoint inPanel(browser.right() - 10, browser.top() + 40);
    const auto pictured = [&](const QImage& i) {
        int picture = 0;
        for (int x = tile.left() + 10; x < tile.right() - 10; x += 4)
            for (int y = tile.top() + 10; y < tile.bottom() - 30; y += 4)
                picture += i.pixelColor(x, y) != QColor("#f7fafc") && i.pixelColor(x, y) != QColor("#edf2f7");
        return picture;
    };
    const QImage open = shotWhen("catalogue", [&](const QImage& i) { return pictured(i) > 50; });
    EXPECT_EQ(open.pixelColor(inPanel), kPanelColour);
    EXPECT_NE(before.pixelColor(inPanel), kPanelColour);
    EXPECT_GT(pictured(open), 50) << "no object picture in the first tile";

    // A click on the tile turns the object in 3D beside the catalogue, on the preview's grey;
    // a drag over it turns it.
    click("tile_sofa_three");
    const QRect previewBox = control("objectPreview").rect;
    ASSERT_FALSE(previewBox.isNull());
    EXPECT_LT(previewBox.right(), browser.left());
    const QPoint corner = previewBox.topLeft() + QPoint(4, 4);
    const QImage preview = shotWhen(
        "preview", [&](const QImage& i) { return i.pixelColor(corner) == QColor(245, 245, 245); });
    EXPECT_EQ(preview.pixelColor(corner), QColor(245, 245, 245));
    const auto inPreview = [&](const std::function<bool(const QPoint&)>& counts) {
        int n = 0;
        for (int x = previewBox.left() + 4; x < previewBox.right() - 4; x += 5)
            for (int y = previewBox.top() + 4; y < previewBox.bottom() - 4; y += 5)
                n += counts(QPoint(x, y));
        return n;
    };
    EXPECT_GT(inPreview([&](const QPoint& p) { return preview.pixelColor(p) != QColor(245, 245, 245); }), 100)
        << "no model in the preview";
    const QString id = QString::number(m_window);
    const QPoint from = previewBox.center() - QPoint(40, 20);
    m_session.run("xdotool", {"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y()),
                              "mousedown", "1", "mousemove", "--window", id, QString::number(from.x() + 60),
                              QString::number(from.y() + 20), "mousemove", "--window", id,
                              QString::number(from.x() + 110), QString::number(from.y() + 40), "mouseup", "1"});
    const auto turnedFrom = [&](const QImage& i) {
        return inPreview([&](const QPoint& p) { return i.pixelColor(p) != preview.pixelColor(p); });
    };
    const QImage turned = shotWhen("preview-turned", [&](const QImage& i) { return turnedFrom(i) > 20; });
    EXPECT_GT(turnedFrom(turned), 20) << "the drag did not turn the model";
    finish();
}

TEST_F(ScreensSession, ASearchThatFindsNothingSaysSo)
{
    click("catalogueButton");
    ASSERT_TRUE(control("catalogueHint").shown());
    const QString idle = m_session.property("catalogueHint", "text");
    // Odd characters are only text to look for; then a search with hits hides the hint.
    const QString odd = QString::fromUtf8("é(*[%");
    ASSERT_TRUE(m_session.typeInto(m_window, "catalogueSearch", odd));
    EXPECT_TRUE(m_session.waitForProperty("catalogueHint", "text", QString::fromUtf8("Nothing in the catalogue matches “%1”.").arg(odd)))
        << m_session.property("catalogueHint", "text").toStdString();
    click("category_Salon");
    EXPECT_TRUE(control("catalogueHint").shown());
    ASSERT_TRUE(m_session.typeInto(m_window, "catalogueSearch", "sofa"));
    EXPECT_TRUE(m_session.waitForControlGone("catalogueHint"));
    // Back to no search in the picked category: its objects, then nothing picked, the first hint.
    ASSERT_TRUE(m_session.click(m_window, "catalogueSearch"));
    ASSERT_TRUE(m_session.keysTo(m_window, "catalogueSearch", {"ctrl+a", "BackSpace"}));
    ASSERT_TRUE(m_session.waitForProperty("catalogueSearch", "text", ""));
    EXPECT_FALSE(m_session.control("catalogueHint").shown());
    click("category_Salon");
    EXPECT_TRUE(m_session.waitForProperty("catalogueHint", "text", idle));
    shot("search-nothing");
    finish();
}

TEST_F(ScreensSession, ATileDraggedOntoThePlanLeavesItsObjectThereAsOneUndoStep)
{
    const QPoint kCoffeeTableTile = coffeeTableTile();
    ASSERT_FALSE(kCoffeeTableTile.isNull()) << "no coffee tables in the catalogue";
    const QColor empty = shot("drop-before").pixelColor(kPlanDropPoint);
    // A real pointer drag: across the tile grid first (which scrolls on a vertical drag), then
    // over the plan, so the grid must not take the pointer on the way.
    pointerDrag(kCoffeeTableTile, kPlanDropPoint);
    const QImage dropped =
        shotWhen("dropped", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) != empty; });
    EXPECT_NE(dropped.pixelColor(kPlanDropPoint), empty) << "no object where the tile was dropped";
    // One undo takes the whole drop away.
    click("undoButton");
    const QImage undone =
        shotWhen("drop-undone", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) == empty; });
    EXPECT_EQ(undone.pixelColor(kPlanDropPoint), empty);
    finish();
}

// A tile dragged over the plan whose press is taken away (the window hidden under the pointer)
// leaves the plan as it was, with nothing to undo; the next drag of it is dropped as one step.
TEST_F(ScreensSession, ATileDragWhosePressIsTakenAwayLeavesNothingOnThePlan)
{
    const QPoint tile = coffeeTableTile();
    ASSERT_FALSE(tile.isNull()) << "no coffee tables in the catalogue";
    const QColor empty = shot("cancel-before").pixelColor(kPlanDropPoint);
    const QString id = QString::number(m_window);
    QStringList over{"mousemove", "--window", id, QString::number(tile.x()), QString::number(tile.y()), "mousedown", "1"};
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = tile + (kPlanDropPoint - tile) * step / 10;
        over << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(p.x()) << QString::number(p.y());
    }
    m_session.run("xdotool", over);
    const QImage dragged = shotWhen("cancel-over", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) != empty; });
    ASSERT_NE(dragged.pixelColor(kPlanDropPoint), empty) << "no object follows the tile";
    m_session.run("xdotool", {"windowunmap", "--sync", id, "sleep", "0.5", "windowmap", "--sync", id, "sleep", "0.5",
                              "mouseup", "1"});
    const QImage after = shotWhen("cancel-after", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) == empty; });
    EXPECT_EQ(after.pixelColor(kPlanDropPoint), empty) << "the object of a drag taken away stays on the plan";
    EXPECT_FALSE(undoable());

    pointerDrag(tile, kPlanDropPoint);
    const QImage dropped = shotWhen("cancel-dropped", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) != empty; });
    EXPECT_NE(dropped.pixelColor(kPlanDropPoint), empty) << "no object where the tile was dropped";
    EXPECT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000));
    click("undoButton");
    const QImage undone = shotWhen("cancel-undone", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) == empty; });
    EXPECT_EQ(undone.pixelColor(kPlanDropPoint), empty);
    EXPECT_FALSE(m_session.output().contains("A previous command group was not ended"));
    finish();
}

TEST_F(ScreensSession, AStarredMaterialIsListedAmongTheFavourites)
{
    click("catalogueButton");
    click("materialsTab");
    click("category_FavoritesMaterials");
    ASSERT_TRUE(m_session.waitForProperty("category_FavoritesMaterials", "checked", "true"));
    // No favourite yet: no tile.
    EXPECT_FALSE(m_session.control("tile_floor_oak").shown());
    shot("no-favourite");
    click("category_Parquets");
    click("favouriteStar_floor_oak");
    EXPECT_TRUE(m_session.waitForProperty("favouriteStar_floor_oak", "on", "true"));
    click("category_FavoritesMaterials");
    // Listed there, with its picture.
    const QRect tile = control("tile_floor_oak").rect;
    ASSERT_FALSE(tile.isNull());
    EXPECT_NE(shotWhen("favourite", [&](const QImage& i) { return i.pixelColor(tile.center()) != kPanelColour; })
                  .pixelColor(tile.center()),
              kPanelColour);
    finish();
}

TEST_F(ScreensSession, TheViewButtonGoesTo3DWithItsDayTimeControlsAndBack)
{
    EXPECT_FALSE(m_session.control("dayTimePanel").shown());
    shot("2d");
    click("viewButton");
    // The day-time controls come with the 3D view; the view with its effects draws slowly under
    // llvmpipe when other GL tests run beside.
    const QRect panel = control("dayTimePanel").rect;
    ASSERT_FALSE(panel.isNull()) << "no day-time panel in 3D";
    const QPoint inPanel(panel.center().x(), panel.bottom() - 3);
    const QImage view = shotWhen("3d", [&](const QImage& i) { return i.pixelColor(inPanel).lightness() > 200; }, 30);
    EXPECT_GT(view.pixelColor(inPanel).lightness(), 200);
    m_session.settle(30);
    click("viewButton");
    EXPECT_TRUE(m_session.waitForControlGone("dayTimePanel", 30000));
    shot("back-to-2d");
    finish();
}

namespace {

const QPoint kRoomTool(318, 24);
// Two rooms side by side below the default house, clear of the context panel.
const QPoint kFirstRoom[2] = {QPoint(330, 360), QPoint(480, 520)};
const QPoint kSecondRoom[2] = {QPoint(480, 360), QPoint(640, 520)};

// The plan colour at a point before and after, as it shows the fill of what was drawn there.
bool changed(const QImage& before, const QImage& after, const QPoint& at)
{
    return before.pixelColor(at) != after.pixelColor(at);
}

// Dark pixels (label text, wall ink) in a box.
int darkIn(const QImage& image, const QRect& box)
{
    int n = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            n += qGray(image.pixel(x, y)) < 120;
    return n;
}

} // namespace

TEST_F(ScreensSession, TwoRoomsTracedSideBySideShowTheirFillsAndLabelsInThePlanAndStandIn3D)
{
    // Every room's name shows, not only the selected one's.
    inSettings([&] { click("roomNamesSwitch"); });
    const QImage empty = shot("rooms-before");
    click("roomTool");
    const QString id = QString::number(m_window);
    for (const QPoint* room : {kFirstRoom, kSecondRoom}) {
        QStringList drag{"mousemove", "--window", id, QString::number(room[0].x()), QString::number(room[0].y()),
                         "mousedown", "1"};
        for (int i = 1; i <= 6; ++i) {
            const QPoint at = room[0] + (room[1] - room[0]) * i / 6;
            drag << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(at.x())
                 << QString::number(at.y());
        }
        drag << "sleep" << "0.3" << "mouseup" << "1";
        m_session.run("xdotool", drag);
    }
    // Inside each room, clear of labels and grips; the drags snapped to the grid.
    const QPoint inFirst(376, 407), inSecond(560, 415), inHouse(543, 266);
    const QImage plan = shotWhen("rooms-2d", [&](const QImage& i) { return changed(empty, i, inSecond); });
    // Both rooms are filled, the first as the house's rooms (the second shows selected), each
    // with its name and area, and the grid still shows beside them.
    EXPECT_TRUE(changed(empty, plan, inFirst)) << "no fill in the first room";
    EXPECT_TRUE(changed(empty, plan, inSecond)) << "no fill in the second room";
    EXPECT_EQ(plan.pixelColor(inFirst), plan.pixelColor(inHouse));
    EXPECT_GT(darkIn(plan, QRect(385, 437, 64, 34)), 30) << "no label in the first room";
    EXPECT_GT(darkIn(plan, QRect(544, 437, 64, 34)), 30) << "no label in the second room";
    EXPECT_EQ(plan.pixelColor(700, 450), empty.pixelColor(700, 450)) << "the grid beside the rooms changed";
    // The second room started on the first one's corner: they share one wall down the middle.
    EXPECT_GT(darkIn(plan, QRect(477, 425, 11, 45)), 300);

    click("viewButton");
    EXPECT_TRUE(m_session.waitForControl("dayTimePanel", 30000).shown()) << "no 3D view";
    const QPoint inHouse3D(inHouse);
    shotWhen("rooms-3d", [&](const QImage& i) { return i.pixelColor(inHouse3D) != plan.pixelColor(inHouse3D); }, 30);
    m_session.settle(30);
    click("viewButton");
    EXPECT_TRUE(m_session.waitForControlGone("dayTimePanel", 30000));
    // Two steps: each room is one.
    click("undoButton");
    click("undoButton");
    const QImage undone = shotWhen("rooms-undone", [&](const QImage& i) { return !changed(empty, i, inFirst); });
    EXPECT_FALSE(changed(empty, undone, inFirst));
    EXPECT_FALSE(changed(empty, undone, inSecond));
    finish();
}

namespace {

// The plan's dark ink (walls and their outline) below the bar and away from the context
// panel's place.
int wallInk(const QImage& shot, const QRect& panel)
{
    int ink = 0;
    for (int y = 50; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            ink += !panel.contains(x, y) && qGray(shot.pixel(x, y)) < 140;
    return ink;
}

// Where a wall is drawn, away from the panel: a point inside a run of wall fill.
QPoint wallPoint(const QImage& shot)
{
    const QColor fill("#4a5568");
    for (int y = 320; y < shot.height() - 20; ++y)
        for (int x = 300; x < shot.width() - 20; ++x)
            if (shot.pixelColor(x, y) == fill && shot.pixelColor(x + 2, y) == fill && shot.pixelColor(x, y + 2) == fill)
                return QPoint(x + 1, y + 1);
    for (int y = 60; y < shot.height() - 20; ++y)
        for (int x = 300; x < shot.width() - 20; ++x)
            if (shot.pixelColor(x, y) == fill && shot.pixelColor(x + 2, y) == fill && shot.pixelColor(x, y + 2) == fill)
                return QPoint(x + 1, y + 1);
    return QPoint();
}

} // namespace

TEST_F(ScreensSession, AWallsThicknessTypedInTheContextPanelIsOneUndoStep)
{
    const QImage plan = shot("context-before");
    const QPoint wall = wallPoint(plan);
    ASSERT_FALSE(wall.isNull()) << "no wall in the default project's plan";
    ASSERT_FALSE(m_session.control("contextPlate").shown());
    click(wall);
    // Selected: the panel stands under the bar on the left.
    const QRect panel = control("contextPlate").rect.adjusted(-4, -4, 4, 4);
    ASSERT_FALSE(panel.isNull());
    EXPECT_LT(panel.center().x(), m_session.control("toolBar").rect.center().x());
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
    const QImage selected = shot("context-wall");
    const int thin = wallInk(selected, panel);

    ASSERT_TRUE(m_session.typeInto(m_window, "wallThicknessInput", "0.6"));
    m_session.run("xdotool", {"key", "--window", QString::number(m_window), "Return"});
    const QImage thick = shotWhen("context-thick", [&](const QImage& i) { return wallInk(i, panel) > thin + 200; });
    EXPECT_GT(wallInk(thick, panel), thin + 200) << "the wall did not thicken";

    // One undo takes the whole change back, and nothing is left to undo.
    click("undoButton");
    const QImage undone = shotWhen("context-undone", [&](const QImage& i) { return wallInk(i, panel) < thin + 100; });
    EXPECT_NEAR(wallInk(undone, panel), thin, 100);
    EXPECT_TRUE(dmvtest::waitFor([&] { return !undoable(); }, 10000));
    finish();
}

TEST_F(ScreensSession, AWallSplitFromTheContextPanelIsOneUndoStep)
{
    const QImage plan = shot("split-before");
    const QPoint wall = wallPoint(plan);
    ASSERT_FALSE(wall.isNull());
    ASSERT_FALSE(undoable());
    click(wall);
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
    // Split: the selection goes with the old wall, and there is one step to undo.
    click("contextSplit");
    EXPECT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000));
    EXPECT_TRUE(m_session.waitForControlGone("contextPlate"));
    shot("split-done");
    click("undoButton");
    EXPECT_TRUE(dmvtest::waitFor([&] { return !undoable(); }, 10000));
    shot("split-undone");
    finish();
}

// The front wall holds the entrance door and a window: split from the context panel, the house
// saved after it has both where they stood.
TEST_F(ScreensSession, AWallSplitFromTheContextPanelKeepsItsDoorAndWindowInPlace)
{
    const QString saved = m_session.dataFolder() + "/projects/0250/project.proto";
    const auto read = [&] {
        QFile file(saved);
        proto::core::SceneManager record;
        if (!file.open(QIODevice::ReadOnly) || !record.ParseFromString(file.readAll().toStdString()))
            record.Clear();
        return record;
    };
    // Where each opening of the ground floor stands, by catalogue name and order.
    const auto openings = [](const proto::core::SceneManager& record) {
        std::vector<std::pair<std::string, QPointF>> out;
        if (record.architecture_site_manager().architecture_sites_size() == 0)
            return out;
        for (const proto::arch::Object& object :
             record.architecture_site_manager().architecture_sites(0).architecture().storeys(0).objects())
            if (object.constraint_type_deprecated() == 2)
                out.emplace_back(object.type_name(),
                                 QPointF(object.transform().position().x(), object.transform().position().y()));
        return out;
    };
    const proto::core::SceneManager before = read();
    const auto placed = openings(before);
    ASSERT_GE(placed.size(), 2u);

    // The front wall is the lowest one drawn in the plan; along it the door and the window
    // interrupt its fill: the second run of fill lies between them.
    const QImage plan = shot("split-front-before");
    const QColor fill("#4a5568");
    int row = -1;
    for (int y = plan.height() - 20; y > 60 && row < 0; --y)
        for (int x = 300; x < plan.width() - 20 && row < 0; ++x)
            if (plan.pixelColor(x, y) == fill && plan.pixelColor(x, y - 2) == fill)
                row = y - 2;
    ASSERT_GE(row, 0);
    std::vector<std::pair<int, int>> runs;
    for (int x = 300; x < plan.width(); ++x) {
        const bool inside = plan.pixelColor(x, row) == fill;
        if (inside && (runs.empty() || runs.back().second != x - 1))
            runs.emplace_back(x, x);
        else if (inside)
            runs.back().second = x;
    }
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const auto& r) { return r.second - r.first < 8; }),
               runs.end());
    ASSERT_GE(runs.size(), 3u) << "the front wall shows no two openings";
    click(QPoint((runs[1].first + runs[1].second) / 2, row));
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
    click("contextSplit");
    EXPECT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000));
    ASSERT_TRUE(dmvtest::waitFor([&] { return read().SerializeAsString() != before.SerializeAsString() &&
                                              read().architecture_site_manager().architecture_sites_size() > 0; },
                                 20000))
        << "the split house was not saved";
    shot("split-front-done");
    const auto after = openings(read());
    ASSERT_EQ(after.size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(after[i].first, placed[i].first);
        EXPECT_LT(QLineF(after[i].second, placed[i].second).length(), 0.01)
            << placed[i].first << " went from (" << placed[i].second.x() << ", " << placed[i].second.y() << ") to ("
            << after[i].second.x() << ", " << after[i].second.y() << ")";
    }
    finish();
}

TEST_F(ScreensSession, ARoomsContextPanelRenamesItAndSwitchesItsCeiling)
{
    click(QPoint(690, 261));
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room"));
    const QRect label(585, 175, 120, 45);
    const QImage selected = shot("room-selected");
    const QImage named = selected.copy(label);

    // A typed name shows in the plan, and one undo brings the old one back.
    ASSERT_TRUE(m_session.typeInto(m_window, "nameInput", "Atelier"));
    m_session.run("xdotool", {"key", "--window", QString::number(m_window), "Return"});
    EXPECT_NE(shotWhen("room-renamed", [&](const QImage& i) { return i.copy(label) != named; }).copy(label), named);
    EXPECT_EQ(m_session.property("nameInput", "text"), "Atelier");
    click("undoButton");
    EXPECT_EQ(shotWhen("room-name-undone", [&](const QImage& i) { return i.copy(label) == named; }).copy(label), named);

    // The ceiling button shows the room's own state: off after a click, on after another.
    EXPECT_EQ(m_session.property("contextCeiling", "checked"), "true");
    click("contextCeiling");
    EXPECT_TRUE(m_session.waitForProperty("contextCeiling", "checked", "false"));
    shot("room-no-ceiling");
    click("contextCeiling");
    EXPECT_TRUE(m_session.waitForProperty("contextCeiling", "checked", "true"));
    shot("room-ceiling");
    finish();
}

// The door between the rooms, whose leaf swings to one side of it: mirrored, it swings to the
// other (the bed, alike on both sides, would show no change).
TEST_F(ScreensSession, AnObjectsContextPanelMirrorsIt)
{
    click(QPoint(768, 136));
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Object"));
    const QRect door(690, 95, 100, 80);
    const QImage selected = shot("object-selected");
    const QImage straight = selected.copy(door);
    EXPECT_EQ(m_session.property("contextMirror", "checked"), "false");

    // Mirrored in the plan, the button checked; one undo turns it back.
    click("contextMirror");
    const QImage mirrored = shotWhen("object-mirrored", [&](const QImage& i) { return i.copy(door) != straight; });
    EXPECT_NE(mirrored.copy(door), straight);
    EXPECT_TRUE(m_session.waitForProperty("contextMirror", "checked", "true"));
    click("undoButton");
    const QImage undone = shotWhen("object-unmirrored", [&](const QImage& i) { return i.copy(door) == straight; });
    EXPECT_EQ(undone.copy(door), straight);
    EXPECT_TRUE(m_session.waitForProperty("contextMirror", "checked", "false"));
    finish();
}

// Copy in the context panel, then the copy's tile dragged onto the plan with a real pointer:
// a second bed stands there, nothing is selected after the drop, and one undo takes it away.
TEST_F(ScreensSession, AnObjectCopiedInTheContextPanelIsPlacedByADragAsOneUndoStep)
{
    const QColor empty = shot("copy-before").pixelColor(kPlanDropPoint);
    ASSERT_FALSE(undoable());
    click(QPoint(893, 157));
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Object"));
    EXPECT_FALSE(m_session.control("contextCopyTile").shown()) << "a copy tile before any copy";
    click("contextCopy");
    const QPoint from = control("contextCopyTile").rect.center();
    ASSERT_FALSE(from.isNull());
    EXPECT_FALSE(undoable()) << "copying changed the house";
    pointerDrag(from, kPlanDropPoint);
    const QImage placed = shotWhen("copy-placed", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) != empty; });
    EXPECT_NE(placed.pixelColor(kPlanDropPoint), empty) << "no copy where the tile was dropped";
    EXPECT_TRUE(m_session.waitForControlGone("contextPlate")) << "the drop left a selection";
    EXPECT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000));
    click("undoButton");
    const QImage undone = shotWhen("copy-undone", [&](const QImage& i) { return i.pixelColor(kPlanDropPoint) == empty; });
    EXPECT_EQ(undone.pixelColor(kPlanDropPoint), empty);
    EXPECT_TRUE(dmvtest::waitFor([&] { return !undoable(); }, 10000)) << "more than one step to undo";
    finish();
}

// The pixels of the skin's accent colour (the handles' colour) in an area: how many, and their
// centre.
struct AccentSpot {
    int count = 0;
    QPoint centre;
};
AccentSpot accentIn(const QImage& image, const QRect& area)
{
    AccentSpot spot;
    QPoint sum;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) < 40 && qGreen(c) > 130 && qGreen(c) < 190 && qBlue(c) > 110 && qBlue(c) < 170) {
                sum += QPoint(x, y);
                ++spot.count;
            }
        }
    if (spot.count > 0)
        spot.centre = sum / spot.count;
    return spot;
}

// Pixels of an object's plan picture: its whites, woods and stones are not bluer than red, the
// plan's grid and walls are.
int pictureIn(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qRed(image.pixel(x, y)) + 1 >= qBlue(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// A selected object shows its contour and handles; its rotation handle dragged round turns it,
// and in scaling mode a side handle dragged out widens it, each as one undo step.
TEST_F(ScreensSession, ASelectedObjectsHandlesTurnAndScaleItAsOneUndoStepEach)
{
    const QPoint bed(893, 157);
    // The bed stands with its head against the top wall: its own front (+x) faces down the plan.
    const QRect upperHalf(700, 40, 320, bed.y() - 40), lowerHalf(700, bed.y(), 320, 360 - bed.y());
    const QImage plan = shot("grips-before");
    // The default house's windows lie in their walls: nothing of them past the walls' outer
    // faces, below the front one and above the bedroom's.
    EXPECT_GT(pictureIn(plan, QRect(665, 286, 41, 28)), 100) << "no front window";
    EXPECT_EQ(pictureIn(plan, QRect(665, 322, 41, 9)), 0) << "the front window stands out of its wall";
    EXPECT_EQ(pictureIn(plan, QRect(830, 58, 55, 12)), 0) << "the bedroom window stands out of its wall";
    click(bed);
    // The rotation ring beyond the bed's top right corner, the move handle below it.
    const QImage selected = shotWhen("grips-selected", [&](const QImage& i) {
        return accentIn(i, upperHalf).count > 40 && accentIn(i, lowerHalf).count > 40;
    });
    const AccentSpot ring = accentIn(selected, upperHalf), move = accentIn(selected, lowerHalf);
    ASSERT_GT(ring.count, 40) << "no rotation handle";
    ASSERT_GT(move.count, 40) << "no move handle";
    EXPECT_LT(ring.centre.y(), bed.y());
    EXPECT_GT(move.centre.y(), ring.centre.y());
    EXPECT_NE(selected.copy(upperHalf), plan.copy(upperHalf));

    // Drags as the pointer makes them: pressed at the handle, moved in steps, released.
    const QString id = QString::number(m_window);
    const auto dragAlong = [&](const QPoint& from, const std::function<QPoint(double)>& at) {
        QStringList drag{"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        for (int step = 1; step <= 10; ++step) {
            const QPoint p = at(step / 10.0);
            drag << "sleep" << "0.08" << "mousemove" << "--window" << id << QString::number(p.x())
                 << QString::number(p.y());
        }
        drag << "sleep" << "0.3" << "mouseup" << "1";
        m_session.run("xdotool", drag);
    };
    // A change of the bed seen, then one undo that brings it back as it was.
    const QRect body(bed.x() - 70, bed.y() - 70, 140, 140);
    const auto changesAndUndoes = [&](const QString& name, const QImage& before) {
        const QImage changed =
            shotWhen(name, [&](const QImage& i) { return i.copy(body) != before.copy(body); });
        EXPECT_NE(changed.copy(body), before.copy(body)) << name.toStdString();
        click("undoButton");
        const QImage undone =
            shotWhen(name + "-undone", [&](const QImage& i) { return i.copy(body) == before.copy(body); });
        EXPECT_EQ(undone.copy(body), before.copy(body)) << name.toStdString();
        return undone;
    };

    // A quarter turn round the bed's centre, dragged by the ring.
    const QPointF centre = QPointF(ring.centre + move.centre) / 2.0;
    const QPointF arm = QPointF(ring.centre) - centre;
    dragAlong(ring.centre, [&](double t) {
        const double a = -1.5707963 * t;
        return (centre + QPointF(arm.x() * std::cos(a) - arm.y() * std::sin(a),
                                 arm.x() * std::sin(a) + arm.y() * std::cos(a)))
            .toPoint();
    });
    const QImage unturned = changesAndUndoes("grips-turned", selected);

    // The panel's dimensions switch: the scale handles show round the bed, the move handle goes.
    const QRect leftOfBed(bed.x() - 170, bed.y() - 25, 60, 50);
    const QRect atMove(move.centre.x() - 6, move.centre.y() - 6, 13, 13);
    ASSERT_EQ(accentIn(unturned, leftOfBed).count, 0);
    ASSERT_GT(accentIn(unturned, atMove).count, 100);
    click("contextDimensions");
    const QImage scaling = shotWhen("grips-scaling", [&](const QImage& i) { return accentIn(i, leftOfBed).count > 0; });
    const AccentSpot side = accentIn(scaling, leftOfBed);
    EXPECT_GT(side.count, 20) << "no side handle left of the bed";
    EXPECT_LT(accentIn(scaling, atMove).count, 20) << "the move handle stays while scaling";
    ASSERT_GT(side.count, 0);
    dragAlong(side.centre, [&](double t) { return side.centre - QPoint(qRound(40 * t), 0); });
    changesAndUndoes("grips-widened", scaling);
    finish();
}

TEST_F(ScreensSession, APictureTypedInThePlanDialogLiesInTheProject)
{
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(QColor("#dde3ea"));
    const QString path = m_session.home() + "/plan picture.png";
    ASSERT_TRUE(picture.save(path));
    // A photo whose file was cut short is refused with a word, and the dialog stays.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    const QString cut = m_session.home() + "/cut.jpg";
    ProgramSession::write(cut, jpeg.left(jpeg.size() / 2));
    click("planPictureButton");
    ASSERT_TRUE(control("planPictureDialog").shown());
    shot("plan-dialog");
    ASSERT_TRUE(m_session.typeInto(m_window, "planPicturePath", cut));
    click("planPictureApply");
    EXPECT_TRUE(m_session.waitForProperty("planPictureMessage", "text",
                                          "This picture is incomplete: part of its file is missing."))
        << m_session.property("planPictureMessage", "text").toStdString();
    shot("plan-cut-picture");
    EXPECT_FALSE(undoable());
    ASSERT_TRUE(m_session.typeInto(m_window, "planPicturePath", path));
    click("planPictureApply");
    // Laid: the dialog closed, one undo step, and the picture is the project's.
    EXPECT_TRUE(m_session.waitForControlGone("planPictureDialog"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000));
    shot("plan-laid");
    finish();
    int laid = 0;
    const QDir projects(m_session.dataFolder() + "/projects");
    for (const QString& project : projects.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        laid += QImage(projects.filePath(project + "/plan.png")).size() == QSize(1024, 512);
    EXPECT_EQ(laid, 1) << m_session.output().toStdString();
}

} // namespace

namespace {

const char* const kScreenshotProbe = R"(
import QtQuick 2.15
import RenderItem 1.0
Item {
    width: 1024; height: 600
    QtObject { objectName: "dmGUI" }
    Loader { active: application.initialized; anchors.fill: parent; sourceComponent: Scene3D {} }
    function names() {
        return application.screenshots.map(function (p) { return p.substring(p.lastIndexOf("/") + 1) }).join(",")
    }
    Connections {
        target: application
        function onInitializedChanged(ready) {
            // Nothing to picture without a project.
            application.takeScreenshot()
            console.log("SHOTS none=" + names())
            projectManager.setCurrentProject(0)
            application.takeScreenshot()
            application.takeThumbnailAsScreenshot()
            application.takeScreenshot()
            console.log("SHOTS taken=" + names())
            application.removeScreenshot(application.getTempPath() + "/DMVAScreenshots/../../outside.jpg")
            application.removeScreenshot(application.getTempPath() + "/DMVAScreenshots/Screenshot_02.jpg")
            application.takeScreenshot()
            console.log("SHOTS after=" + names())
            application.killApp()
        }
    }
}
)";

} // namespace

TEST(ScreenshotsSession, PicturesAreNumberedPastAnEarlierRunsAndOnlyTheirOwnAreRemoved)
{
    ProgramSession session(ProgramSession::Interface::Probe, kScreenshotProbe);
    const QString temp = session.home() + "/tmp/domovia-" + QString::number(::geteuid());
    QDir().mkpath(temp + "/DMVAScreenshots");
    ProgramSession::write(temp + "/DMVAScreenshots/Screenshot_00.jpg", "left by an earlier run");
    ProgramSession::write(session.home() + "/tmp/outside.jpg", "not a screenshot");
    session.start();
    ASSERT_EQ(session.finish(30000), 0) << session.output().toStdString();
    const QString log = session.output();
    EXPECT_TRUE(log.contains("SHOTS none=Screenshot_00.jpg")) << log.toStdString();
    // The earlier run's picture keeps its number and its bytes; this run starts after it.
    EXPECT_TRUE(log.contains("SHOTS taken=Screenshot_00.jpg,Screenshot_01.jpg,Screenshot_02.jpg,Screenshot_03.jpg"))
        << log.toStdString();
    QFile earlier(temp + "/DMVAScreenshots/Screenshot_00.jpg");
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("left by an earlier run"));
    // Number 2 removed, the next one follows the last taken.
    EXPECT_TRUE(log.contains("SHOTS after=Screenshot_00.jpg,Screenshot_01.jpg,Screenshot_03.jpg,Screenshot_04.jpg"))
        << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(session.home() + "/tmp/outside.jpg"));
    EXPECT_TRUE(log.contains("Not a screenshot, not removed")) << log.toStdString();
    // A real picture of the view at the window's size.
    EXPECT_EQ(QImage(temp + "/DMVAScreenshots/Screenshot_01.jpg").size(), QSize(1024, 600));
}

namespace {

// The bar's white across its top line at these device pixels, the plan below it: the
// interface fits the window.
// The bar white across the top and the plan's own colour under it, the library gone.
bool barOverPlan(const QImage& shot, int width, int barBottom)
{
    for (int x = 4; x < width - 4; x += 8)
        if (shot.pixelColor(x, 2) != QColor(255, 255, 255))
            return false;
    const QColor plan = shot.pixelColor(width / 2, barBottom + 40);
    return plan != QColor(255, 255, 255) && plan != kLibraryColour &&
           shot.pixelColor(width / 4, barBottom + 100) == plan;
}

void expectBarOverPlan(const QImage& shot, int width, int barBottom)
{
    for (int x = 4; x < width - 4; x += 8)
        EXPECT_EQ(shot.pixelColor(x, 2), QColor(255, 255, 255)) << x;
    const QColor plan = shot.pixelColor(width / 2, barBottom + 40);
    EXPECT_NE(plan, QColor(255, 255, 255));
    EXPECT_NE(plan, kLibraryColour);
    EXPECT_EQ(shot.pixelColor(width / 4, barBottom + 100), plan);
}

} // namespace

TEST(ScreensLayout, TheInterfaceFitsAWideWindowAndADoubleDensityScreen)
{
    struct Case {
        const char* name;
        int width, height;
        const char* scale;
        int deviceWidth;
        // One line of tools, or two when the window is too narrow for one.
        int barBottom;
    } cases[] = {{"1280x800", 1280, 800, "1", 1280, 48}, {"dpr2", 640, 480, "2", 1280, 2 * 88}};
    for (const Case& c : cases) {
        ProgramSession session(ProgramSession::Interface::Real);
        ASSERT_TRUE(session.storeWindow(0, 0, c.width, c.height, false, false));
        QProcessEnvironment env;
        env.insert("QT_SCALE_FACTOR", c.scale);
        session.start({}, env);
        const unsigned long window = session.window();
        ASSERT_NE(window, 0u) << session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
        // Settings stored before the first start: no default project, the library opens
        // first and a new project leads to the editor.
        ASSERT_TRUE(session.click(window, "newProjectButton"));
        ASSERT_TRUE(session.click(window, "createProjectButton"));
        ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Loading project"); }, 10000))
            << session.output().toStdString();
        ASSERT_TRUE(session.waitForControlGone("projectLibrary"));
        const QRect bar = session.control("toolBar").rect;
        EXPECT_EQ(bar, QRect(0, 0, c.deviceWidth, c.barBottom));
        // The project opens under a busy cover first, which a loaded machine shows a while.
        const QImage shot = session.screenshotWhen(
            QDir::tempPath() + "/domovia-screens-" + c.name + ".png",
            [&](const QImage& i) { return barOverPlan(i, c.deviceWidth, c.barBottom); }, 20);
        expectBarOverPlan(shot, c.deviceWidth, c.barBottom);
        session.close(window);
        EXPECT_EQ(session.finish(), 0);
        EXPECT_FALSE(session.output().contains(".qml:")) << session.output().toStdString();
    }
}

namespace {

// Each control shown, inside the box and over none of the others.
void expectApart(ProgramSession& session, const QStringList& names, const QRect& box)
{
    QList<QRect> placed;
    for (const QString& name : names) {
        const QRect rect = session.control(name).rect;
        ASSERT_FALSE(rect.isNull()) << name.toStdString();
        EXPECT_TRUE(box.contains(rect)) << name.toStdString();
        for (int i = 0; i < placed.size(); ++i)
            EXPECT_FALSE(rect.intersects(placed[i])) << name.toStdString() << " over " << names[i].toStdString();
        placed << rect;
    }
}

} // namespace

// The longest words are the French ones, the narrowest window the user is likely to keep.
TEST(ScreensLayout, TheLibraryAndTheSettingsFitASmallWindowInFrench)
{
    ProgramSession session(ProgramSession::Interface::Real);
    ASSERT_TRUE(session.storeWindow(0, 0, 800, 500, false, false));
    ASSERT_TRUE(session.withSettings(true, [](core::Settings& s) {
        s.setLanguage("fr");
        return s.save();
    }));
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    const QRect screen(0, 0, 800, 500);
    const auto shot = [&](const QString& name) {
        session.screenshotWhen(QDir::tempPath() + "/domovia-screens-" + name + ".png",
                               [](const QImage&) { return true; }, 1);
    };
    ASSERT_TRUE(session.click(window, "newProjectButton"));
    ASSERT_TRUE(session.click(window, "createProjectButton"));
    ASSERT_TRUE(session.waitForControlGone("projectLibrary"));

    ASSERT_TRUE(session.click(window, "settingsButton"));
    const QRect dialog = session.waitForControl("settingsDialog").rect;
    ASSERT_FALSE(dialog.isNull());
    shot("settings-800x500-fr");
    EXPECT_TRUE(screen.contains(dialog)) << dialog.width() << "x" << dialog.height();
    expectApart(session, {"metricButton", "imperialButton", "language_system", "language_en", "language_fr",
                          "licencesButton", "closeSettingsButton"}, dialog);
    ASSERT_TRUE(session.click(window, "closeSettingsButton"));
    ASSERT_TRUE(session.waitForControlGone("settingsDialog"));

    ASSERT_TRUE(session.click(window, "projectsButton"));
    ASSERT_TRUE(session.waitForControl("projectTile0").shown());
    shot("library-800x500-fr");
    expectApart(session, {"importArchiveButton", "exportAllButton", "syncFolderButton", "cloudButton",
                          "surfaceReportButton", "newProjectButton", "closeLibraryButton"}, screen);
    // The card's own buttons keep within its plate's margin (the plate is inset 6 from the cell, they 8 more).
    expectApart(session, {"openProjectButton0", "copyProjectButton0", "exportProjectButton0", "renameProjectButton0",
                          "deleteProjectButton0"}, session.control("projectTile0").rect.adjusted(14, 14, -14, -14));
    session.close(window);
    EXPECT_EQ(session.finish(), 0);
    EXPECT_FALSE(session.output().contains(".qml:")) << session.output().toStdString();
}

namespace {

const char* const kPlanProbe = R"(
import QtQuick 2.15
import ImageSelector 1.0
Item {
    width: 1024; height: 600
    QtObject { objectName: "dmGUI" }
    ImageSelector {
        id: selector
        // The working copy's name: the picture's, a part of its own, ".png".
        property string last: ""
        onImageProcessed: {
            last = img
            console.log("PLAN processed " + img.substring(img.lastIndexOf("/") + 1).replace(/-[^-]*\.png$/, ".png")
                        + " ratio=" + ratio.toFixed(3) + " size=" + selector.imgSize.width + "x" + selector.imgSize.height)
        }
    }
    Connections {
        target: application
        function onInitializedChanged(ready) {
            var pictures = application.getTempPath() + "/../"
            // Before any project is open no plan is made.
            console.log("PLAN without project " + selector.createPlan("file:///nothing.png", 10, 5))
            projectManager.setCurrentProject(0)
            selector.processImage("file://" + pictures + "unreadable.jpeg")
            console.log("PLAN unreadable " + selector.createPlan(selector.last, 10, 5)
                        + " undoable=" + application.isUndoable)
            selector.processImage(pictures + "wide.jpeg", 90)
            selector.processImage(pictures + "wide.jpeg")
            console.log("PLAN made " + selector.createPlan(selector.last, 20.48, 10.24)
                        + " undoable=" + application.isUndoable)
            application.undo()
            console.log("PLAN after undo undoable=" + application.isUndoable + " redoable=" + application.isRedoable)
            application.killApp()
        }
    }
}
)";

} // namespace

TEST(PlanPictureSession, APickedPictureIsScaledTurnedAndLaidAsOneUndoStep)
{
    ProgramSession session(ProgramSession::Interface::Probe, kPlanProbe);
    QImage wide(2048, 1024, QImage::Format_RGB32);
    wide.fill(QColor("#336699"));
    ASSERT_TRUE(wide.save(session.home() + "/tmp/wide.jpeg", "JPEG"));
    ProgramSession::write(session.home() + "/tmp/unreadable.jpeg", "not a picture");
    session.start();
    ASSERT_EQ(session.finish(30000), 0) << session.output().toStdString();
    const QString log = session.output();
    const QStringList expected = {
        "PLAN without project false",
        "PLAN processed unreadable.png ratio=NaN size=0x0",
        "PLAN unreadable false undoable=false",
        // Turned a quarter: half as wide as high, kept within the working square.
        "PLAN processed wide.png ratio=0.500 size=512x1024",
        "PLAN processed wide.png ratio=2.000 size=1024x512",
        "PLAN made true undoable=true",
        "PLAN after undo undoable=false redoable=true",
    };
    int from = 0;
    for (const QString& line : expected) {
        const int at = log.indexOf(line, from);
        EXPECT_GE(at, 0) << line.toStdString() << "\n" << log.toStdString();
        from = at < 0 ? from : at;
    }
    EXPECT_TRUE(log.contains("cannot be read: no plan is made")) << log.toStdString();
    // The picture went into the project; its working copies are gone.
    const QStringList plans = QDir(session.dataFolder() + "/projects").entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    int withPlan = 0;
    for (const QString& project : plans)
        withPlan += QImage(session.dataFolder() + "/projects/" + project + "/plan.png").size() == QSize(1024, 512);
    EXPECT_EQ(withPlan, 1);
    EXPECT_EQ(QDir(session.home() + "/tmp/domovia-" + QString::number(::geteuid()) + "/PlanPictures").entryList(QDir::Files),
              QStringList());
}

namespace {

// The width of the checked tool's button (the skin's accent) across the bar.
int checkedToolWidth(const QImage& shot)
{
    int width = 0;
    for (int x = 150; x < 400; ++x)
        width += shot.pixelColor(x, 12) == QColor("#2f80ed");
    return width;
}

QImage barIn(const QString& language, QString* log)
{
    ProgramSession session(ProgramSession::Interface::Real);
    QProcessEnvironment env;
    env.insert("LANG", language);
    env.insert("LC_ALL", "");
    env.insert("LANGUAGE", "");
    session.start({}, env);
    const unsigned long window = session.window();
    if (window == 0 || !dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000))
        return QImage();
    // The start-up project opens under a busy cover, which pales the bar until it goes.
    const QImage shot = session.screenshotWhen(QDir::tempPath() + "/domovia-screens-" + language + ".png",
                                               [](const QImage& i) { return checkedToolWidth(i) > 30; }, 20);
    session.close(window);
    session.finish();
    *log = session.output();
    return shot;
}

} // namespace

TEST(ScreensLanguage, TheInterfaceSpeaksTheSystemsLanguage)
{
    QString englishLog;
    QString frenchLog;
    const QImage english = barIn("en_GB.UTF-8", &englishLog);
    const QImage french = barIn("fr_FR.UTF-8", &frenchLog);
    ASSERT_FALSE(english.isNull()) << englishLog.toStdString();
    ASSERT_FALSE(french.isNull()) << frenchLog.toStdString();
    EXPECT_TRUE(frenchLog.contains("language :  fr")) << frenchLog.toStdString();
    // "Sélection" is wider than "Select".
    EXPECT_GT(checkedToolWidth(english), 30);
    EXPECT_GT(checkedToolWidth(french), checkedToolWidth(english) + 8);
}
