// The editor as a user meets it in the real program: a window resized before drawing, walls
// split and snapped, driven with a real pointer on controls found by name and judged from
// screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "GUI_QML/PlanPatches.h"
#include "GUI_QML/ProgramSession.h"
#include "support/PrivateDisplay.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

class EditorSession : public ::testing::Test {
protected:
    void SetUp() override { startWith(QProcessEnvironment()); }
    void startWith(const QProcessEnvironment& environment)
    {
        m_session.start({}, environment);
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000))
            << m_session.output().right(3000).toStdString();
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        waitStill();
    }
    QImage waitStill(int seconds = 20) { return m_session.settle(seconds); }
    QString id() const { return QString::number(m_window); }
    // The window at that size once the interface has followed it (in interface pixels, the
    // X pixels divided by the ratio).
    void resize(int width, int height, double ratio = 1.0)
    {
        m_session.run("xdotool", {"windowsize", "--sync", id(), QString::number(width), QString::number(height)});
        ASSERT_TRUE(dmvtest::waitFor([&] {
            return m_session.property("mainRoot", "width").toDouble() == width / ratio &&
                   m_session.property("mainRoot", "height").toDouble() == height / ratio;
        }, 15000)) << "the interface stays at " << m_session.property("mainRoot", "width").toStdString() << " x "
                   << m_session.property("mainRoot", "height").toStdString();
    }
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    void drag(const QPoint& from, const QPoint& to) { m_session.drag(m_window, from, to, 10); }
    // The box of the dark wall fill that the later picture has and the earlier has not, inside
    // the area.
    static QRect newFillBox(const QImage& before, const QImage& after, const QRect& area)
    {
        return dmvtest::patchBox(area & after.rect(), [&](int x, int y) {
            return dmvtest::isWallFill(after.pixelColor(x, y)) && !dmvtest::isWallFill(before.pixelColor(x, y));
        });
    }
    // The walls with the corner grips around them, new in the later picture: centred on the
    // drag, about its size (the grips stand out by more at a higher ratio).
    static void expectRoomUnder(const QImage& before, const QImage& drawn, const QRect& dragged, double ratio)
    {
        const int near = qRound(150 * ratio);
        const QRect room = newFillBox(before, drawn, dragged.adjusted(-near, -near, near, near));
        ASSERT_FALSE(room.isEmpty()) << "no new walls near the drag";
        EXPECT_NEAR(room.center().x(), dragged.center().x(), 12 * ratio);
        EXPECT_NEAR(room.center().y(), dragged.center().y(), 12 * ratio);
        EXPECT_NEAR(room.width(), dragged.width(), 80 * ratio);
        EXPECT_NEAR(room.height(), dragged.height(), 80 * ratio);
    }
    QImage shot(const QString& name)
    {
        const QImage image = m_session.screenshot();
        image.save(QDir::tempPath() + "/domovia-editor-" + name + ".png");
        return image;
    }
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }
    // A red picture of 400 x 200 laid from the dialog at the default house's width: two rooms
    // of 4.80 m and 3.30 m between three walls of 0.20 m.
    void applyRedPlanPicture()
    {
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(QColor(230, 20, 20));
        const QString path = m_session.home() + "/red plan.png";
        ASSERT_TRUE(picture.save(path));
        click("planPictureButton");
        ASSERT_TRUE(m_session.typeInto(m_window, "planPicturePath", path));
        ASSERT_TRUE(m_session.typeInto(m_window, "planPictureWidth", "8.70 m"));
        click("planPictureApply");
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

// A room dragged out after the window changed size lands under the pointer: the plan's input
// covers the view at every size.
TEST_F(EditorSession, DrawingFollowsThePointerAfterTheWindowIsResized)
{
    struct Case {
        QSize window;
        QPoint from, to; // the room's drag, in an empty part of the plan (beside the house, which opens centred, and clear of the panels)
    };
    const Case cases[] = {
        {{1250, 760}, {930, 110}, {1210, 330}},
        {{820, 560}, {30, 390}, {280, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 x %2").arg(c.window.width()).arg(c.window.height()).toStdString());
        resize(c.window.width(), c.window.height());
        click("roomTool");
        ASSERT_TRUE(m_session.waitForProperty("roomTool", "checked", "true"));
        const QImage before = waitStill(5);
        drag(c.from, c.to);
        ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room")) << "no room was drawn";
        const QRect dragged = QRect(c.from, c.to).normalized();
        const QImage drawn = waitStill(5);
        drawn.save(QDir::tempPath() + QString("/domovia-editor-resized-%1.png").arg(c.window.width()));
        expectRoomUnder(before, drawn, dragged, 1.0);
        // The next size starts from the selection tool, as a user picking the tool again.
        click("selectTool");
        ASSERT_TRUE(m_session.waitForProperty("selectTool", "checked", "true"));
    }
    finish();
}

// The tool bar shows the tool the editor works with, also when the editor changed it itself:
// a tracer's tap and Escape both go back to selecting, and a bar still showing the tracer
// leaves the user's next drag to pan the plan instead of drawing.
TEST_F(EditorSession, TheToolBarFollowsTheToolTheEditorGoesBackTo)
{
    const QImage plan = shot("tools-plan");
    const QRect house = dmvtest::patchBox(QRect(0, 50, 1024, 550), [&](int x, int y) { return dmvtest::isWallFill(plan.pixelColor(x, y)); });
    ASSERT_GT(house.width(), 200);
    const QPoint empty(house.left() - 60, house.bottom() + 40);
    struct Case {
        const char* tool;
        QStringList leave; // the xdotool words that leave the tracer
    };
    const Case cases[] = {
        {"roomTool", {"mousemove", "--window", id(), QString::number(empty.x()), QString::number(empty.y()), "click", "1"}},
        {"wallTool", {"key", "--window", id(), "Escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        click(c.tool);
        ASSERT_TRUE(m_session.waitForProperty(c.tool, "checked", "true"));
        m_session.run("xdotool", c.leave);
        EXPECT_TRUE(m_session.waitForProperty("selectTool", "checked", "true", 6000));
        EXPECT_EQ(m_session.property(c.tool, "checked").toStdString(), "false");
    }
    finish();
}

// The active tracer picked again hands back to selecting in the editor: the bar must not stay on
// the tracer the user clicked.
TEST_F(EditorSession, ATracerPickedAgainShowsTheSelectionToolItGoesBackTo)
{
    for (const char* tool : {"wallTool", "commentTool"}) {
        SCOPED_TRACE(tool);
        click(tool);
        ASSERT_TRUE(m_session.waitForProperty(tool, "checked", "true"));
        click(tool);
        EXPECT_TRUE(m_session.waitForProperty("selectTool", "checked", "true", 6000));
        EXPECT_EQ(m_session.property(tool, "checked").toStdString(), "false");
    }
    finish();
}

// A door flipped from the context panel keeps the swing of its leaf in the plan, mirrored along
// the wall: the lines of the swing are still there once the door is let go.
TEST_F(EditorSession, AMirroredDoorKeepsItsSwingInThePlan)
{
    const QImage before = shot("mirror-before");
    const QRect house = dmvtest::patchBox(QRect(0, 50, 1024, 550), [&](int x, int y) { return dmvtest::isWallFill(before.pixelColor(x, y)); });
    ASSERT_GT(house.width(), 200);
    // The living room's door sits in the front wall, a seventh of the house in from its left.
    const QPoint door(house.left() + house.width() * 15 / 100, house.bottom() - 5);
    const QRect swing(door.x() - 34, house.bottom() - 80, 68, 66);
    const auto lines = [&](const QImage& image) {
        int count = 0;
        for (int y = swing.top(); y <= swing.bottom(); ++y)
            for (int x = swing.left(); x <= swing.right(); ++x)
                count += qGray(image.pixelColor(x, y).rgb()) < 180;
        return count;
    };
    const int drawn = lines(before);
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(door.x()), QString::number(door.y()), "click", "1"});
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Object"));
    click("contextMirror");
    ASSERT_TRUE(m_session.waitForProperty("undoButton", "enabled", "true", 6000));
    const QPoint empty(house.right() + 80, house.top() - 20);
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(empty.x()), QString::number(empty.y()), "click", "1"});
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.property("contextTitle", "text") != "Object"; }, 6000));
    const QImage mirrored = waitStill(5);
    shot("mirror-after");
    // The leaf's line and arc are most of what is dark there; the room's dimension line stays.
    EXPECT_GT(lines(mirrored), drawn * 2 / 3) << "the swing went from the plan";
    finish();
}

// A plan picture laid at the house's own width, typed in the dialog, spans the house on the
// screen: what the user traces over has the size the user gave it.
TEST_F(EditorSession, APlanPictureLiesAsWideAsTheWidthTyped)
{
    const QImage plan = shot("picture-before");
    const QRect house = dmvtest::patchBox(QRect(0, 50, 1024, 550), [&](int x, int y) { return dmvtest::isWallFill(plan.pixelColor(x, y)); });
    ASSERT_GT(house.width(), 200);
    applyRedPlanPicture();
    ASSERT_TRUE(m_session.waitForControlGone("planPictureDialog"));
    ASSERT_TRUE(m_session.waitForProperty("undoButton", "enabled", "true", 10000));
    const QImage laid = waitStill(5);
    shot("picture-laid");
    const QRect red = dmvtest::patchBox(QRect(0, 50, 1024, 550), [&](int x, int y) {
        const QColor c = laid.pixelColor(x, y);
        return c.red() > 180 && c.green() < 80 && c.blue() < 80;
    });
    ASSERT_FALSE(red.isEmpty()) << "no picture in the plan";
    EXPECT_NEAR(red.width(), house.width(), house.width() / 10);
    EXPECT_NEAR(red.height(), house.width() / 2, house.width() / 10);
    // It lies under the drawing: the walls it reaches stay drawn over it.
    const auto wallsIn = [&](const QImage& image) {
        int count = 0;
        const QRect under = red & house;
        for (int y = under.top(); y <= under.bottom(); ++y)
            for (int x = under.left(); x <= under.right(); ++x)
                count += dmvtest::isWallFill(image.pixelColor(x, y));
        return count;
    };
    ASSERT_GT(wallsIn(plan), 500);
    EXPECT_GT(wallsIn(laid), wallsIn(plan) * 8 / 10) << "the picture covers the walls";
    finish();
}

// A link in place of the open project's "plan.png": Apply keeps the dialog open and says why
// the picture was not laid, and the file the link leads to stays as it was.
TEST_F(EditorSession, APlanPictureThatCannotBeKeptIsSaidInTheDialog)
{
    const QRegularExpressionMatch loading =
        QRegularExpression(QStringLiteral("Loading project ([^\\n]+)/project\\.proto")).match(m_session.output());
    ASSERT_TRUE(loading.hasMatch());
    const QString mine = m_session.home() + "/mine.png";
    ProgramSession::write(mine, "the user's own picture");
    ASSERT_TRUE(QFile::link(mine, loading.captured(1) + "/plan.png"));
    applyRedPlanPicture();
    EXPECT_TRUE(m_session.waitForProperty("planPictureMessage", "text",
                                          "The picture can't be kept in the project: plan.png is a link.", 10000))
        << m_session.property("planPictureMessage", "text").toStdString();
    shot("picture-not-kept");
    QFile file(mine);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own picture"));
    EXPECT_EQ(m_session.property("undoButton", "enabled"), "false");
    click("planPictureCancel");
    ASSERT_TRUE(m_session.waitForControlGone("planPictureDialog"));
    finish();
}

// Each colour the context panel offers for a comment tints its marker in the plan.
TEST_F(EditorSession, ACommentTakesTheColourPickedInThePanel)
{
    const QImage plan = shot("comment-plan");
    const QRect house = dmvtest::patchBox(QRect(0, 50, 1024, 550), [&](int x, int y) { return dmvtest::isWallFill(plan.pixelColor(x, y)); });
    ASSERT_GT(house.width(), 200);
    const QPoint at(house.right() + 120, house.top() - 20);
    click("commentTool");
    ASSERT_TRUE(m_session.waitForProperty("commentTool", "checked", "true"));
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(at.x()), QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Comment"));
    const QRect marker(at.x() - 40, at.y() - 40, 80, 80);
    // The pixels of the marker near that tint.
    const auto tinted = [&](const QImage& image, const QColor& tint) {
        int count = 0;
        for (int y = marker.top(); y <= marker.bottom(); ++y)
            for (int x = marker.left(); x <= marker.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - tint.red()) < 40 && std::abs(c.green() - tint.green()) < 40 &&
                         std::abs(c.blue() - tint.blue()) < 40;
            }
        return count;
    };
    struct Case {
        int swatch;
        QColor tint;
    };
    const Case cases[] = {{2, QColor(199, 0, 0)}, {1, QColor(0, 196, 79)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swatch);
        ASSERT_LT(tinted(waitStill(5), c.tint), 50);
        click(QString("commentColorSwatch%1").arg(c.swatch));
        EXPECT_TRUE(dmvtest::waitFor([&] { return tinted(m_session.screenshot(), c.tint) > 300; }, 6000))
            << "the marker keeps its colour";
    }
    shot("comment-tinted");
    finish();
}

// A selected room's corner grip dragged away moves that corner, as one undo step, and leaves the
// view where it was: the far walls of the house stay put while the near corner follows.
TEST_F(EditorSession, DraggingARoomsCornerGripMovesTheCorner)
{
    const QRect wallsArea(0, 50, 1024, 550);
    const auto wallsIn = [&](const QImage& image) {
        return dmvtest::patchBox(wallsArea, [&](int x, int y) { return dmvtest::isWallFill(image.pixelColor(x, y)); });
    };
    const QRect house = wallsIn(shot("corner-before"));
    ASSERT_GT(house.width(), 200);
    // The living room fills the house's left part; its corner grip sits on the walls' corner.
    const QPoint inRoom(house.left() + house.width() * 2 / 5, house.top() + house.height() * 3 / 5);
    const QPoint corner(house.left() + 6, house.bottom() - 6);
    const QPoint moved = corner + QPoint(-90, 70);
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(inRoom.x()), QString::number(inRoom.y()), "click", "1"});
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room"));
    waitStill(5);
    drag(corner, moved);
    EXPECT_TRUE(m_session.waitForProperty("undoButton", "enabled", "true", 6000)) << "the corner's move is no undo step";
    // Without the selection's grips, which are as dark as walls.
    const QPoint empty(house.right() + 80, house.top() - 20);
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(empty.x()), QString::number(empty.y()), "click", "1"});
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.property("contextTitle", "text") != "Room"; }, 6000));
    const QRect after = wallsIn(waitStill(5));
    shot("corner-after");
    EXPECT_NEAR(after.right(), house.right(), 3) << "the view moved";
    EXPECT_NEAR(after.top(), house.top(), 3) << "the view moved";
    EXPECT_NEAR(after.left(), moved.x(), 20) << "the corner stayed";
    EXPECT_NEAR(after.bottom(), moved.y(), 20) << "the corner stayed";
    finish();
}

// A room selected in the plan stays selected in 3D; walking in first person (the C key) leaves
// it, the selection tool in hand: the context panel goes with the selection.
TEST_F(EditorSession, WalkingInFirstPersonEmptiesTheSelection)
{
    const QImage plan = shot("first-person-plan");
    const QRect house = dmvtest::patchBox(QRect(0, 50, 1024, 550), [&](int x, int y) { return dmvtest::isWallFill(plan.pixelColor(x, y)); });
    ASSERT_GT(house.width(), 200);
    const QPoint inRoom(house.left() + house.width() * 2 / 5, house.top() + house.height() * 3 / 5);
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(inRoom.x()), QString::number(inRoom.y()), "click", "1"});
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room"));
    click("viewButton");
    ASSERT_TRUE(m_session.waitForControl("dayTimePanel", 30000).shown()) << "no 3D view";
    waitStill(10);
    ASSERT_EQ(m_session.property("contextTitle", "text"), "Room") << "the selection did not reach 3D";
    m_session.run("xdotool", {"key", "--window", id(), "c"});
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.property("contextTitle", "text") != "Room"; }, 10000))
        << "the room stays selected in first person";
    shot("first-person");
    finish();
}

// A wire just drawn in the plan is selected, its panel up; the 3D view, which shows no wires,
// takes it out of the selection and the panel goes with it.
TEST_F(EditorSession, AWireSelectedInThePlanLeavesTheSelectionIn3D)
{
    resize(1250, 760);
    click("wireTool");
    ASSERT_TRUE(m_session.waitForProperty("wireTool", "checked", "true"));
    waitStill(5);
    // Beside the house, which opens centred, and clear of the panels.
    drag({950, 150}, {1180, 150});
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Selection")) << "the wire was not selected";
    ASSERT_TRUE(m_session.waitForControl("contextTitle").shown());
    shot("wire-plan");
    click("viewButton");
    ASSERT_TRUE(m_session.waitForControl("dayTimePanel", 30000).shown()) << "no 3D view";
    EXPECT_TRUE(m_session.waitForControlGone("contextTitle", 10000)) << "the hidden wire stays selected in 3D";
    shot("wire-3d");
    finish();
}

// The selected bed's move handle dragged in 3D to the view's edge, and first person taken (the
// C key) before the release: the selection goes and the move with it, leaving no edit open and
// no step, and the view that scrolled at the edge scrolls no further (a room dragged out in the
// plan afterwards is drawn); the next edit is one undo step of its own.
TEST_F(EditorSession, AHandleDragInterruptedByFirstPersonLeavesNoEditOpen)
{
    click("viewButton");
    ASSERT_TRUE(m_session.waitForControl("dayTimePanel", 30000).shown()) << "no 3D view";
    waitStill(10);
    // On the bed as the house opens framed in 3D, where its move handle shows once it is selected.
    const QPoint handle(590, 329);
    m_session.run("xdotool", {"mousemove", "--window", id(), QString::number(handle.x()), QString::number(handle.y()), "click", "1"});
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Object"));
    waitStill(5);
    ASSERT_EQ(m_session.property("undoButton", "enabled"), "false");
    QStringList interrupted{"mousemove", "--window", id(), QString::number(handle.x()), QString::number(handle.y()),
                            "mousedown", "1"};
    for (int step = 1; step <= 8; ++step)
        interrupted << "sleep" << "0.08" << "mousemove" << "--window" << id() << QString::number(handle.x() - 6 * step)
             << QString::number(handle.y() + 2 * step);
    // On to the left edge, where the view scrolls.
    interrupted << "sleep" << "0.08" << "mousemove" << "--window" << id() << "0" << QString::number(handle.y() + 16)
                << "sleep" << "0.3";
    interrupted << "key" << "--window" << id() << "c" << "sleep" << "1.5" << "mouseup" << "1";
    m_session.run("xdotool", interrupted);
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.property("contextTitle", "text") != "Object"; }, 10000))
        << "the bed stays selected in first person";
    shot("interrupted-first-person");

    click("viewButton");
    ASSERT_TRUE(m_session.waitForProperty("viewButton", "text", "3D", 30000)) << "no way back to the plan";
    waitStill(10);
    click("roomTool");
    ASSERT_TRUE(m_session.waitForProperty("roomTool", "checked", "true"));
    waitStill(5);
    drag(QPoint(30, 390), QPoint(280, 540));
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room")) << "no room was drawn";
    ASSERT_TRUE(m_session.waitForProperty("undoButton", "enabled", "true"));
    click("undoButton");
    EXPECT_TRUE(m_session.waitForProperty("undoButton", "enabled", "false")) << "the interrupted move left a step";
    EXPECT_FALSE(m_session.output().contains("A previous command group was not ended"));
    EXPECT_FALSE(m_session.output().contains("stays open"));
    finish();
}

// A window moved onto a second screen of 1.5 device pixels per interface pixel, from a primary
// one of 1: the view follows the window's own ratio and its change, not the primary screen's.
// Both screens start at the desktop's origin; the window's new place lies on the second only.
class EditorSessionOnASecondScreen : public EditorSession {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.startScreens({"320x240x24", "1600x1200x24"}));
        m_callerDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", QByteArray::fromStdString(m_display.display()));
        QProcessEnvironment environment;
        environment.insert("QT_SCREEN_SCALE_FACTORS", "1;1.5");
        startWith(environment);
    }
    void TearDown() override { qputenv("DISPLAY", m_callerDisplay); }

    dmvtest::PrivateDisplay m_display;
    QByteArray m_callerDisplay;
};

TEST_F(EditorSessionOnASecondScreen, DrawingLandsUnderThePointerAndTheViewFillsTheWindow)
{
    const QPoint origin(30, 330);
    m_session.run("xdotool", {"windowmove", "--sync", id(), QString::number(origin.x()), QString::number(origin.y())});
    resize(1200, 750, 1.5);
    const ProgramSession::Control root = m_session.control("mainRoot");
    ASSERT_EQ(root.rect.size(), QSize(1200, 750)) << "the window is not at the second screen's ratio";
    // The plan reaches the window's top right under the tool bar and its right edge: the
    // engine's picture covers all of the window's device pixels, not the part the primary
    // screen's ratio gives.
    const QImage plan = shot("ratio-plan");
    const int barBottom = origin.y() + m_session.control("toolBar").rect.bottom();
    const int right = origin.x() + root.rect.width() - 4;
    int dark = 0, seen = 0;
    for (int y = barBottom + 4; y < barBottom + 150; y += 3, ++seen)
        dark += qGray(plan.pixel(right, y)) < 100;
    for (int x = origin.x() + root.rect.width() / 2; x < right; x += 3, ++seen)
        dark += qGray(plan.pixel(x, barBottom + 4)) < 100;
    EXPECT_LT(dark, seen / 10) << "the view leaves the window's top right unpainted";

    click("roomTool");
    ASSERT_TRUE(m_session.waitForProperty("roomTool", "checked", "true"));
    const QImage before = waitStill(5);
    const QPoint from = QPoint(root.rect.width() * 3 / 4, root.rect.height() / 5);
    const QPoint to = from + QPoint(root.rect.width() / 6, root.rect.height() / 4);
    drag(from, to);
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Room", 6000)) << "no room was drawn";
    const QImage drawn = shot("ratio-room");
    // Where the pointer went on the screen the shots show.
    const QRect dragged = QRect(from, to).normalized().translated(origin);
    expectRoomUnder(before, drawn, dragged, 1.5);
    finish();
}

} // namespace
