// The 3D view of the real program as a user opens it: the house, then "3D", at both qualities
// and three hours picked on the day-time panel, then "Visit in 3D". The pictures stay in the
// build tree (artefacts/view3d) for a look. The pixel-exact judgement of faces, shadows and
// grain is the in-process house look test's; here the whole program's picture is checked for
// what a user sees at a glance: the whole house in the middle seen from above, nothing burnt to
// white, an orbit that tilts no flatter than 30 degrees down, and the visit indoors.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <cstdlib>

#include "Architecture/Architecture.h"
#include "GUI_QML/ProgramSession.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

const QSize kWindow(1024, 600);

bool isGrass(const QColor& c) { return c.green() > c.red() * 1.1 && c.green() > c.blue() * 1.1; }
// The working area's frame on the ground.
bool isFrame(const QColor& c) { return c.red() > c.green() * 1.3 && c.red() > c.blue() * 1.3; }
int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The panels laid over the view, left out of what is judged, as the program lays them out.
struct Panels {
    QRect toolBar, dayTime, storeys;
    bool contain(int x, int y) const
    {
        return toolBar.contains(x, y) || dayTime.contains(x, y) || storeys.contains(x, y);
    }
};

// What a glance tells of a picture of the 3D view. Sky and distant haze change from row to row
// but not along a row, so a row's colour at the view's edge (clear of the panels) stands for
// its background; the house is what differs from that and is not grass.
struct Glance {
    double skyAtTop = 0;        // share of the top tenth of the view under the tool bar that is sky
    QRect house;                // the span of the house
    int housePixels = 0;
    int burnt = 0;              // of those, pixels white in all three channels
};

Glance glance(const QImage& image, const Panels& panels)
{
    const auto background = [&](int y) -> QColor {
        if (!panels.dayTime.contains(4, y))
            return image.pixelColor(4, y);
        if (!panels.storeys.contains(kWindow.width() - 5, y))
            return image.pixelColor(kWindow.width() - 5, y);
        return QColor();
    };
    Glance g;
    int top = 0, sky = 0;
    const int band = (kWindow.height() - panels.toolBar.height()) / 10;
    for (int y = panels.toolBar.bottom() + 2; y <= panels.toolBar.bottom() + band; ++y) {
        const QColor edge = background(y);
        for (int x = 0; x < kWindow.width(); x += 2) {
            ++top;
            sky += !isGrass(edge) && distance(image.pixelColor(x, y), edge) <= 20 ? 1 : 0;
        }
    }
    g.skyAtTop = top ? double(sky) / top : 0.0;
    int left = kWindow.width(), right = -1, upper = kWindow.height(), lower = -1;
    const auto isHouse = [&](int x, int y) {
        if (y < 0 || y >= kWindow.height())
            return false;
        const QColor edge = background(y);
        const QColor c = image.pixelColor(x, y);
        return !(panels.contain(x, y) || isGrass(c) || isFrame(c) || (edge.isValid() && distance(c, edge) <= 30));
    };
    for (int y = panels.toolBar.bottom() + band; y < kWindow.height(); ++y)
        for (int x = 0; x < kWindow.width(); ++x) {
            if (!isHouse(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            ++g.housePixels;
            g.burnt += c.red() >= 250 && c.green() >= 250 && c.blue() >= 250 ? 1 : 0;
            // The span is the house's body: the smoothed edges of the thin frame on the ground
            // mix its red with the grass into colours of neither.
            if (!isHouse(x, y - 3) || !isHouse(x, y + 3))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            upper = std::min(upper, y);
            lower = std::max(lower, y);
        }
    g.house = right < 0 ? QRect() : QRect(QPoint(left, upper), QPoint(right, lower));
    return g;
}

class View3DSession : public ::testing::Test {
protected:
    // Launches the program on its library, the default house open; false when it does not show.
    bool launch()
    {
        m_session.start();
        m_window = m_session.window();
        if (m_window == 0 ||
            !dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000) ||
            !dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 20000))
            return false;
        // The plan drawn and the busy cover gone, two screenshots agreeing.
        m_session.settle();
        return true;
    }

    bool click(const QString& name) { return m_session.click(m_window, name); }

    // A click on the day-time slider where its handle stands at that hour (the handle's centre
    // runs half a handle in from either end of the slider).
    void pickHour(float hour)
    {
        const QRect slider = m_session.waitForControl("dayTimeSlider").rect;
        ASSERT_FALSE(slider.isNull()) << "no day-time slider";
        const int handle = slider.height();
        const int x = slider.left() + handle / 2 +
                      static_cast<int>((slider.width() - handle) * hour / 24.0f + 0.5f);
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(x),
                                  QString::number(slider.center().y()), "click", "1"});
    }

    Panels panels()
    {
        return {m_session.waitForControl("toolBar", 20000, 0, false).rect,
                m_session.waitForControl("dayTimePanel", 20000, 0, false).rect,
                m_session.waitForControl("storeyPanel", 20000, 0, false).rect};
    }

    // Once the view has settled, kept under the build tree.
    QImage shot(const QString& name)
    {
        m_session.settle(8);
        const QString folder = QCoreApplication::applicationDirPath() + "/../artefacts/view3d";
        QDir().mkpath(folder);
        return m_session.screenshotWhen(folder + "/" + name + ".png", [](const QImage&) { return true; }, 1)
            .copy(QRect(QPoint(0, 0), kWindow));
    }

    // The house in 3D at both qualities and three hours, then its visit.
    void judge(const QString& house)
    {
        // In 3D the tool bar drops the plan's tools.
        bool switched = false;
        for (int attempt = 0; attempt < 2 && !switched; ++attempt) {
            // A click the start-up's busy cover took is given again, once.
            ASSERT_TRUE(click("viewButton"));
            switched = m_session.waitForControlGone("wallTool", 30000);
        }
        ASSERT_TRUE(switched) << "the view did not go to 3D";
        const Panels over = panels();
        QImage previous;
        for (const QString quality : {"qualityLowButton", "qualityHighButton"}) {
            ASSERT_TRUE(click(quality));
            for (float hour : {9.0f, 12.0f, 17.0f}) {
                pickHour(hour);
                const QString name = house + (quality == "qualityLowButton" ? "-low-" : "-high-") + QString::number(int(hour));
                const QImage image = shot(name);
                const Glance g = glance(image, over);
                const std::string what = name.toStdString();
                EXPECT_LT(g.skyAtTop, 0.1) << what << ": sky under the tool bar, the view looks too flat";
                ASSERT_GT(g.housePixels, 5000) << what << ": no house in view";
                EXPECT_LE(g.burnt, g.housePixels / 50) << what << ": burnt-out white over the house";
                const QRect view(0, 0, kWindow.width(), kWindow.height());
                EXPECT_TRUE(view.adjusted(2, 0, -2, -2).contains(g.house)) << what << ": the house is cut by the view";
                EXPECT_NEAR(g.house.center().x(), view.center().x(), kWindow.width() * 0.1) << what;
                // Under the tool bar, so a little below the middle.
                EXPECT_NEAR(g.house.center().y(), view.center().y() + kWindow.height() * 0.05, kWindow.height() * 0.1)
                    << what;
                if (!previous.isNull())
                    EXPECT_NE(image, previous) << what << ": the view did not follow the hour or the quality";
                previous = image;
            }
        }
        // Dragged up as far as a hand goes, the orbit still looks down on the lawn: no sky comes
        // under the tool bar, and the house stays in view.
        const QPoint from(kWindow.width() * 3 / 4, kWindow.height() * 2 / 3);
        m_session.drag(m_window, from, {from.x(), over.toolBar.bottom() + 10}, 12);
        m_session.drag(m_window, from, {from.x(), over.toolBar.bottom() + 10}, 12);
        const Glance tilted = glance(shot(house + "-tilted-up"), over);
        EXPECT_LT(tilted.skyAtTop, 0.1) << "the orbit tilts flatter than 30 degrees down";
        EXPECT_GT(tilted.housePixels, 5000) << "the tilt lost the house";

        // The visit stands in a room: a ceiling above, and no lawn around.
        ASSERT_TRUE(click("visitButton"));
        const QRect top(0, over.toolBar.bottom() + 2, kWindow.width(), 50);
        const auto mean = [](const QImage& image) {
            double r = 0, g = 0, b = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    r += c.red();
                    g += c.green();
                    b += c.blue();
                }
            const double n = std::max(1, image.width() * image.height());
            return QColor(int(r / n), int(g / n), int(b / n));
        };
        const QColor outdoors = mean(previous.copy(top));
        const auto grassIn = [&](const QImage& image) {
            int grass = 0;
            for (int y = over.toolBar.bottom() + 2; y < kWindow.height(); y += 4)
                for (int x = 0; x < kWindow.width(); x += 4)
                    grass += !over.contain(x, y) && isGrass(image.pixelColor(x, y)) ? 1 : 0;
            return grass;
        };
        // The camera goes to the visitor over a few frames, and on a loaded machine two shots
        // can match while it is still on its way: the one judged is the one it ends on, and a
        // visit that never gets off the lawn fails once the wait is over.
        const QImage visit = m_session.screenshotWhen(
            QCoreApplication::applicationDirPath() + "/../artefacts/view3d/" + house + "-visit.png",
            [&, last = QImage()](const QImage& i) mutable {
                const bool settled = i == last;
                last = i;
                return settled && distance(mean(i.copy(top)), outdoors) > 20 && grassIn(i) < 200;
            },
            20);
        EXPECT_GT(distance(mean(visit.copy(top)), outdoors), 20) << "the visit still looks at the lawn";
        EXPECT_LT(grassIn(visit), 200) << "the visit stands on the lawn";
        EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
    }

    // The default project, laid down by a first launch, made to hold the grid house; false
    // when that did not work.
    bool layGridHouse(const dmvtest::GridHouseShape& shape)
    {
        if (!launch() || !m_session.endsCleanly(m_window))
            return false;
        const QString scene = m_session.largestProjectScene();
        dmvtest::HouseFixture grid;
        dmvtest::buildGridHouse(grid, shape);
        return !scene.isEmpty() && dmvtest::replaceArchitecture(scene.toStdString(), grid.architecture());
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

// A grid of rooms of 4.0 x 3.5 m, with armchairs.
dmvtest::GridHouseShape roomsOf(int columns, int rows, int armchairs = 0)
{
    dmvtest::GridHouseShape shape;
    shape.columns = columns;
    shape.rows = rows;
    shape.cellWidth = 4.0f;
    shape.cellDepth = 3.5f;
    shape.rooms = true;
    shape.armchairs = armchairs;
    return shape;
}

// The shares of the pixels under the tool bar (but the cover's panel in the middle) that show
// the plan picture as it was, and under the busy cover's veil (white at 179 / 255).
struct PlanShares {
    double plain = 0, veiled = 0;
};
PlanShares planShares(const QImage& image, const QImage& plan, const QRect& toolBar)
{
    const QRect panel(kWindow.width() / 2 - 200, kWindow.height() / 2 - 30, 400, 120);
    int counted = 0, plain = 0, veiled = 0;
    const auto veil = [](int c) { return (c * 76 + 255 * 179) / 255; };
    for (int y = toolBar.bottom() + 4; y < kWindow.height(); y += 3)
        for (int x = 0; x < kWindow.width(); x += 3) {
            if (panel.contains(x, y))
                continue;
            const QColor under = plan.pixelColor(x, y), seen = image.pixelColor(x, y);
            ++counted;
            plain += distance(seen, under) <= 10 ? 1 : 0;
            veiled += distance(seen, QColor(veil(under.red()), veil(under.green()), veil(under.blue()))) <= 10 ? 1 : 0;
        }
    const double n = std::max(1, counted);
    return {plain / n, veiled / n};
}

// The share of the button's pixels in the accent of a checked button.
double accentShare(const QImage& image, const QRect& button)
{
    int accent = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            accent += c.blue() > c.red() + 60 ? 1 : 0;
        }
    return double(accent) / std::max(1, button.width() * button.height());
}

TEST_F(View3DSession, TheDefaultHouseInThreeDimensions)
{
    ASSERT_TRUE(launch()) << m_session.output().toStdString();
    judge("default");
}

TEST_F(View3DSession, AGridHouseInThreeDimensions)
{
    ASSERT_TRUE(layGridHouse(roomsOf(3, 2))) << m_session.output().toStdString();
    ASSERT_TRUE(launch()) << m_session.output().toStdString();
    judge("grid");
}

// A second click on the view button while the first switch is under way (the view building,
// the camera flying to 3D) is not lost: once the switch is over the view goes back to the plan.
TEST_F(View3DSession, AClickWhileTheSwitchToThreeDIsUnderWayTakesTheViewBack)
{
    ASSERT_TRUE(launch()) << m_session.output().toStdString();
    ASSERT_TRUE(click("viewButton"));
    ASSERT_TRUE(m_session.waitForProperty("viewButton", "text", "2D"));
    ASSERT_TRUE(click("viewButton"));
    EXPECT_TRUE(m_session.waitForProperty("viewButton", "text", "3D")) << m_session.output().toStdString();
    EXPECT_TRUE(m_session.waitForControl("wallTool").shown()) << "the plan's tools did not come back";
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

// A big house takes a while to build in 3D: the click shows at once (the button pressed and a
// busy cover over the plan), and the cover goes with the first frame of the 3D view.
TEST_F(View3DSession, ABigHouseShowsTheClickOnThreeDAtOnceAndTheViewOnceBuilt)
{
    ASSERT_TRUE(layGridHouse(roomsOf(18, 18, 1500))) << m_session.output().toStdString();
    ASSERT_TRUE(launch()) << m_session.output().toStdString();
    const QRect bar = m_session.waitForControl("toolBar", 20000, 0, false).rect;
    const QRect button = m_session.waitForControl("viewButton").rect;
    const QImage plan = m_session.screenshot().copy(QRect(QPoint(0, 0), kWindow));
    ASSERT_LT(accentShare(plan, button), 0.05) << "the button looks pressed before the click";

    ASSERT_TRUE(click("viewButton"));
    // On screen before any frame in 3D: the plan under the cover, and the button pressed. The
    // program builds the view meanwhile and answers no probe: only the screen tells.
    QImage covered;
    PlanShares shares;
    dmvtest::waitFor([&] {
        covered = m_session.screenshot().copy(QRect(QPoint(0, 0), kWindow));
        shares = planShares(covered, plan, bar);
        return shares.veiled > 0.9 || shares.plain < 0.5;
    }, 60000);
    const QString folder = QCoreApplication::applicationDirPath() + "/../artefacts/view3d";
    QDir().mkpath(folder);
    covered.save(folder + "/big-covered.png");
    ASSERT_GT(shares.veiled, 0.9) << "no frame showed the plan under the busy cover";
    EXPECT_GT(accentShare(covered, button), 0.3) << "the button did not look pressed under way";

    // The cover goes with the 3D view: the plan's tools have gone and the button reads "2D".
    ASSERT_TRUE(m_session.waitForControlGone("busyCover", 120000));
    ASSERT_TRUE(m_session.waitForControlGone("wallTool", 30000));
    EXPECT_EQ(m_session.property("viewButton", "text"), "2D");
    EXPECT_EQ(m_session.property("viewButton", "checked"), "false");
    const QImage view = shot("big-3d");
    const PlanShares after = planShares(view, plan, bar);
    EXPECT_LT(after.veiled, 0.2) << "the cover or the plan stayed";
    EXPECT_LT(after.plain, 0.2) << "the view still shows the plan";
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

} // namespace
