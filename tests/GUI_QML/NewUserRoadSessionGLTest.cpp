// A new user's road in one real window driven by real X input: a new project, four walls, a
// sofa and a window from the catalogue, undo from the keyboard after typing in the search,
// the library's card of the new project, the tooltips of the icon buttons. Each step checks
// what the user sees or what is saved, and the log of the whole road holds no error but the
// one every first start writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>
#include <string>
#include <vector>

#include "Core/core.pb.h"
#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

const QPoint kRing[] = {{350, 200}, {600, 200}, {600, 400}, {350, 400}};
const QPoint kDropPoint(500, 330);
const QPoint kOnTopWall(475, 200);
// Empty plan, away from the room and the panels.
const QPoint kEmptyPlan(250, 500);

// The objects of the first storey of a saved scene: type name and altitude.
struct SavedObject {
    std::string type;
    float altitude = 0;
};

std::vector<SavedObject> savedObjects(const QString& scene)
{
    QFile file(scene);
    proto::core::SceneManager record;
    if (!file.open(QIODevice::ReadOnly) || !record.ParseFromString(file.readAll().toStdString()) ||
        record.architecture_site_manager().architecture_sites_size() == 0)
        return {};
    const auto& storeys = record.architecture_site_manager().architecture_sites(0).architecture().storeys();
    std::vector<SavedObject> objects;
    if (storeys.empty())
        return objects;
    for (const auto& object : storeys.Get(0).objects())
        objects.push_back({object.type_name(), object.transform().position().z()});
    return objects;
}

int savedWalls(const QString& scene)
{
    QFile file(scene);
    proto::core::SceneManager record;
    if (!file.open(QIODevice::ReadOnly) || !record.ParseFromString(file.readAll().toStdString()) ||
        record.architecture_site_manager().architecture_sites_size() == 0)
        return -1;
    const auto& storeys = record.architecture_site_manager().architecture_sites(0).architecture().storeys();
    return storeys.empty() ? -1 : storeys.Get(0).walls_size();
}

class Road {
public:
    explicit Road(ProgramSession& session) : m_session(session) {}

    bool open()
    {
        m_session.start();
        m_window = m_session.window();
        return m_window != 0;
    }
    QString id() const { return QString::number(m_window); }
    unsigned long window() const { return m_window; }
    bool click(const QString& control) { return m_session.click(m_window, control); }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(at.x()), QString::number(at.y()),
                                  "click", "1"});
    }
    void hover(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(at.x()), QString::number(at.y())});
    }
    void key(const QString& name) { m_session.run("xdotool", {"key", "--window", id(), name}); }
    bool opened(int loads)
    {
        return dmvtest::waitFor([&] { return m_session.output().count("Project loaded") == loads; }, 30000) &&
               m_session.waitForControlGone("busyCover");
    }
    void drag(const QPoint& from, const QPoint& to, int steps = 8) { m_session.drag(m_window, from, to, steps); }
    QImage shot(const QString& name)
    {
        return shotWhen(name, [](const QImage&) { return true; });
    }
    template <typename Shows>
    QImage shotWhen(const QString& name, Shows shows)
    {
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-newuser-" + name + ".png", shows, 8);
    }

private:
    ProgramSession& m_session;
    unsigned long m_window = 0;
};

// The dimension lines' ink (a saturated blue) along one row, as signed distances in pixels
// from the column given; within 150 pixels of it, runs of ink counted once.
std::vector<int> dimensionLinesAround(const QImage& image, int row, int column)
{
    std::vector<int> found;
    bool inRun = false;
    for (int x = column - 150; x <= column + 150; ++x) {
        const QColor c = image.pixelColor(x, row);
        const bool ink = c.blue() > 180 && c.red() < 120 && c.blue() - c.red() > 90;
        if (ink && !inRun)
            found.push_back(x - column);
        inRun = ink;
    }
    return found;
}

// Dark pixels in an area of a screenshot: a plan's walls, never a blank picture.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 110;
    return n;
}

// The first card of the library: the new project by its name, with an area and a plan.
template <typename Road>
void expectCard(ProgramSession& session, Road& road, const QString& shot)
{
    EXPECT_TRUE(session.waitForProperty("projectTitle0", "text", "Atelier"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return session.property("projectArea0", "text").contains("m"); }, 10000))
        << "no area on the card: " << session.property("projectArea0", "text").toStdString() << session.output().toStdString();
    const QRect picture = session.waitForControl("projectPicture0").rect;
    ASSERT_FALSE(picture.isNull());
    const QImage card = road.shotWhen(shot, [&](const QImage& image) { return darkPixels(image, picture) > 50; });
    EXPECT_GT(darkPixels(card, picture), 50) << "the card's picture is blank";
}

} // namespace

TEST(NewUserRoadSession, KeyboardUndoAfterTheSearchWindowsAtTheirSillTooltipsAndAQuietLog)
{
    ProgramSession session(ProgramSession::Interface::Real);
    Road road(session);
    ASSERT_TRUE(road.open());
    ASSERT_TRUE(road.opened(1)) << session.output().toStdString();
    // The first start writes its one expected error (no news yet); the road's own start here.
    const int firstStart = session.output().length();

    // The default house opens in the middle of the plan, below the tool bar: the box of its
    // walls' dark ink stands around the middle of the window's free part.
    const QRect bar = session.waitForControl("toolBar", 20000, 0, false).rect;
    const QRect plan(0, bar.bottom() + 1, bar.width(), 600 - bar.bottom() - 1);
    const QRect switcher = session.waitForControl("storeySwitcher", 20000, 0, false).rect;
    const auto inkBox = [&](const QImage& image) {
        QRect box;
        for (int y = plan.top(); y <= plan.bottom(); y += 2)
            for (int x = plan.left(); x <= plan.right(); x += 2)
                if (qGray(image.pixel(x, y)) < 90 && !switcher.contains(x, y))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const auto framed = [&](const QImage& image) {
        const QRect box = inkBox(image);
        return !box.isEmpty() && std::abs(box.center().x() - plan.center().x()) < plan.width() / 10 &&
               std::abs(box.center().y() - plan.center().y()) < plan.height() / 10;
    };
    const QImage first = road.shotWhen("00-first-start", framed);
    EXPECT_TRUE(framed(first)) << "the default house stands off the middle of the plan: its walls span "
                               << inkBox(first).x() << "," << inkBox(first).y() << " " << inkBox(first).width()
                               << "x" << inkBox(first).height();
    const QStringList before = session.projectFolders();

    // A new project is named as it is made.
    ASSERT_TRUE(road.click("projectsButton"));
    ASSERT_TRUE(road.click("newProjectButton"));
    ASSERT_TRUE(session.typeInto(road.window(), "newProjectNameField", "Atelier"));
    road.key("Return");
    ASSERT_TRUE(road.opened(2)) << session.output().toStdString();
    const QString scene = session.newProjectScene(before);
    ASSERT_FALSE(scene.isEmpty());

    ASSERT_TRUE(road.click("wallTool"));
    for (int i = 0; i < 4; ++i)
        road.drag(kRing[i], kRing[(i + 1) % 4]);
    ASSERT_TRUE(dmvtest::waitFor([&] { return savedWalls(scene) == 4; }, 10000));

    // Its card, first in the library as the open project, shows its name, its plan and its area.
    ASSERT_TRUE(road.click("projectsButton"));
    expectCard(session, road, "04-card");
    ASSERT_TRUE(road.click("closeLibraryButton"));

    // A sofa, then a window on the top wall, both found by typing in the search.
    ASSERT_TRUE(road.click("catalogueButton"));
    ASSERT_TRUE(session.typeInto(road.window(), "catalogueSearch", "Three-seat sofa"));
    road.drag(session.waitForControl("tile_sofa_three").centre(), kDropPoint, 10);
    ASSERT_TRUE(dmvtest::waitFor([&] { return savedObjects(scene).size() == 1; }, 10000));
    ASSERT_TRUE(session.typeInto(road.window(), "catalogueSearch", "Casement window"));
    road.drag(session.waitForControl("tile_window_single").centre(), kOnTopWall, 10);
    ASSERT_TRUE(dmvtest::waitFor([&] { return savedObjects(scene).size() == 2; }, 10000));
    const std::vector<SavedObject> placed = savedObjects(scene);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].type, "window_single");
    EXPECT_NEAR(placed[1].altitude, 0.9f, 0.05f) << "the window is not at its sill";
    road.shot("01-window");

    // The search still holds the keyboard; a click in the plan takes it back, and Ctrl+Z
    // undoes the window instead of the typing.
    road.click(kEmptyPlan);
    ASSERT_TRUE(session.keysTo(road.window(), "planInput", {"ctrl+z"}));
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedObjects(scene).size() == 1; }, 10000))
        << "Ctrl+Z after a click in the plan did not undo the window";
    EXPECT_EQ(session.property("catalogueSearch", "text"), "Casement window");
    ASSERT_TRUE(session.keysTo(road.window(), "planInput", {"ctrl+shift+z"}));
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedObjects(scene).size() == 2; }, 10000)) << "no redo";

    // Typing again, then closing the catalogue from the bar: the keys go back to the plan.
    ASSERT_TRUE(session.typeInto(road.window(), "catalogueSearch", "Sofa"));
    ASSERT_TRUE(road.click("catalogueButton"));
    ASSERT_TRUE(session.waitForControlGone("catalogueSearch"));
    ASSERT_TRUE(session.keysTo(road.window(), "planInput", {"ctrl+z"}));
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedObjects(scene).size() == 1; }, 10000))
        << "Ctrl+Z after the catalogue closed did not undo the window";

    // The selected left wall measures its sides on lines just beside it, where its grips end:
    // along the row through its middle, the dimension lines' ink stands close to the wall.
    ASSERT_TRUE(road.click("selectTool"));
    road.click(QPoint(kRing[0].x(), 300));
    const QImage selected = road.shotWhen("03-wall-selected", [&](const QImage& image) {
        return !dimensionLinesAround(image, 300, kRing[0].x()).empty();
    });
    const std::vector<int> lines = dimensionLinesAround(selected, 300, kRing[0].x());
    ASSERT_FALSE(lines.empty()) << "no dimension line beside the selected wall";
    for (int distance : lines)
        EXPECT_LT(std::abs(distance), 100) << "a dimension line stands " << distance << " px from its wall";
    road.click(kEmptyPlan);

    // Every button that shows only a glyph says what it does under the pointer.
    for (const char* button : {"undoButton", "redoButton", "planPictureButton", "screenshotButton",
                               "settingsButton"}) {
        const ProgramSession::Control control = session.waitForControl(button, 20000, 0, false);
        ASSERT_TRUE(control.shown()) << button;
        road.hover(control.centre());
        EXPECT_TRUE(dmvtest::waitFor([&] { return !session.property("toolTipText", "text").isEmpty(); }, 5000))
            << button << " has no tooltip";
        road.hover(kEmptyPlan);
        session.waitForControlGone("toolTipText", 5000);
    }
    road.shot("02-end");

    session.close(road.window());
    EXPECT_EQ(session.finish(30000), 0);

    // Started again, the card is as it was left.
    ASSERT_TRUE(road.open());
    ASSERT_TRUE(road.opened(3)) << session.output().toStdString();
    ASSERT_TRUE(road.click("projectsButton"));
    expectCard(session, road, "05-card-after-restart");
    session.close(road.window());
    EXPECT_EQ(session.finish(30000), 0);

    const QString road_log = session.output().mid(firstStart);
    for (const QString& line : road_log.split('\n'))
        EXPECT_FALSE(line.contains("ERROR") || line.contains(".qml:")) << line.toStdString();
}
