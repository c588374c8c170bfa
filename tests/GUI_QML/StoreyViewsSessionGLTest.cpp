// The views of a house of several storeys, and of a room with a wall across it, in the real
// program with real X input: which storey the 3D view and the visit show, how the plan draws the
// storey below the one edited, and how a room's lamps light a wall standing in it. The
// screenshots stay in the build tree (artefacts/storey-views) for a look.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/core.pb.h"
#include "GUI_QML/PlanPatches.h"
#include "GUI_QML/ProgramSession.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

double luminance(const QColor& c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }

// The paints the tests dress walls and floors in, told apart by hue under any light.
bool isRedPaint(const QColor& c) { return c.red() > 30 && c.red() > 1.4 * std::max(c.green(), c.blue()); }
bool isVioletPaint(const QColor& c)
{
    return std::min(c.red(), c.blue()) > 30 && std::min(c.red(), c.blue()) > 1.4 * c.green();
}
bool isTealPaint(const QColor& c)
{
    return c.green() > 1.5 * c.red() && c.blue() > 1.4 * c.red() && c.blue() > 0.75 * c.green();
}
// Floor boards: much redder than green and blue, as no lawn and no wall is.
bool isWood(const QColor& c) { return c.red() > c.green() * 1.15 && c.red() > c.blue() * 1.3 && !isRedPaint(c); }

// The mean luminance of a paint's texture: what its faces show under a white light of one.
double paintLuminance(const char* material)
{
    const QImage texture(QString::fromStdString(dmvtest::sourcePath("Resources/Textures/Materials/")) + material +
                         ".webp");
    double sum = 0;
    int n = 0;
    for (int y = 0; y < texture.height(); y += 4)
        for (int x = 0; x < texture.width(); x += 4, ++n)
            sum += luminance(texture.pixelColor(x, y));
    return n ? sum / n : 0.0;
}

void paintSide(arch::Wall* wall, int side, const std::string& material)
{
    for (int end : {0, 1})
        if (arch::NodeAnchorSide* face = wall->nodeAnchorSide(end, side))
            face->setMaterialWithoutCommand(material);
}

struct Stats {
    double sum = 0;
    int count = 0;
    void add(double v)
    {
        sum += v;
        ++count;
    }
    double mean() const { return count ? sum / count : 0.0; }
};

class StoreyViewsSession : public ::testing::Test {
protected:
    // The default project, laid down by a first launch, given the house `build` makes and
    // opened again; false when that did not work. `build` is handed the default house, or with
    // `fromDefault` false an empty one.
    bool openHouse(const std::function<void(dmvtest::HouseFixture&)>& build, bool fromDefault = true)
    {
        m_session.start();
        m_window = m_session.window();
        if (m_window == 0 || !dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000) ||
            !m_session.waitForControlGone("busyCover") || !m_session.endsCleanly(m_window))
            return false;
        const QString scene = m_session.largestProjectScene();
        QFile file(scene);
        proto::core::SceneManager record;
        if (scene.isEmpty() || !file.open(QIODevice::ReadOnly) ||
            !record.ParseFromString(file.readAll().toStdString()) ||
            record.architecture_site_manager().architecture_sites_size() == 0)
            return false;
        file.close();
        dmvtest::HouseFixture house;
        if (fromDefault) {
            house.architecture().loadFromProto(record.architecture_site_manager().architecture_sites(0).architecture());
            house.useStorey(house.architecture().getStoreys().begin()->second);
        }
        build(house);
        if (!dmvtest::replaceArchitecture(scene.toStdString(), house.architecture()))
            return false;
        m_window = m_session.startWithProject();
        if (m_window == 0)
            return false;
        m_session.settle();
        return true;
    }
    bool click(const QString& name) { return m_session.click(m_window, name); }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
    }
    bool pickStorey(int index)
    {
        const QString button = "storeyButton" + QString::number(index);
        return click(button) && m_session.waitForProperty(button, "checked", "true");
    }
    // Once the view has settled, kept under the build tree; the window's part only.
    QImage shot(const QString& name)
    {
        m_session.settle(8);
        const QString folder = QCoreApplication::applicationDirPath() + "/../artefacts/storey-views";
        QDir().mkpath(folder);
        return m_session.screenshotWhen(folder + "/" + name + ".png", [](const QImage&) { return true; }, 1);
    }
    // The view under the tool bar; the panels over it are left out of what is counted.
    QRect viewArea()
    {
        const QRect bar = m_session.waitForControl("toolBar", 20000, 0, false).rect;
        m_panels = {m_session.waitForControl("storeyPanel", 20000, 0, false).rect.adjusted(-4, -4, 4, 4),
                    m_session.control("dayTimePanel").rect.adjusted(-4, -4, 4, 4)};
        const QRect window = m_session.control("toolBar").rect.united(m_panels.front());
        return QRect(0, bar.bottom() + 4, bar.width(), window.bottom() - bar.bottom() - 8);
    }
    template <typename Test>
    int count(const QImage& image, const QRect& area, Test test) const
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                n += !underPanel(x, y) && test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    bool underPanel(int x, int y) const
    {
        return std::any_of(m_panels.begin(), m_panels.end(), [&](const QRect& r) { return r.contains(x, y); });
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
    std::vector<QRect> m_panels;
};

// The box of the storey's wall axes.
void wallBox(const arch::Storey& storey, math::Vector2f& low, math::Vector2f& high)
{
    low = {1e9f, 1e9f};
    high = {-1e9f, -1e9f};
    for (const arch::Wall* wall : storey.getWalls())
        for (int end : {0, 1}) {
            const math::Vector2f p = wall->controlPoint(end)->position();
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
}

// The default house under a room of the same outline upstairs, its floor painted teal.
void addStoreyOverTheHouse(dmvtest::HouseFixture& house)
{
    math::Vector2f low, high;
    wallBox(house.storey(), low, high);
    house.useStorey(house.architecture().createStorey(house.architecture().getTopAltitude()));
    arch::NodeList* outline = house.addChain({low, {high.x, low.y}, high, {low.x, high.y}}, true);
    house.inGroup([&] { house.addRoom(outline)->setFloorMaterial("paint_hue_168"); });
}

} // namespace

// With a room upstairs over the whole house, the storey picked is the one seen: the ground
// floor picked, the orbit looks down onto its floors and furniture where the room upstairs would
// stand; Floor 1 picked, onto the room upstairs.
TEST_F(StoreyViewsSession, TheOrbitShowsTheStoreyPickedUnderTheOnesAbove)
{
    ASSERT_TRUE(openHouse(addStoreyOverTheHouse)) << m_session.output().toStdString();
    ASSERT_TRUE(m_session.waitForProperty("storeyButton1", "checked", "true"));
    ASSERT_TRUE(m_session.switchTo3D(m_window));
    const QRect area = viewArea();
    const QImage upstairs = shot("orbit-floor1");
    const int teal = count(upstairs, area, isTealPaint);
    EXPECT_GT(teal, 150) << "Floor 1 picked, its floor is not seen";

    ASSERT_TRUE(pickStorey(0));
    const QImage ground = shot("orbit-ground-floor");
    EXPECT_LT(count(ground, area, isTealPaint), teal / 20) << "the ground floor picked, the room upstairs stands over it";
    // Its floors and its furniture (the sofa's and the armchair's blue-grey cloth), hidden
    // under the room upstairs but for the door and the windows in its outer walls.
    const auto cloth = [](const QColor& c) {
        return c.blue() > c.red() * 1.2 && c.blue() > c.green() * 1.05 && std::max({c.red(), c.green(), c.blue()}) < 180;
    };
    const int wood = count(ground, area, isWood) - count(upstairs, area, isWood);
    const int furniture = count(ground, area, cloth) - count(upstairs, area, cloth);
    EXPECT_GT(wood, 300) << "the ground floor picked, its floors are not seen";
    EXPECT_GT(furniture, 100) << "the ground floor picked, its furniture is not seen";
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

// A visit started from Floor 1 stands in its room, on its teal floor, not downstairs among the
// ground floor's boards nor outdoors.
TEST_F(StoreyViewsSession, AVisitFromFloorOneStartsInItsRoom)
{
    ASSERT_TRUE(openHouse(addStoreyOverTheHouse)) << m_session.output().toStdString();
    ASSERT_TRUE(m_session.waitForProperty("storeyButton1", "checked", "true"));
    ASSERT_TRUE(m_session.switchTo3D(m_window));
    const QRect area = viewArea();
    ASSERT_TRUE(click("visitButton"));
    const auto grass = [](const QColor& c) { return c.green() > c.red() * 1.1 && c.green() > c.blue() * 1.3; };
    // The camera glides to the viewer over a few frames: the picture judged is the one it ends on.
    const QImage visit = m_session.screenshotWhen(
        QCoreApplication::applicationDirPath() + "/../artefacts/storey-views/visit-floor1.png",
        [&, last = QImage()](const QImage& i) mutable {
            const bool settled = i == last;
            last = i;
            return settled && count(i, area, isTealPaint) > 500;
        },
        20);
    EXPECT_GT(count(visit, area, isTealPaint), 500) << "the visit does not stand on Floor 1's floor";
    EXPECT_LT(count(visit, area, isWood), 200) << "the visit stands among the ground floor's boards";
    EXPECT_LT(count(visit, area, grass), 200) << "the visit stands outdoors";
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

// A room of 6 x 4 m with a wall across its middle, half a metre short of its ends: the wall's
// faces painted red, the room's own walls violet inside. Seen from either side, the face in view
// is at least half as bright as the room's walls, paint for paint, at both qualities.
TEST_F(StoreyViewsSession, AWallAcrossARoomIsLitOnBothFaces)
{
    const auto divided = [](dmvtest::HouseFixture& house) {
        dmvtest::GridHouseShape shape;
        shape.cellWidth = 6.0f;
        shape.cellDepth = 4.0f;
        shape.rooms = true;
        shape.freeWalls = 1;
        dmvtest::buildGridHouse(house, shape);
        const arch::Room* room = house.storey().getRooms().front();
        for (arch::Wall* wall : house.storey().getWalls()) {
            if (wall->rooms().empty()) {
                paintSide(wall, arch::Wall::LeftSide, "paint_hue_0");
                paintSide(wall, arch::Wall::RightSide, "paint_hue_0");
            } else {
                paintSide(wall, wall->getSideFacing(room), "paint_hue_288");
            }
        }
    };
    ASSERT_TRUE(openHouse(divided, false)) << m_session.output().toStdString();
    ASSERT_TRUE(m_session.switchTo3D(m_window));
    const QRect area = viewArea();
    const double red = paintLuminance("paint_hue_0"), violet = paintLuminance("paint_hue_288");
    ASSERT_GT(red, 50.0);
    ASSERT_GT(violet, 50.0);
    QImage previous;
    for (int side = 0; side < 2; ++side) {
        if (side == 1) {
            // Half a turn round the room: a drag across three quarters of the view's height.
            const QPoint from(area.center().x() - area.height() * 3 / 8, area.bottom() - 40);
            m_session.drag(m_window, from, {from.x() + area.height() * 3 / 4, from.y()}, 16);
        }
        for (const QString quality : {"qualityLowButton", "qualityHighButton"}) {
            ASSERT_TRUE(click(quality));
            const QString name = "middle-wall-side" + QString::number(side) + "-" + quality;
            const QImage image = shot(name);
            Stats face, walls;
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2) {
                    const QColor c = image.pixelColor(x, y);
                    if (isRedPaint(c))
                        face.add(luminance(c) / red);
                    else if (isVioletPaint(c))
                        walls.add(luminance(c) / violet);
                }
            const std::string what = name.toStdString();
            ASSERT_GT(face.count, 300) << what << ": the wall across the room is hardly seen";
            ASSERT_GT(walls.count, 300) << what << ": the room's walls are hardly seen";
            EXPECT_GE(face.mean(), walls.mean() / 2)
                << what << ": the wall across the room at " << face.mean() << ", the room's walls at " << walls.mean();
            if (side == 1 && quality == "qualityLowButton")
                EXPECT_NE(image, previous) << "the drag did not turn the view";
            if (side == 0 && quality == "qualityLowButton")
                previous = image;
        }
    }
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

namespace {

// Where the pixels close to the colour lie on the picture: their middle; null without any.
QPoint middleOf(const QImage& image, const QRect& area, const QColor& colour)
{
    long x = 0, y = 0, n = 0;
    for (int py = area.top(); py <= area.bottom(); ++py)
        for (int px = area.left(); px <= area.right(); ++px) {
            const QColor c = image.pixelColor(px, py);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 60) {
                x += px;
                y += py;
                ++n;
            }
        }
    return n < 20 ? QPoint() : QPoint(int(x / n), int(y / n));
}

// How far a part of the plan stands out of what lies under it: the summed difference from the
// picture without it.
double ink(const QImage& image, const QImage& under, const QRect& box)
{
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor a = image.pixelColor(x, y), b = under.pixelColor(x, y);
            sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    return sum;
}

} // namespace

// Edited from Floor 1, the plan shows the ground floor's windows and comments faded, as its walls
// are: each stands out of the plain plan by about half as much as when the ground floor is
// edited. None of them answers a click from Floor 1. A storey below the house, edited, shows
// the plain plan the faded parts are measured against.
TEST_F(StoreyViewsSession, FromFloorOneTheGroundFloorsWindowsAndCommentsAreFadedAndNotPicked)
{
    math::Vector2f low, high;
    std::vector<math::Vector2f> windows;
    const math::Vector4f blue = arch::ShallowComment().color, green(0.0f, 0.77f, 0.31f, 1.0f);
    std::vector<math::Vector2f> notes;
    bool wordsOff = false;
    const auto build = [&](dmvtest::HouseFixture& house) {
        wallBox(house.storey(), low, high);
        for (const arch::Object* object : house.storey().getObjects())
            if (object->typeName().rfind("window", 0) == 0)
                windows.push_back({object->getTransform().position.x, object->getTransform().position.y});
        notes = {low - math::Vector2f(1.0f, 1.0f), high + math::Vector2f(1.0f, 1.0f)};
        house.inGroup([&] {
            for (std::size_t i = 0; i < notes.size(); ++i) {
                arch::ShallowComment note;
                note.position = {notes[i].x, notes[i].y, 0.0f};
                note.text = "note";
                note.color = i == 0 ? blue : green;
                house.storey().createComment(note);
            }
        });
        house.architecture().createStorey(-2.5f);
        // Floor 1: a small room in the middle of the house, clear of its windows.
        const math::Vector2f middle = (low + high) * 0.5f;
        house.useStorey(house.architecture().createStorey(house.architecture().getTopAltitude()));
        house.inGroup([&] {
            house.addRoom(house.addChain({middle - math::Vector2f(0.6f, 0.6f), middle + math::Vector2f(0.6f, -0.6f),
                                          middle + math::Vector2f(0.6f, 0.6f), middle + math::Vector2f(-0.6f, 0.6f)},
                                         true));
        });
        // Words of the plan (dimensions, names) are the storey edited's alone: off, so that
        // what is measured is faded and nothing else.
        wordsOff = m_session.withSettings(true, [](core::Settings& settings) {
            settings.setWallCotationsDisplayed(false);
            settings.setRoomNameDisplayed(false);
            return settings.save();
        });
    };
    ASSERT_TRUE(openHouse(build)) << m_session.output().toStdString();
    ASSERT_TRUE(wordsOff);
    ASSERT_FALSE(windows.empty());
    ASSERT_TRUE(m_session.waitForProperty("storeyButton2", "checked", "true"));
    ASSERT_TRUE(click("selectTool"));
    const QRect area = viewArea();
    const QImage upstairs = shot("plan-floor1");
    ASSERT_TRUE(pickStorey(0));
    const QImage plain = shot("plan-below-the-house");
    ASSERT_TRUE(pickStorey(1));
    const QImage ground = shot("plan-ground-floor");

    const auto toColour = [](const math::Vector4f& c) { return QColor(int(c.x * 255), int(c.y * 255), int(c.z * 255)); };
    const QPoint bluePixel = middleOf(ground, area, toColour(blue)), greenPixel = middleOf(ground, area, toColour(green));
    ASSERT_FALSE(bluePixel.isNull() || greenPixel.isNull()) << "the comments are not in view";
    const dmvtest::PlanView plan = dmvtest::PlanView::from(bluePixel, greenPixel, notes[0], notes[1]);
    const int half = std::max(4, int(0.35f * plan.pixelsPerMetre()));
    std::vector<std::pair<std::string, QRect>> parts;
    for (std::size_t i = 0; i < notes.size(); ++i)
        parts.push_back({"comment " + std::to_string(i), QRect(plan.pixelOf(notes[i]) - QPoint(half, half), QSize(2 * half, 2 * half))});
    for (std::size_t i = 0; i < windows.size(); ++i)
        parts.push_back({"window " + std::to_string(i), QRect(plan.pixelOf(windows[i]) - QPoint(half, half), QSize(2 * half, 2 * half))});
    for (const auto& [what, box] : parts) {
        if (!area.contains(box) || underPanel(box.left(), box.top()) || underPanel(box.right(), box.bottom()))
            continue;
        const double full = ink(ground, plain, box), faded = ink(upstairs, plain, box);
        ASSERT_GT(full, 0.0) << what << " is not drawn on its own storey";
        EXPECT_GT(faded / full, 0.3) << what << ": hardly drawn from Floor 1";
        // Parts drawn one over another (a window's frame over its sill) fade together a little
        // less than each does alone.
        EXPECT_LT(faded / full, 0.8) << what << ": drawn from Floor 1 at " << 100 * faded / full
                                      << " % of its own storey's strength";
    }

    // Clicks: each answers on the ground floor, none from Floor 1, where a click on its room
    // selects the room and one on the ground floor's parts then selects nothing.
    for (const auto& [what, box] : parts) {
        ASSERT_TRUE(pickStorey(1));
        click(box.center());
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.control("contextTitle").shown(); }, 15000))
            << what << " is not picked on its own storey";
        ASSERT_TRUE(pickStorey(2));
        click(plan.pixelOf((low + high) * 0.5f));
        ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room")) << "Floor 1's room is not picked";
        click(box.center());
        ASSERT_TRUE(m_session.waitForControlGone("contextTitle"))
            << what << " of the ground floor is picked from Floor 1: " << m_session.property("contextTitle", "text").toStdString();
    }
    shot("plan-floor1-after-clicks");
    EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}
