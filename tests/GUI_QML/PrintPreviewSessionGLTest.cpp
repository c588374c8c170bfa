// The 3D-print preview in the real program, driven by real X input: from the tool bar's print
// button the default house's room set shows, the scale toggles, and the export runs with its
// progress to the order archive on disk. Controls are found by name through the program's
// session lookup; the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

class PrintPreviewSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

} // namespace

TEST_F(PrintPreviewSession, TheToolBarsPrintPreviewShowsTheSetsTogglesTheScaleAndExports)
{
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printPreviewPanel").shown()) << m_session.output().toStdString();
    // The default house is one set of its two rooms, printable at 1/100.
    ASSERT_TRUE(m_session.waitForControl("printRoomSet0", 20000, 0, false).shown());
    EXPECT_FALSE(m_session.control("printRoomSet1").shown());
    EXPECT_TRUE(m_session.waitForProperty("printScale100", "checked", "true"));

    ASSERT_TRUE(m_session.click(m_window, "printScale50"));
    EXPECT_TRUE(m_session.waitForProperty("printScale50", "checked", "true"));
    EXPECT_TRUE(m_session.waitForProperty("printScale100", "checked", "false"));
    ASSERT_TRUE(m_session.click(m_window, "printScale100"));
    EXPECT_TRUE(m_session.waitForProperty("printScale100", "checked", "true"));

    ASSERT_TRUE(m_session.click(m_window, "printExportButton"));
    // The progress shows while it runs and stays full once the archive is written.
    ASSERT_TRUE(m_session.waitForProperty("printProgress", "visible", "true"));
    ASSERT_TRUE(m_session.waitForProperty("printProgress", "value", "100", 60000)) << m_session.output().toStdString();
    const QString status = m_session.property("printStatus", "text");
    EXPECT_TRUE(status.contains("export.zip")) << status.toStdString();
    m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-preview.png",
                             [](const QImage& image) { return !image.isNull(); }, 10);
    const QString archive = status.mid(status.indexOf('/'));
    EXPECT_TRUE(QFileInfo(archive).isFile()) << archive.toStdString();
    EXPECT_GT(QFileInfo(archive).size(), 100);
    EXPECT_TRUE(QFileInfo(archive + "_base64").isFile());

    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
    EXPECT_FALSE(m_session.output().contains(".qml:")) << m_session.output().toStdString();
}
