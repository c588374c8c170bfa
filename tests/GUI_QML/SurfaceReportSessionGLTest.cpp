// The surface report in the real program: from the tool bar into the project library, then
// its Surfaces button, by room and by material, closed again; looked at through screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QThread>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Places in the default 1024 x 600 window.
const QPoint kProjectsButton(44, 24);
const QPoint kSurfacesButton(809, 28);
const QPoint kByMaterialButton(456, 72);
const QPoint kCloseReportButton(535, 72);
// Inside the panel, right of its texts: the panel's own white.
const QPoint kPanelInside(700, 450);
const QColor kLibraryColour("#f2f4f7");

class SurfaceReportSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
        // Opened under the busy cover, which takes the clicks until it goes.
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 20000));
        m_session.settle();
    }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
        QThread::msleep(500);
    }
    template <typename Shows>
    QImage shotWhen(const QString& name, Shows shows, int seconds = 10)
    {
        QImage image = m_session.screenshot();
        for (int i = 0; i < seconds * 4 && !shows(image); ++i) {
            QThread::msleep(250);
            image = m_session.screenshot();
        }
        image.save(QDir::tempPath() + "/domovia-report-" + name + ".png");
        return image;
    }
    // Dark text pixels in the band of one report line.
    static int inkIn(const QImage& image, int top, int bottom)
    {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 250; x < 780; ++x)
                ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return ink;
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(SurfaceReportSession, TheLibraryShowsTheOpenProjectsSurfacesByRoomAndByMaterial)
{
    click(kProjectsButton);
    shotWhen("library", [](const QImage& i) { return i.pixelColor(500, 400) == kLibraryColour; });
    click(kSurfacesButton);
    const QImage byRoom = shotWhen("rooms", [](const QImage& i) { return i.pixelColor(kPanelInside) == Qt::white; });
    ASSERT_EQ(byRoom.pixelColor(kPanelInside), QColor(Qt::white)) << m_session.output().toStdString();
    // The default house: two rooms and the outside, each a title line and its materials.
    EXPECT_GT(inkIn(byRoom, 98, 116), 100);
    EXPECT_GT(inkIn(byRoom, 183, 201), 100);
    EXPECT_GT(inkIn(byRoom, 268, 286), 100);
    const int roomLines = inkIn(byRoom, 90, 330);

    click(kByMaterialButton);
    const QImage byMaterial = shotWhen("materials", [&](const QImage& i) { return inkIn(i, 90, 330) < roomLines; });
    // One line per material: fewer lines than by room, none below the fourth.
    EXPECT_LT(inkIn(byMaterial, 90, 330), roomLines);
    EXPECT_EQ(inkIn(byMaterial, 200, 330), 0);

    click(kCloseReportButton);
    const QImage closed =
        shotWhen("closed", [](const QImage& i) { return i.pixelColor(kPanelInside) == kLibraryColour; });
    EXPECT_EQ(closed.pixelColor(kPanelInside), kLibraryColour);
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
    EXPECT_FALSE(m_session.output().contains(".qml:")) << m_session.output().toStdString();
}

} // namespace
