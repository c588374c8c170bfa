// The 3D-print preview in the real program, driven by real X input, with a content server of
// our own: from the tool bar's print button the default house's printable models are fetched,
// the preview draws its printable geometry (unlike the 3D view), the scale toggles, and the
// export runs with its progress to the order archive on disk. Controls are found by name
// through the program's session lookup; the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include <algorithm>

#include "GUI_QML/ProgramSession.h"
#include "support/FakeContentServer.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// The furniture of the default house, published as its printable models.
const char* const kFurniture[] = {"sofa_three", "coffee_table", "tv_unit",   "armchair", "floor_lamp",
                                  "bookcase",   "bed_double",   "nightstand", "wardrobe"};
const QString kVersion = QStringLiteral("4.1.1");

// The view under the tool bar, left of the print panel and above the day-time panel of the 3D
// view, in the program's 1024 x 600 window.
const QRect kViewArea(0, 50, 660, 350);

struct Census {
    int total = 0;
    int background = 0; // the preview's light grey ground
    int grass = 0;      // the 3D view's lawn
    int wood = 0;       // brown: a floor's material
};

Census census(const QImage& image)
{
    Census c;
    for (int y = kViewArea.top(); y < kViewArea.bottom(); y += 2)
        for (int x = kViewArea.left(); x < kViewArea.right(); x += 2) {
            const QColor p = image.pixelColor(x, y);
            ++c.total;
            if (std::abs(p.red() - 245) < 4 && std::abs(p.green() - 245) < 4 && std::abs(p.blue() - 245) < 4)
                ++c.background;
            if (p.green() > p.red() * 1.1 && p.green() > p.blue() * 1.1)
                ++c.grass;
            if (p.red() > p.green() + 15 && p.green() > p.blue() + 10 && p.red() - p.blue() > 40 && p.red() < 200)
                ++c.wood;
        }
    return c;
}

class PrintPreviewSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* type : kFurniture)
            ASSERT_TRUE(server.putCatalogueModel(kVersion, type)) << type;
        server.publish(kVersion);
        QDir().mkpath(m_session.dataFolder());
        QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
        services.setValue("content/baseAddress", server.baseAddress());
        services.sync();
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
    }

    QString findUnderHome(const QString& ending)
    {
        QDirIterator it(m_session.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(ending))
                return path;
        }
        return QString();
    }

    dmvtest::FakeContentServer server;
    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

} // namespace

TEST_F(PrintPreviewSession, ThePreviewFetchesDrawsThePrintableHouseTogglesTheScaleAndExports)
{
    // The normal 3D view first, for what the preview must differ from.
    ASSERT_TRUE(m_session.click(m_window, "viewButton"));
    ASSERT_TRUE(m_session.waitForControl("visitButton").shown());
    const QImage view = m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-3d-view.png",
                                                 [](const QImage& image) { return census(image).grass > census(image).total / 4; }, 20);

    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printPreviewPanel").shown()) << m_session.output().toStdString();
    // The data comes, the preview is built and its price file written: then it takes clicks.
    ASSERT_TRUE(m_session.waitForControl("printExportButton", 90000).shown()) << m_session.output().toStdString();
    EXPECT_EQ(server.countOf("fileListHash.csv"), 1);
    EXPECT_EQ(server.countOf("fileList.csv"), 1);
    EXPECT_EQ(server.countOf("nightstand.mod"), 1);
    EXPECT_EQ(server.countOf("door_single.mod"), 0);
    // The default house is one set of its two rooms: one row at each scale.
    ASSERT_TRUE(m_session.waitForControl("printRoomSet0", 20000, 0, false).shown());
    EXPECT_FALSE(m_session.control("printRoomSet1").shown());
    EXPECT_TRUE(m_session.waitForProperty("printScale100", "checked", "true"));
    EXPECT_TRUE(m_session.control("printRoomRow1").shown());
    EXPECT_TRUE(m_session.control("printExcluded").shown());

    // The preview draws the printable house on its light ground: no terrain, the floors' wood.
    const QImage preview = m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-preview.png", [](const QImage& image) {
        const Census c = census(image);
        return c.wood > 200 && c.background > c.total / 4;
    }, 20);
    const Census before = census(view), after = census(preview);
    EXPECT_GT(after.wood, 200) << "the floors are drawn";
    EXPECT_GT(after.background, after.total / 4) << "the preview's ground";
    EXPECT_LT(after.background, after.total * 97 / 100) << "something stands on it";
    EXPECT_LT(after.grass, after.total / 100) << "no terrain in the preview";
    EXPECT_GT(before.grass, before.total / 4) << "the 3D view stands on its lawn";
    EXPECT_LT(before.background, before.total / 20) << "the 3D view has no preview ground";

    ASSERT_TRUE(m_session.click(m_window, "printScale50"));
    EXPECT_TRUE(m_session.waitForProperty("printScale50", "checked", "true"));
    EXPECT_TRUE(m_session.waitForProperty("printScale100", "checked", "false"));
    EXPECT_TRUE(m_session.waitForControl("printRoomSet0", 20000, 0, false).shown());
    ASSERT_TRUE(m_session.click(m_window, "printScale100"));
    EXPECT_TRUE(m_session.waitForProperty("printScale100", "checked", "true"));

    ASSERT_TRUE(m_session.click(m_window, "printExportButton"));
    // The progress shows while it runs and stays full once the archive is written.
    ASSERT_TRUE(m_session.waitForProperty("printProgress", "visible", "true"));
    // The model's run ends full before the archive's begins: the archive is there once the status
    // names it.
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.property("printStatus", "text").contains("export.zip"); }, 90000))
        << m_session.property("printStatus", "text").toStdString() << m_session.output().toStdString();
    EXPECT_EQ(m_session.property("printProgress", "value"), "100");
    const QString status = m_session.property("printStatus", "text");
    const QString archive = status.mid(status.indexOf('/'));
    EXPECT_TRUE(QFileInfo(archive).isFile()) << archive.toStdString();
    EXPECT_GT(QFileInfo(archive).size(), 100);
    EXPECT_TRUE(QFileInfo(archive + "_base64").isFile());
    // The order's preview image and the project's archive went into the export folder.
    EXPECT_FALSE(findUnderHome("DMVA_export3Dprint/preview.jpg").isEmpty());
    EXPECT_FALSE(findUnderHome(".dmva").isEmpty());

    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
    EXPECT_FALSE(m_session.output().contains(".qml:")) << m_session.output().toStdString();
}

// A server that answers nothing sends the editor back to the plan with its notice.
TEST_F(PrintPreviewSession, WithoutTheContentServerThePlanComesBackWithANotice)
{
    server.stop();
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printNotice", 60000).shown()) << m_session.output().toStdString();
    EXPECT_FALSE(m_session.control("printPreviewPanel").shown());
    m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-offline.png", [](const QImage& i) { return !i.isNull(); }, 2);
    ASSERT_TRUE(m_session.click(m_window, "printNoticeOk"));
    EXPECT_TRUE(m_session.waitForControlGone("printNotice"));
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
}

// The preview left for the plan while its printable data still comes: when the data is there
// the plan stays, with no preview, no camera flight and no price asked.
TEST_F(PrintPreviewSession, ThePlanStaysWhenThePreviewIsLeftBeforeItsDataCame)
{
    // One model stalls: the data comes once its transfer has timed out.
    server.setFault("sofa_three.mod", dmvtest::FakeContentServer::EFault::Never);
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printFetching", 30000).shown()) << m_session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return server.countOf("sofa_three.mod") > 0; }, 30000));
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControlGone("printPreviewPanel"));
    ASSERT_TRUE(m_session.waitForProperty("printButton", "checked", "false"));
    // The data has come when the program says what it did with it, or when the preview is back.
    ASSERT_TRUE(dmvtest::waitFor([&] {
        return m_session.output().contains("came after the print preview was left") ||
               m_session.control("printPreviewPanel").shown();
    }, 90000)) << m_session.output().toStdString();
    m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-left-early.png",
                             [](const QImage& i) { return !i.isNull(); }, 2);
    EXPECT_FALSE(m_session.control("printPreviewPanel").shown());
    EXPECT_FALSE(m_session.control("printOrderPanel").shown());
    EXPECT_EQ(m_session.property("printButton", "checked"), "false");
    EXPECT_FALSE(m_session.control("printNotice").shown());
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
}

// No content server set up: the print button sends nothing, logs no error, and its notice says
// what is missing, over the plan as the user left it: no 3D view flashes by, and the plan is
// neither moved nor zoomed.
TEST_F(PrintPreviewSession, WithoutAContentAddressTheNoticeSaysNoServerIsSetUp)
{
    // Read at the first visit of the preview.
    {
        QSettings services(m_session.dataFolder() + "/services.ini", QSettings::IniFormat);
        services.remove("content/baseAddress");
        services.sync();
    }
    // The plan zoomed in off the house's middle, as a user leaves it.
    m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), "300", "420", "click", "--repeat",
                              "3", "--delay", "150", "4"});
    const QImage plan = m_session.settle();
    const int before = m_session.output().size();
    ASSERT_TRUE(m_session.click(m_window, "printButton"));
    ASSERT_TRUE(m_session.waitForControl("printNotice", 60000).shown()) << m_session.output().toStdString();
    // The plan under the tool bar, but where the notice lies, is the plan before the press.
    const QRect bar = m_session.control("toolBar").rect;
    const QRect notice = m_session.control("printNotice").rect.adjusted(-16, -16, 16, 16);
    const QImage kept = m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-plan-kept.png",
                                                  [](const QImage& i) { return !i.isNull(); }, 2);
    int differing = 0, compared = 0;
    for (int y = bar.bottom() + 4; y < std::min(plan.height(), kept.height()); y += 3)
        for (int x = 0; x < std::min(plan.width(), kept.width()); x += 3) {
            if (notice.contains(x, y))
                continue;
            ++compared;
            differing += plan.pixel(x, y) != kept.pixel(x, y) ? 1 : 0;
        }
    ASSERT_GT(compared, 10000);
    EXPECT_LT(differing, compared / 200) << differing << " of " << compared << " samples of the plan changed";
    EXPECT_EQ(m_session.property("printButton", "checked"), "false");
    // The notice's text is laid out a frame or more after the notice itself shows.
    EXPECT_TRUE(dmvtest::waitFor(
        [&] { return m_session.property("printNoticeText", "text").contains("no content server is set up"); }, 20000))
        << m_session.property("printNoticeText", "text").toStdString();
    m_session.screenshotWhen(QDir::tempPath() + "/domovia-print-no-content-server.png",
                             [](const QImage& i) { return !i.isNull(); }, 2);
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("No content server is set up"); }, 10000));
    const QString after = m_session.output().mid(before);
    EXPECT_FALSE(after.contains(" - ERROR - ")) << after.toStdString();
    EXPECT_TRUE(server.log().empty());
    ASSERT_TRUE(m_session.click(m_window, "printNoticeOk"));
    EXPECT_TRUE(m_session.waitForControlGone("printNotice"));
    m_session.close(m_window);
    ASSERT_EQ(m_session.finish(), 0) << m_session.output().toStdString();
}
