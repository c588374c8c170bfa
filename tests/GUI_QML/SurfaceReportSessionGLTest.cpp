// The surface report in the real program: from the tool bar into the project library, then
// its Surfaces button, by room and by material, closed again; its controls found by name,
// its lines looked at through screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

class SurfaceReportSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        // Opened under the busy cover, which takes the clicks until it goes.
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000))
            << m_session.output().toStdString();
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
    }
    QImage shotWhen(const QString& name, const std::function<bool(const QImage&)>& shows)
    {
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-report-" + name + ".png", shows, 20);
    }
    // Dark text pixels inside a box.
    static int inkIn(const QImage& image, const QRect& box)
    {
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return ink;
    }
    // The report's rows as the lookup finds them: each with ink of its own.
    std::vector<QRect> rows(int count)
    {
        std::vector<QRect> found;
        for (int i = 0; i < count; ++i)
            found.push_back(m_session.control("surfaceRow" + QString::number(i)).rect);
        return found;
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(SurfaceReportSession, TheLibraryShowsTheOpenProjectsSurfacesByRoomAndByMaterial)
{
    ASSERT_TRUE(m_session.click(m_window, "projectsButton"));
    ASSERT_TRUE(m_session.click(m_window, "surfaceReportButton"));
    // The default house: two rooms and the outside, each a title line and its materials.
    ASSERT_TRUE(m_session.waitForProperty("surfaceReportList", "count", "3")) << m_session.output().toStdString();
    const std::vector<QRect> roomRows = rows(3);
    const QImage byRoom = shotWhen("rooms", [&](const QImage& i) { return inkIn(i, roomRows[2]) > 100; });
    for (const QRect& row : roomRows) {
        EXPECT_FALSE(row.isNull());
        EXPECT_GT(inkIn(byRoom, row), 100) << row.y();
    }

    // One line per material of the storey: four, each shorter than a room's.
    ASSERT_TRUE(m_session.click(m_window, "surfacesByMaterialButton"));
    ASSERT_TRUE(m_session.waitForProperty("surfaceReportList", "count", "4"));
    const std::vector<QRect> materialRows = rows(4);
    const QImage byMaterial = shotWhen("materials", [&](const QImage& i) { return inkIn(i, materialRows[3]) > 50; });
    for (const QRect& row : materialRows) {
        EXPECT_GT(inkIn(byMaterial, row), 50) << row.y();
        EXPECT_LT(row.height(), roomRows[0].height());
    }
    const QRect list = m_session.control("surfaceReportList").rect;
    const QRect below(list.left(), materialRows[3].bottom() + 2, list.width(), list.bottom() - materialRows[3].bottom() - 2);
    EXPECT_EQ(inkIn(byMaterial, below), 0);

    ASSERT_TRUE(m_session.click(m_window, "closeSurfaceReportButton"));
    EXPECT_TRUE(m_session.waitForControlGone("surfaceReportList"));
    EXPECT_TRUE(m_session.control("projectLibrary").shown());
    ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString();
}

} // namespace
