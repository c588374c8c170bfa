// The whole road as a user takes it, in one real window driven by real X input: a new
// project from the library, a room of four dragged walls, named in the context panel, an
// sofa dragged in from the catalogue, a window hung on a wall, 3D and back, undo and redo,
// a second storey with a
// wall, then quit and start again: the project comes back as it was left. What is saved is
// read from the project's own scene file; the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>
#include <string>

#include "Core/core.pb.h"
#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Places in the plan of a new project (the controls are found by name): the ring of walls,
// a 5 x 4 rectangle on the screen corner by corner, a point inside it, where the sofa is
// dropped, and a point on its top wall to hang a window on.
const QPoint kRing[] = {{350, 200}, {600, 200}, {600, 400}, {350, 400}};
const QPoint kInsideRoom(500, 250);
const QPoint kDropPoint(520, 340);
const QPoint kOnTopWall(475, 200);
const QColor kRoomFill("#f7f3ea");

// What one storey of the saved scene holds.
struct StoreyCounts {
    int walls = 0, rooms = 0, objects = 0;
    std::string text;
};

// The storeys of the scene file in altitude order; empty when it cannot be read.
std::vector<StoreyCounts> savedStoreys(const QString& scene)
{
    QFile file(scene);
    proto::core::SceneManager record;
    if (!file.open(QIODevice::ReadOnly) || !record.ParseFromString(file.readAll().toStdString()) ||
        record.architecture_site_manager().architecture_sites_size() == 0)
        return {};
    std::vector<StoreyCounts> storeys;
    for (const auto& storey : record.architecture_site_manager().architecture_sites(0).architecture().storeys())
        storeys.push_back({storey.walls_size(), storey.rooms_size(), storey.objects_size(), storey.DebugString()});
    return storeys;
}

class RoadSession {
public:
    explicit RoadSession(ProgramSession& session) : m_session(session) {}
    void settle(int seconds) { m_session.settle(seconds); }

    bool open()
    {
        m_session.start();
        m_window = m_session.window();
        return m_window != 0 &&
               dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000);
    }

    QString id() const { return QString::number(m_window); }
    unsigned long window() const { return m_window; }

    // A place in the plan.
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(at.x()), QString::number(at.y()),
                                  "click", "1"});
    }
    // A control of the interface, once it shows and takes clicks.
    bool click(const QString& control) { return m_session.click(m_window, control); }
    ProgramSession::Control control(const QString& name) { return m_session.waitForControl(name); }
    bool gone(const QString& name) { return m_session.waitForControlGone(name); }
    bool checked(const QString& name) { return m_session.waitForProperty(name, "checked", "true"); }
    // Until the project under the busy cover has opened and the cover went.
    bool opened(int loads)
    {
        return dmvtest::waitFor([&] { return count("Project loaded") == loads; }, 30000) && gone("busyCover");
    }

    void drag(const QPoint& from, const QPoint& to, int steps = 8) { m_session.drag(m_window, from, to, steps); }

    void key(const QString& name) { m_session.run("xdotool", {"key", "--window", id(), name}); }

    QImage shot(const QString& name)
    {
        return shotWhen(name, [](const QImage&) { return true; });
    }

    template <typename Shows>
    QImage shotWhen(const QString& name, Shows shows, int seconds = 8)
    {
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-road-" + name + ".png", shows, seconds);
    }

    int count(const QString& text) { return m_session.output().count(text); }

    void quit()
    {
        m_session.close(m_window);
        m_exit = m_session.finish(30000);
    }
    int exitCode() const { return m_exit; }

private:
    ProgramSession& m_session;
    unsigned long m_window = 0;
    int m_exit = -2;
};

int roomFillAt(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            n += image.pixelColor(x, y) == kRoomFill;
    return n;
}

} // namespace

TEST(RoadSession, AHouseDrawnOnTwoStoreysComesBackAfterARestart)
{
    ProgramSession session(ProgramSession::Interface::Real);
    RoadSession road(session);
    ASSERT_TRUE(road.open()) << session.output().toStdString();
    // First launch: the default project opens by itself.
    ASSERT_TRUE(road.opened(1)) << session.output().toStdString();
    const QStringList before = session.projectFolders();
    road.shot("01-first-launch");

    // A new project from the library: an empty plan.
    ASSERT_TRUE(road.click("projectsButton"));
    ASSERT_TRUE(road.control("projectLibrary").shown());
    road.shot("02-library");
    ASSERT_TRUE(road.click("newProjectButton"));
    ASSERT_TRUE(road.click("createProjectButton"));
    ASSERT_TRUE(road.opened(2)) << session.output().toStdString();
    ASSERT_TRUE(road.gone("projectLibrary"));
    const QString scene = session.newProjectScene(before);
    ASSERT_FALSE(scene.isEmpty());
    const QRect inside(kRing[0].x() + 20, kRing[0].y() + 20, 200, 150);
    const QImage empty = road.shot("03-new-project");
    EXPECT_EQ(roomFillAt(empty, inside), 0);

    // Four walls dragged corner to corner close a ring: the room appears with them.
    ASSERT_TRUE(road.click("wallTool"));
    for (int i = 0; i < 4; ++i)
        road.drag(kRing[i], kRing[(i + 1) % 4]);
    const QImage room =
        road.shotWhen("04-room", [&](const QImage& i) { return roomFillAt(i, inside) > 500; });
    EXPECT_GT(roomFillAt(room, inside), 500) << "no room inside the ring";
    ASSERT_TRUE(dmvtest::waitFor([&] {
        const auto storeys = savedStoreys(scene);
        return storeys.size() == 1 && storeys[0].walls == 4 && storeys[0].rooms == 1;
    }, 10000)) << "the ring is not saved as 4 walls around 1 room";

    // Named through the context panel, whose ceiling switch is on for a new room.
    ASSERT_TRUE(road.click("selectTool"));
    road.click(kInsideRoom);
    ASSERT_TRUE(road.checked("contextCeiling")) << "the room's panel is not shown";
    road.shot("05-room-selected");
    ASSERT_TRUE(session.typeInto(road.window(), "nameInput", "Salon"));
    road.key("Return");
    EXPECT_TRUE(dmvtest::waitFor([&] {
        const auto storeys = savedStoreys(scene);
        return !storeys.empty() && storeys[0].text.find("Salon") != std::string::npos;
    }, 10000)) << "the room's name is not saved";
    road.click(QPoint(800, 560));
    road.shot("06-room-named");

    // An object dragged from the catalogue into the room.
    ASSERT_TRUE(road.click("catalogueButton"));
    ASSERT_TRUE(road.click("category_Salon"));
    // The living room lists many: the sofa found by its name.
    ASSERT_TRUE(session.typeInto(road.window(), "catalogueSearch", "Three-seat sofa"));
    const QPoint sofa = road.control("tile_sofa_three").centre();
    road.shot("07-catalogue");
    road.drag(sofa, kDropPoint, 10);
    const auto objects = [&] {
        const auto storeys = savedStoreys(scene);
        return storeys.empty() ? -1 : storeys[0].objects;
    };
    EXPECT_TRUE(dmvtest::waitFor([&] { return objects() == 1; }, 10000)) << "the object is not in the plan";
    ASSERT_TRUE(road.click("catalogueButton"));
    ASSERT_TRUE(road.gone("catalogueBrowser"));
    road.shot("08-furnished");

    // A window dropped on a wall hangs on it and cuts it.
    ASSERT_TRUE(road.click("catalogueButton"));
    ASSERT_TRUE(road.click("category_Fenetres"));
    ASSERT_TRUE(session.typeInto(road.window(), "catalogueSearch", "Casement window"));
    const QPoint window = road.control("tile_window_single").centre();
    road.shot("08b-windows");
    road.drag(window, kOnTopWall, 10);
    EXPECT_TRUE(dmvtest::waitFor([&] { return objects() == 2; }, 10000)) << "the window is not in the plan";
    ASSERT_TRUE(road.click("catalogueButton"));
    ASSERT_TRUE(road.gone("catalogueBrowser"));
    const QImage furnished = road.shot("08c-window");

    // 3D and back: the walls stand, then the plan is as it was.
    ASSERT_TRUE(road.click("viewButton"));
    ASSERT_TRUE(road.control("paintTool").shown()) << "no 3D tools";
    const QImage in3D = road.shotWhen(
        "09-3d", [&](const QImage& i) { return i.pixelColor(470, 120) != furnished.pixelColor(470, 120); }, 30);
    EXPECT_NE(in3D.pixelColor(470, 120), furnished.pixelColor(470, 120)) << "the view did not change to 3D";
    // The way back is taken only once the switch has ended, which a loaded machine draws slowly.
    road.settle(30);
    ASSERT_TRUE(road.click("viewButton"));
    ASSERT_TRUE(road.control("wallTool").shown()) << "not back in the plan";
    const QImage back = road.shotWhen(
        "10-back-to-2d", [&](const QImage& i) { return roomFillAt(i, inside) > 500; }, 30);
    EXPECT_GT(roomFillAt(back, inside), 500);

    // Undo takes the window away, redo brings it back.
    ASSERT_TRUE(road.click("undoButton"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return objects() == 1; }, 10000)) << "undo left the window";
    road.shot("11-undone");
    ASSERT_TRUE(road.click("redoButton"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return objects() == 2; }, 10000)) << "redo did not bring the window back";
    road.shot("12-redone");


    // A second storey with a wall of its own, then back to the ground floor.
    ASSERT_TRUE(road.click("addStoreyButton"));
    ASSERT_TRUE(dmvtest::waitFor([&] { return savedStoreys(scene).size() == 2; }, 10000)) << "no second storey";
    ASSERT_TRUE(road.checked("storeyButton1"));
    road.shot("13-second-storey");
    ASSERT_TRUE(road.click("wallTool"));
    road.drag(QPoint(300, 150), QPoint(650, 150));
    EXPECT_TRUE(dmvtest::waitFor([&] {
        const auto storeys = savedStoreys(scene);
        return storeys.size() == 2 && storeys[1].walls == 1 && storeys[0].walls == 4;
    }, 10000)) << "the wall is not on the upper storey";
    road.shot("14-upper-wall");

    // A third storey, removed again once the user has confirmed it.
    ASSERT_TRUE(road.click("selectTool"));
    ASSERT_TRUE(road.click("addStoreyButton"));
    ASSERT_TRUE(dmvtest::waitFor([&] { return savedStoreys(scene).size() == 3; }, 10000)) << "no third storey";
    ASSERT_TRUE(road.click("removeStoreyButton"));
    ASSERT_TRUE(road.control("confirmRemoveStoreyButton").shown());
    road.shot("15-confirm-removal");
    EXPECT_EQ(savedStoreys(scene).size(), 3u) << "removed before the user confirmed it";
    ASSERT_TRUE(road.click("confirmRemoveStoreyButton"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedStoreys(scene).size() == 2; }, 10000)) << "the storey stayed";
    ASSERT_TRUE(road.click("storeyButton0"));
    ASSERT_TRUE(road.checked("storeyButton0"));
    road.shotWhen("16-ground-floor", [&](const QImage& i) { return roomFillAt(i, inside) > 500; });

    road.quit();
    ASSERT_EQ(road.exitCode(), 0) << session.output().toStdString();
    EXPECT_FALSE(session.output().contains(".qml:")) << session.output().toStdString();

    // Started again: the project reopens, and opening it from the library shows the same house.
    RoadSession again(session);
    ASSERT_TRUE(again.open()) << session.output().toStdString();
    ASSERT_TRUE(again.opened(3)) << session.output().toStdString();
    // A project opens on its top storey, which shows the ground floor's room faded under it:
    // the ground floor picked, its room shows whole.
    const auto groundFloor = [&] {
        ASSERT_TRUE(again.click("storeyButton0"));
        ASSERT_TRUE(again.checked("storeyButton0"));
    };
    groundFloor();
    const QImage reopened =
        again.shotWhen("17-reopened", [&](const QImage& i) { return roomFillAt(i, inside) > 500; });
    EXPECT_GT(roomFillAt(reopened, inside), 500) << "the room is not shown after the restart";
    // The other project, then this one again, both from the library.
    // The projects go by when they were last opened: the other one is second.
    const auto fromLibrary = [&](int loads, const QString& name) {
        ASSERT_TRUE(again.click("projectsButton"));
        ASSERT_TRUE(again.control("projectLibrary").shown());
        again.shot(name + "-library");
        ASSERT_TRUE(again.click("openProjectButton1"));
        EXPECT_TRUE(dmvtest::waitFor([&] { return again.count("Loading project") == loads; }, 10000)) << name.toStdString();
        EXPECT_TRUE(again.gone("projectLibrary"));
    };
    fromLibrary(4, "18-other");
    fromLibrary(5, "19-this-again");
    groundFloor();
    const QImage reopenedFromLibrary =
        again.shotWhen("19-from-library", [&](const QImage& i) { return roomFillAt(i, inside) > 500; });
    EXPECT_GT(roomFillAt(reopenedFromLibrary, inside), 500);
    ASSERT_TRUE(again.click("storeyButton1"));
    EXPECT_TRUE(again.checked("storeyButton1"));
    again.shot("20-upper-floor");
    again.quit();
    EXPECT_EQ(again.exitCode(), 0);

    const auto storeys = savedStoreys(scene);
    ASSERT_EQ(storeys.size(), 2u);
    EXPECT_EQ(storeys[0].walls, 4);
    EXPECT_EQ(storeys[0].rooms, 1);
    EXPECT_EQ(storeys[0].objects, 2);
    EXPECT_NE(storeys[0].text.find("Salon"), std::string::npos);
    EXPECT_EQ(storeys[1].walls, 1);
    EXPECT_EQ(storeys[1].rooms, 0);
    EXPECT_FALSE(session.output().contains(".qml:")) << session.output().toStdString();
}
