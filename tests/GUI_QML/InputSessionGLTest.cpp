// The user's pointer and keys in the real window, driven by real X input: strokes quicker
// than a frame, a visit into the house and out of it, the keyboard after a drop from the
// catalogue, a paint dropped on the plan, and Escape on the dialogs. What is judged comes
// from the saved project and from screenshots kept in the temporary folder for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Architecture/Architecture.h"
#include "Core/Session/SceneSaver.h"
#include "Core/core.pb.h"
#include "GUI_QML/PlanPatches.h"
#include "GUI_QML/ProgramSession.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// In the plan of the default house: empty ground below it, clear of the panels.
const QPoint kBelowHouse(100, 470);
// In its opening 3D view: the lawn right of the house.
const QPoint kLawn(800, 330);

proto::core::SceneManager readScene(const QString& path)
{
    proto::core::SceneManager record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !record.ParseFromString(file.readAll().toStdString()))
        record.Clear();
    return record;
}

const proto::arch::Storey* firstStorey(const proto::core::SceneManager& record)
{
    if (record.architecture_site_manager().architecture_sites_size() == 0)
        return nullptr;
    const auto& storeys = record.architecture_site_manager().architecture_sites(0).architecture().storeys();
    return storeys.empty() ? nullptr : &storeys.Get(0);
}

int savedWalls(const QString& scene)
{
    const proto::core::SceneManager record = readScene(scene);
    const proto::arch::Storey* storey = firstStorey(record);
    return storey ? storey->walls_size() : -1;
}

int savedObjects(const QString& scene)
{
    const proto::core::SceneManager record = readScene(scene);
    const proto::arch::Storey* storey = firstStorey(record);
    return storey ? storey->objects_size() : -1;
}

// Pixels that differ by more than a little between two pictures of the same area.
int changed(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30;
        }
    return n;
}

QColor mean(const QImage& image, const QRect& area)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2, ++n) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    n = std::max(n, 1);
    return QColor(int(r / n), int(g / n), int(b / n));
}

int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class InputSession : public ::testing::Test {
protected:
    // Starts the program (again, in the same home) and waits for its project to show.
    void launch()
    {
        m_window = m_session.startWithProject();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        m_session.settle(20);
    }
    // A second start, once the first has laid the default project into the library.
    void relaunch()
    {
        launch();
        finish();
        launch();
    }
    QString id() const { return QString::number(m_window); }
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(at.x()), QString::number(at.y()),
                                  "click", "1"});
    }
    void key(const QString& name) { m_session.run("xdotool", {"key", "--window", id(), name}); }
    // The scene file of the library's only project (the default house), as its list names it.
    QString scene() const
    {
        QFile list(m_session.dataFolder() + "/projects/list.txt");
        if (!list.open(QIODevice::ReadOnly))
            return QString();
        const QStringList listed = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
        const QString path = listed.size() == 1
                                 ? m_session.dataFolder() + "/projects/" + listed.front().trimmed() + "/project.proto"
                                 : QString();
        return QFileInfo::exists(path) ? path : QString();
    }
    // The 3D view once its tools show and the camera has glided in.
    void enter3D()
    {
        click("viewButton");
        ASSERT_TRUE(m_session.waitForControl("paintTool", 30000).shown())
            << "the view did not go to 3D, its button checked: " << m_session.property("viewButton", "checked").toStdString()
            << "\n" << m_session.output().right(3000).toStdString();
        m_session.settle(30);
    }
    // A stroke of the pointer quicker than a frame: pressed, moved in a few strides with no
    // pause and released.
    static QStringList quickStroke(const QString& window, const QPoint& from, const QPoint& to, int strides = 4)
    {
        QStringList args{"mousemove", "--window", window, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        for (int stride = 1; stride <= strides; ++stride) {
            const QPoint p = from + (to - from) * stride / strides;
            args << "mousemove" << "--window" << window << QString::number(p.x()) << QString::number(p.y());
        }
        return args << "mouseup" << "1";
    }
    QImage shot(const QString& name, int seconds = 10)
    {
        m_session.settle(seconds);
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-input-" + name + ".png",
                                        [](const QImage&) { return true; }, 1);
    }
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(InputSession, QuickStrokesEachDrawAWallAndKeepTheTool)
{
    launch();
    // A new, empty project: nothing for the strokes to snap to but each other.
    const QStringList before = m_session.projectFolders();
    click("projectsButton");
    click("newProjectButton");
    ASSERT_TRUE(m_session.typeInto(m_window, "newProjectNameField", "Strokes"));
    key("Return");
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().count("Project loaded") >= 2; }, 30000));
    ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
    const QString scene = m_session.newProjectScene(before);
    ASSERT_FALSE(scene.isEmpty());
    m_session.settle(10);

    click("wallTool");
    ASSERT_TRUE(m_session.waitForProperty("wallTool", "checked", "true"));
    // Twenty-four strokes 0.15 s apart in one go, each quicker than a frame, on a grid of
    // four columns and six rows clear of the context panel and the storeys.
    QStringList args;
    for (int i = 0; i < 24; ++i) {
        const QPoint from(340 + (i % 4) * 150, 110 + (i / 4) * 60);
        args << quickStroke(id(), from, from + QPoint(100, 0)) << "sleep" << "0.15";
    }
    m_session.run("xdotool", args);
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedWalls(scene) == 24; }, 20000))
        << savedWalls(scene) << " walls saved of 24 strokes";
    shot("strokes");
    EXPECT_EQ(m_session.property("wallTool", "checked"), "true") << "a stroke became a tap that put the tool away";
    finish();
}

TEST_F(InputSession, QuickDragsOnTheLawnTurnTheCamera)
{
    launch();
    enter3D();
    const QImage before = shot("lawn-before");
    // In one stride, as a flick's moves reach the program merged while its frames are slow.
    m_session.run("xdotool", quickStroke(id(), kLawn, kLawn + QPoint(160, 0), 1));
    const QImage after = shot("lawn-after");
    const QRect view(0, 60, 1024, 330);
    EXPECT_GT(changed(before, after, view), 2000) << "a quick drag on the lawn left the camera where it was";
    finish();
}

TEST_F(InputSession, TwoDEndsAVisitAndThePlanDrawsAgain)
{
    relaunch();
    const QString path = scene();
    ASSERT_FALSE(path.isEmpty());
    const int walls = savedWalls(path);
    enter3D();
    click("visitButton");
    ASSERT_TRUE(m_session.waitForProperty("visitButton", "checked", "true"));
    m_session.settle(10);
    click("viewButton");
    // Back in the plan the tools take clicks again and the visit is over.
    ASSERT_TRUE(m_session.waitForControl("wallTool", 30000).shown()) << "the plan's tools stay greyed after a visit";
    EXPECT_EQ(m_session.property("visitButton", "checked"), "false");
    m_session.settle(10);
    click("wallTool");
    ASSERT_TRUE(m_session.waitForProperty("wallTool", "checked", "true"));
    m_session.drag(m_window, kBelowHouse, kBelowHouse + QPoint(250, 0));
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedWalls(path) == walls + 1; }, 10000)) << "no wall drawn after the visit";
    shot("after-visit");
    finish();
}

// A house of six rooms on a grid whose saved camera looks at a point inside one of its
// inner walls, where a visit that starts at the camera's target would stand.
class VisitStart : public InputSession {
protected:
    static constexpr float kCellWidth = 4.0f;
    static constexpr float kCellDepth = 3.5f;
    static constexpr int kColumns = 3;
    static constexpr int kRows = 2;

    void SetUp() override
    {
        // The first start lays the default project down; its scene then holds the grid house.
        launch();
        finish();
        const QString path = scene();
        ASSERT_FALSE(path.isEmpty());
        dmvtest::HouseFixture grid;
        dmvtest::buildGridHouse(grid, dmvtest::GridHouseShape{kColumns, kRows, kCellWidth, kCellDepth, 0, true});
        ASSERT_TRUE(dmvtest::replaceArchitecture(path.toStdString(), grid.architecture()));
        // On the inner wall at plan x 4 half-way along the first row; the scene's x is the
        // plan's y.
        proto::core::SceneManager record = readScene(path);
        proto::math::Vector3f* target = record.mutable_camera_manager()->mutable_position();
        target->set_x(kCellDepth / 2);
        target->set_y(1.7f);
        target->set_z(kCellWidth);
        ASSERT_EQ(core::SceneSaver::write(path.toStdString(), record), core::SceneSaver::EResult::Saved);
        launch();
    }
    // How far a viewer at the plan point can walk that way before leaving the grid cell it
    // stands in (walls 0.2 thick, so 0.1 off each grid line); -1 outside every cell.
    static float clearAhead(float x, float y, float dx, float dy)
    {
        const int column = int(std::floor(x / kCellWidth)), row = int(std::floor(y / kCellDepth));
        if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
            return -1.0f;
        const float x0 = column * kCellWidth + 0.1f, x1 = (column + 1) * kCellWidth - 0.1f;
        const float y0 = row * kCellDepth + 0.1f, y1 = (row + 1) * kCellDepth - 0.1f;
        if (x <= x0 || x >= x1 || y <= y0 || y >= y1)
            return -1.0f;
        float reach = 1e9f;
        if (dx > 1e-6f)
            reach = std::min(reach, (x1 - x) / dx);
        if (dx < -1e-6f)
            reach = std::min(reach, (x0 - x) / dx);
        if (dy > 1e-6f)
            reach = std::min(reach, (y1 - y) / dy);
        if (dy < -1e-6f)
            reach = std::min(reach, (y0 - y) / dy);
        return reach;
    }
};

TEST_F(VisitStart, AVisitStandsInARoomFacingIntoItAndItsKeysWalk)
{
    // Something was searched in the catalogue before: its field held the keyboard.
    click("catalogueButton");
    ASSERT_TRUE(m_session.typeInto(m_window, "catalogueSearch", "Sofa"));
    enter3D();
    click("visitButton");
    ASSERT_TRUE(m_session.waitForProperty("visitButton", "checked", "true"));
    const QImage standing = shot("visit-start");
    // Level in a room: the ceiling over the far wall over the floor, not one wall close up.
    const QRect top(0, 60, 700, 60), middle(0, 270, 700, 60), bottom(0, 520, 700, 70);
    EXPECT_GT(distance(mean(standing, top), mean(standing, middle)) + distance(mean(standing, middle), mean(standing, bottom)),
              30)
        << "the visit looks at one flat wall";

    // The keys walk at once, with no click in the view first.
    m_session.run("xdotool", {"keydown", "--window", id(), "Up", "sleep", "0.4", "keyup", "--window", id(), "Up"});
    const QImage walked = shot("visit-walked");
    EXPECT_GT(changed(standing, walked, QRect(0, 60, 700, 530)), 500) << "the arrow key did not walk";
    finish();

    // Where the visitor stood and looked, as the project keeps it.
    const proto::core::SceneManager record = readScene(scene());
    ASSERT_TRUE(record.camera_manager().has_position());
    const proto::math::Vector3f& at = record.camera_manager().position();
    const float yaw = record.camera_manager().perspective_yaw();
    // The view looks along minus the turned z axis; plan (x, y) is the scene's (z, x).
    const float reach = clearAhead(at.z(), at.x(), -std::cos(yaw), -std::sin(yaw));
    EXPECT_GT(reach, 1.0f) << "the visitor stands at plan (" << at.z() << ", " << at.x() << ") facing " << yaw
                           << ": " << reach << " m to the next wall";
}

TEST_F(InputSession, ADropGivesTheKeysBackToThePlan)
{
    relaunch();
    const QString path = scene();
    const int objects = savedObjects(path);
    click("catalogueButton");
    ASSERT_TRUE(m_session.typeInto(m_window, "catalogueSearch", "Three-seat sofa"));
    m_session.drag(m_window, m_session.waitForControl("tile_sofa_three").centre(), QPoint(400, 500), 10);
    ASSERT_TRUE(dmvtest::waitFor([&] { return savedObjects(path) == objects + 1; }, 10000)) << "the sofa was not placed";
    key("ctrl+z");
    EXPECT_TRUE(dmvtest::waitFor([&] { return savedObjects(path) == objects; }, 10000))
        << "Ctrl+Z after the drop did not undo it";
    EXPECT_EQ(m_session.property("catalogueSearch", "text"), "Three-seat sofa") << "Ctrl+Z went to the search";
    finish();
}

TEST_F(InputSession, APaintDroppedOnAWallInThePlanIsRefusedOutLoud)
{
    launch();
    const QImage plan = m_session.screenshot();
    const QRect walls = dmvtest::patchBox(QRect(0, 50, 700, 500),
                                          [&](int x, int y) { return dmvtest::isWallFill(plan.pixelColor(x, y)); });
    ASSERT_GT(walls.width(), 200) << "no house in the plan";
    // The middle of the house's left wall.
    const QPoint onWall(walls.left() + 4, walls.center().y());
    click("catalogueButton");
    click("materialsTab");
    click("category_Carrelages");
    const ProgramSession::Control tile = m_session.waitForControl("tile_tile_black_small");
    ASSERT_TRUE(tile.shown());
    EXPECT_FALSE(m_session.control("planNotice").shown());
    m_session.drag(m_window, tile.centre(), onWall, 10);
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.control("planNotice").shown(); }, 5000))
        << "the plan said nothing of the paint it did not take";
    EXPECT_FALSE(m_session.property("planNotice", "text").isEmpty());
    shot("paint-refused", 3);
    EXPECT_FALSE(m_session.control("undoButton").enabled) << "the refused paint left an undo step";
    finish();
}

TEST_F(InputSession, EscapeClosesThePlanPictureAndSettingsDialogs)
{
    launch();
    const struct {
        const char* button;
        const char* dialog;
        const char* field; // a text field of it that holds the keyboard first, or null
    } cases[] = {
        {"planPictureButton", "planPictureDialog", nullptr},
        {"planPictureButton", "planPictureDialog", "planPictureWidth"},
        {"settingsButton", "settingsDialog", nullptr},
    };
    for (const auto& c : cases) {
        click(c.button);
        ASSERT_TRUE(m_session.waitForControl(c.dialog, 10000, 0, false).shown()) << c.dialog;
        if (c.field) {
            click(c.field);
        } else {
            // The pointer rests on the button that opened it, whose tool tip shows meanwhile;
            // the keyboard is the dialog's without a click in it.
            EXPECT_TRUE(m_session.waitForControl("toolTipText", 10000, 0, false).shown());
            EXPECT_TRUE(m_session.waitForProperty(c.dialog, "activeFocus", "true"));
        }
        key("Escape");
        EXPECT_TRUE(m_session.waitForControlGone(c.dialog, 5000)) << c.dialog << " stayed open after Escape"
                                                                  << (c.field ? " from its text field" : "");
        if (m_session.control(c.dialog).shown())
            click(QPoint(5, 590));
    }
    finish();
}

} // namespace
