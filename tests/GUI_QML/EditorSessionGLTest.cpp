// The editor as a user meets it in the real program: a window resized before drawing, walls
// split and snapped, driven with a real pointer on controls found by name and judged from
// screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "GUI_QML/PlanPatches.h"
#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

class EditorSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        waitStill();
    }
    QImage waitStill(int seconds = 20) { return m_session.settle(seconds); }
    QString id() const { return QString::number(m_window); }
    // The window at that size once the interface has followed it.
    void resize(int width, int height)
    {
        m_session.run("xdotool", {"windowsize", "--sync", id(), QString::number(width), QString::number(height)});
        ASSERT_TRUE(dmvtest::waitFor([&] {
            return m_session.property("mainRoot", "width").toDouble() == width &&
                   m_session.property("mainRoot", "height").toDouble() == height;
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
    QImage shot(const QString& name)
    {
        const QImage image = m_session.screenshot();
        image.save(QDir::tempPath() + "/domovia-editor-" + name + ".png");
        return image;
    }
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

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
        // The first press after the tool bar was used can be lost (seen on a loaded machine):
        // a second drag then draws; only where the room lands is judged here.
        bool drawnOnce = false;
        for (int attempt = 0; attempt < 2 && !drawnOnce; ++attempt) {
            drag(c.from, c.to);
            drawnOnce = m_session.waitForProperty("contextTitle", "text", "Room", 6000);
        }
        ASSERT_TRUE(drawnOnce) << "no room was drawn";
        const QRect dragged = QRect(c.from, c.to).normalized();
        const QImage drawn = waitStill(5);
        drawn.save(QDir::tempPath() + QString("/domovia-editor-resized-%1.png").arg(c.window.width()));
        // The walls with the corner grips around them: centred on the drag, about its size.
        const QRect room = newFillBox(before, drawn, dragged.adjusted(-150, -150, 150, 150));
        ASSERT_FALSE(room.isEmpty()) << "no new walls near the drag";
        EXPECT_NEAR(room.center().x(), dragged.center().x(), 12);
        EXPECT_NEAR(room.center().y(), dragged.center().y(), 12);
        EXPECT_NEAR(room.width(), dragged.width(), 80);
        EXPECT_NEAR(room.height(), dragged.height(), 80);
        // The next size starts from the selection tool, as a user picking the tool again.
        click("selectTool");
        ASSERT_TRUE(m_session.waitForProperty("selectTool", "checked", "true"));
    }
    finish();
}

} // namespace
