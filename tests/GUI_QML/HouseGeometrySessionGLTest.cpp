// Rooms drawn against each other and storeys stacked, in the real program with real X input:
// what the plan and the 3D view show, and what the saved scene holds. The screenshots stay in
// the build tree (artefacts/house-geometry) for a look.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/core.pb.h"
#include "GUI_QML/PlanPatches.h"
#include "GUI_QML/ProgramSession.h"
#include "support/HouseFixture.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Empty plan, clear of the panels and of what the tests draw.
const QPoint kEmptyPlan(120, 540);

// The saved scene's house, loaded as the program loads it; null while it cannot be read.
std::unique_ptr<dmvtest::HouseFixture> savedHouse(const QString& scene)
{
    QFile file(scene);
    proto::core::SceneManager record;
    if (!file.open(QIODevice::ReadOnly) || !record.ParseFromString(file.readAll().toStdString()) ||
        record.architecture_site_manager().architecture_sites_size() == 0)
        return nullptr;
    auto house = std::make_unique<dmvtest::HouseFixture>();
    house->architecture().loadFromProto(record.architecture_site_manager().architecture_sites(0).architecture());
    return house;
}

std::vector<arch::Storey*> storeysOf(dmvtest::HouseFixture& house)
{
    // Keyed on the altitude: bottom first.
    std::vector<arch::Storey*> storeys;
    for (const auto& entry : house.architecture().getStoreys())
        storeys.push_back(entry.second);
    return storeys;
}

std::vector<math::Vector2f> cornersOf(const arch::Room* room)
{
    std::vector<arch::Node*> nodes;
    if (room->contour())
        room->contour()->getNodes(nodes);
    std::vector<math::Vector2f> out;
    for (const arch::Node* node : nodes)
        out.push_back(node->position());
    return out;
}

// A picture's pixels that are near black, in an area.
int nearBlack(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            n += std::max({c.red(), c.green(), c.blue()}) < 56 ? 1 : 0;
        }
    return n;
}

// Floor boards: much redder than green and blue, as no lawn and no wall is.
bool isWood(const QColor& c) { return c.red() > c.green() * 1.15 && c.red() > c.blue() * 1.3; }

// Samples of an area that show wood in the first picture, and of those, how many do not in
// the second.
struct WoodKept {
    int wood = 0, lost = 0;
};
WoodKept woodKept(const QImage& first, const QImage& second, const QRect& area)
{
    WoodKept k;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (isWood(first.pixelColor(x, y))) {
                ++k.wood;
                k.lost += isWood(second.pixelColor(x, y)) ? 0 : 1;
            }
    return k;
}

class HouseGeometrySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(opened(1)) << m_session.output().toStdString();
    }
    bool opened(int loads)
    {
        return dmvtest::waitFor([&] { return m_session.output().count("Project loaded") == loads; }, 30000) &&
               m_session.waitForControlGone("busyCover");
    }
    // A new, empty project from the library; its scene file.
    QString newProject()
    {
        const QStringList before = m_session.projectFolders();
        if (!click("projectsButton") || !click("newProjectButton") || !click("createProjectButton") || !opened(2))
            return QString();
        m_session.settle();
        return m_session.newProjectScene(before);
    }
    bool click(const QString& name) { return m_session.click(m_window, name); }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
    }
    void drag(const QPoint& from, const QPoint& to) { m_session.drag(m_window, from, to); }
    // A room dragged with the room tool; true once the scene holds that many rooms.
    bool dragRoom(const QString& scene, const QPoint& from, const QPoint& to, std::size_t rooms)
    {
        // Nothing selected: a selected room's grips would take a drag that starts on its corner.
        if (!click("selectTool"))
            return false;
        click(kEmptyPlan);
        if (!click("roomTool") || !m_session.waitForProperty("roomTool", "checked", "true"))
            return false;
        drag(from, to);
        return dmvtest::waitFor([&] {
            auto house = savedHouse(scene);
            return house && !house->architecture().getStoreys().empty() &&
                   storeysOf(*house).front()->getRooms().size() == rooms;
        }, 15000);
    }
    QImage shot(const QString& name)
    {
        m_session.settle(8);
        const QString folder = QCoreApplication::applicationDirPath() + "/../artefacts/house-geometry";
        QDir().mkpath(folder);
        return m_session.screenshotWhen(folder + "/" + name + ".png", [](const QImage&) { return true; }, 1);
    }
    // The 3D view looking down onto the floors; the part of it clear of the panels.
    QRect lookDownIn3D()
    {
        // Nothing selected, so no grips stand over the floors.
        if (!click("selectTool"))
            return QRect();
        click(kEmptyPlan);
        if (!click("viewButton") || !m_session.waitForControl("paintTool", 30000).shown())
            return QRect();
        const QRect bar = m_session.waitForControl("toolBar", 20000, 0, false).rect;
        const QRect panel = m_session.waitForControl("dayTimePanel", 20000, 0, false).rect;
        // Once the camera has glided in, drags down the lawn turn it to look down: no sky left
        // under the tool bar, and one more drag changes nothing (the pitch is at its limit). A
        // loaded machine may merge or lose part of a drag, so one drag may not get there.
        const QRect sky(0, bar.bottom() + 2, bar.width(), 20);
        const auto looksDown = [&](const QImage& image) {
            int blue = 0;
            for (int x = sky.left(); x <= sky.right(); x += 8)
                for (int y = sky.top(); y <= sky.bottom(); y += 4) {
                    const QColor c = image.pixelColor(x, y);
                    blue += c.blue() > c.green() ? 1 : 0;
                }
            return blue == 0;
        };
        bool down = false;
        QImage last = m_session.settle(30);
        for (int attempt = 0; attempt < 6 && !down; ++attempt) {
            drag(QPoint(700, 300), QPoint(700, 500));
            const QImage now = m_session.settle(10);
            down = looksDown(now) && now == last;
            last = now;
        }
        return down ? QRect(0, bar.bottom() + 2, bar.width(), panel.top() - bar.bottom() - 4) : QRect();
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

// Room A, then room B dragged from A's corner along its side to half its length: B's wall
// meets A's in a T. A keeps its walls' thickness up to the T, its inner area, and its light.
TEST_F(HouseGeometrySession, ARoomMetInATByAnotherKeepsItsWallsItsAreaAndItsLight)
{
    const QString scene = newProject();
    ASSERT_FALSE(scene.isEmpty()) << m_session.output().toStdString();
    const QPoint a0(300, 180), a1(500, 430);
    ASSERT_TRUE(dragRoom(scene, a0, a1, 1)) << "room A is not saved";
    auto house = savedHouse(scene);
    ASSERT_TRUE(house);
    const std::vector<math::Vector2f> a = cornersOf(storeysOf(*house).front()->getRooms().front());
    ASSERT_EQ(a.size(), 4u);
    const dmvtest::PlanView plan = dmvtest::PlanView::from(a0, a1, a[0], a[2]);
    const float low = std::min(a[0].x, a[2].x), high = std::max(a[0].x, a[2].x);
    const float bottom = std::min(a[0].y, a[2].y), top = std::max(a[0].y, a[2].y);
    const float width = high - low, depth = top - bottom;
    ASSERT_GT(width, 1.0f);
    ASSERT_GT(depth, 1.0f);
    shot("t-01-room-a");

    // From A's corner at (high, bottom) out along +x, up to half of A's side.
    const math::Vector2f junction(high, bottom + depth / 2);
    ASSERT_TRUE(dragRoom(scene, plan.pixelOf({high, bottom}), plan.pixelOf({high + width, junction.y}), 2))
        << "room B is not saved";
    house = savedHouse(scene);
    ASSERT_TRUE(house);
    const arch::Storey* storey = storeysOf(*house).front();
    const arch::Room* roomA = nullptr;
    for (const arch::Room* room : storey->getRooms())
        if (room->containsPoint({low + width / 2, bottom + depth * 0.9f}))
            roomA = room;
    ASSERT_NE(roomA, nullptr);
    ASSERT_EQ(roomA->getContourNodeCount(), 5u) << "B's wall does not meet A's in a T";
    const float half = storey->getArchitecture()->getDefaultWallThickness() / 2;
    EXPECT_NEAR(roomA->getIndoorAreaSize(), (width - 2 * half) * (depth - 2 * half), 0.01f)
        << "A's inner area is not its inner rectangle";
    // Its height, under which its light hangs, is its walls'.
    EXPECT_FLOAT_EQ(roomA->getHeight(), storey->getArchitecture()->getDefaultWallHeight());
    // Every wall keeps its thickness along its whole length: its faces run parallel to its axis.
    for (const arch::Wall* wall : storey->getWalls()) {
        const math::Polygon2f* ring = wall->footprintRing();
        ASSERT_NE(ring, nullptr);
        const math::Segment2f axis = wall->segment();
        const math::Vector2f u = (axis.end - axis.start).normalizedOrZero();
        for (int k : {1, 2, 4, 5}) {
            const math::Vector2f d = (*ring)[static_cast<std::size_t>(k)] - axis.start;
            EXPECT_NEAR(std::fabs(u.x * d.y - u.y * d.x), half, 0.002f)
                << "wall " << wall->getId().value() << " corner " << k << " at " << (*ring)[k].x << ", " << (*ring)[k].y;
        }
    }

    // In the plan, the wall past the T is as thick near the T as at A's far corner.
    ASSERT_TRUE(click("selectTool"));
    click(kEmptyPlan);
    const QImage plan2D = shot("t-02-rooms-a-and-b");
    const auto fillAcross = [&](float y) {
        const QPoint at = plan.pixelOf({high, y});
        int n = 0;
        for (int d = -25; d <= 25; ++d) {
            const QPoint p = plan.swapped ? QPoint(at.x(), at.y() + d) : QPoint(at.x() + d, at.y());
            n += dmvtest::isWallFill(plan2D.pixelColor(p)) ? 1 : 0;
        }
        return n;
    };
    const int nearT = fillAcross(junction.y + depth * 0.08f), farOn = fillAcross(top - depth * 0.08f);
    EXPECT_GE(farOn, int(2 * half * plan.pixelsPerMetre() * 0.7f)) << "the wall past the T is hardly drawn";
    EXPECT_GE(nearT, farOn * 8 / 10) << "the wall past the T thins towards it: " << nearT << " px there, " << farOn
                                     << " px at the far end";

    // In 3D, at both qualities, A's floor is lit as B's: hardly anything near black.
    const QRect area = lookDownIn3D();
    ASSERT_FALSE(area.isEmpty()) << "the 3D view does not look down onto the floors";
    for (const QString quality : {"qualityLowButton", "qualityHighButton"}) {
        ASSERT_TRUE(click(quality));
        const QImage image = shot("t-03-3d-" + quality);
        EXPECT_LT(nearBlack(image, area), area.width() * area.height() / 4 / 100)
            << quality.toStdString() << ": " << nearBlack(image, area) << " near-black samples";
    }
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

// A storey added over a room: in 3D, with the new storey edited, the room below keeps its
// floor, where the lawn would otherwise lie over it.
TEST_F(HouseGeometrySession, WithTheStoreyAboveEditedTheRoomBelowKeepsItsFloor)
{
    const QString scene = newProject();
    ASSERT_FALSE(scene.isEmpty()) << m_session.output().toStdString();
    ASSERT_TRUE(dragRoom(scene, QPoint(300, 180), QPoint(500, 430), 1));
    const QRect area = lookDownIn3D();
    ASSERT_FALSE(area.isEmpty()) << "the 3D view does not look down onto the floors";
    // Farther off, where the lawn would win more of the floor.
    m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), "700", "300", "click", "--repeat",
                              "4", "--delay", "200", "5"});
    const QImage below = shot("s-01-ground-floor");
    ASSERT_GT(woodKept(below, below, area).wood, 1000) << "no floor in view";

    // The camera stays where it is: the floor's samples are compared one by one.
    ASSERT_TRUE(click("addStoreyButton"));
    ASSERT_TRUE(m_session.waitForProperty("storeyButton1", "checked", "true"));
    ASSERT_TRUE(dmvtest::waitFor([&] {
        auto house = savedHouse(scene);
        return house && house->architecture().getStoreys().size() == 2;
    }, 15000)) << "no second storey";
    const WoodKept above = woodKept(below, shot("s-02-storey-above"), area);
    EXPECT_LT(above.lost, above.wood / 50) << above.lost << " of the floor's " << above.wood
                                           << " samples lost their wood while the storey above was edited";

    ASSERT_TRUE(click("storeyButton0"));
    ASSERT_TRUE(m_session.waitForProperty("storeyButton0", "checked", "true"));
    const WoodKept again = woodKept(below, shot("s-03-ground-floor-again"), area);
    EXPECT_LT(again.lost, again.wood / 50);
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

} // namespace
