// The 3D view's picture in the real program. The window asks for four samples a pixel, and the
// picture a user sees at either quality (each drawn through the screen-space effects) has its
// house's outlines smoothed by them, not stair-stepped; furniture of the libraries shows in
// its colours. The pictures stay in the build tree (artefacts/view3d-rendering) for a look.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

int luminance(QRgb c) { return (2126 * qRed(c) + 7152 * qGreen(c) + 722 * qBlue(c)) / 10000; }

// The sharp edges of a picture, seen across three pixels in a row or a column: a strong
// contrast between the outer two (more than 64 levels of luminance) is a hard step when the
// middle pixel sides fully with one of them, smoothed when it lies between them.
struct Edges {
    int hardSteps = 0;
    int smoothed = 0;
    double smoothedShare() const { return hardSteps + smoothed ? double(smoothed) / (hardSteps + smoothed) : 0.0; }
};

Edges edgesOf(const QImage& image, const QRect& area)
{
    Edges e;
    for (int y = area.top() + 1; y < area.bottom(); ++y)
        for (int x = area.left() + 1; x < area.right(); ++x) {
            const int m = luminance(image.pixel(x, y));
            for (const QPoint d : {QPoint(1, 0), QPoint(0, 1)}) {
                const int a = luminance(image.pixel(x - d.x(), y - d.y())), b = luminance(image.pixel(x + d.x(), y + d.y()));
                const int lo = std::min(a, b), hi = std::max(a, b), contrast = hi - lo;
                if (contrast <= 64)
                    continue;
                // A pixel a fifth of the contrast or more inside it takes part of both sides.
                if (m >= lo + contrast / 5 && m <= hi - contrast / 5)
                    ++e.smoothed;
                else if (std::abs(m - a) <= contrast / 10 || std::abs(m - b) <= contrast / 10)
                    ++e.hardSteps;
            }
        }
    return e;
}

} // namespace

TEST(View3DRenderingSession, TheHousesOutlinesAreSmoothedAtBothQualities)
{
    ProgramSession session{ProgramSession::Interface::Real};
    const unsigned long window = session.startOnProject();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(session.switchTo3D(window)) << "the view did not go to 3D";
    const QRect toolBar = session.waitForControl("toolBar", 20000, 0, false).rect;
    const QRect dayTime = session.waitForControl("dayTimePanel", 20000, 0, false).rect;
    const QRect storeys = session.waitForControl("storeyPanel", 20000, 0, false).rect;
    const QString folder = QCoreApplication::applicationDirPath() + "/../artefacts/view3d-rendering";
    QDir().mkpath(folder);
    for (const char* quality : {"qualityLowButton", "qualityHighButton"}) {
        ASSERT_TRUE(session.click(window, quality));
        session.settle(8);
        const QImage image = session.screenshotWhen(folder + "/" + quality + ".png", [](const QImage&) { return true; }, 1);
        // The view between the tool bar and the panels' bottom, right of the day-time panel and
        // left of the storeys', where the house stands.
        const QRect view(QPoint(dayTime.right() + 4, toolBar.bottom() + 4), QPoint(storeys.left() - 4, dayTime.bottom()));
        ASSERT_TRUE(view.isValid());
        const Edges e = edgesOf(image, view.intersected(image.rect()));
        std::printf("%s: %d hard steps, %d smoothed (%.0f %%)\n", quality, e.hardSteps, e.smoothed, 100 * e.smoothedShare());
        ASSERT_GT(e.hardSteps + e.smoothed, 300) << quality << ": hardly an edge in view";
        EXPECT_GT(e.smoothedShare(), 0.35) << quality << ": " << e.hardSteps << " hard steps on the outlines, "
                                           << e.smoothed << " smoothed";
    }
    EXPECT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}

// A bed of the furniture libraries dropped on the lawn before the house shows its striped
// cover and wooden frame in 3D, not a black shape: what the drop changed in the view is lit
// colour, hardly any of it black.
TEST(View3DRenderingSession, ABedFromTheLibrariesShowsItsColoursIn3D)
{
    const char* const kBed = "scopia_bed1";
    if (!QFileInfo::exists(QString::fromStdString(dmvtest::sourcePath("Resources/Database/Models/") + kBed + ".mod")))
        GTEST_SKIP() << "built without the furniture libraries";
    ProgramSession session{ProgramSession::Interface::Real};
    const unsigned long window = session.startOnProject();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    const QString folder = QCoreApplication::applicationDirPath() + "/../artefacts/view3d-rendering";
    QDir().mkpath(folder);
    const auto view3D = [&](const QString& name) {
        EXPECT_TRUE(session.switchTo3D(window)) << "the view did not go to 3D";
        EXPECT_TRUE(session.click(window, "qualityLowButton"));
        session.settle(8);
        return session.screenshotWhen(folder + "/" + name + ".png", [](const QImage&) { return true; }, 1);
    };
    const QImage before = view3D("bed-before");
    ASSERT_TRUE(session.click(window, "viewButton"));
    ASSERT_TRUE(session.waitForControl("wallTool").shown()) << "the view did not go back to the plan";

    // Found by its name in the catalogue, dragged onto the lawn below the house in the plan
    // (before it in 3D), and the catalogue closed again.
    ASSERT_TRUE(session.click(window, "catalogueButton"));
    ASSERT_TRUE(session.typeInto(window, "catalogueSearch", "Bed"));
    const QRect grid = session.waitForControl("catalogueTiles").rect;
    ASSERT_FALSE(grid.isNull());
    // Many beds answer: the list is scrolled down until this one's tile shows whole.
    QRect tile = session.waitForControl(QString("tile_") + kBed, 2000).rect;
    for (int scroll = 0; scroll < 20 && !grid.contains(tile); ++scroll) {
        session.run("xdotool", {"mousemove", "--window", QString::number(window), QString::number(grid.center().x()),
                                QString::number(grid.center().y()), "click", "5"});
        tile = session.waitForControl(QString("tile_") + kBed, 1000).rect;
    }
    ASSERT_TRUE(grid.contains(tile)) << "the bed's tile";
    session.drag(window, tile.center(), QPoint(480, 445), 10);
    ASSERT_TRUE(session.click(window, "catalogueButton"));
    ASSERT_TRUE(session.waitForControlGone("catalogueTiles"));
    const QImage after = view3D("bed-after");

    int changed = 0, black = 0;
    const QRect toolBar = session.waitForControl("toolBar", 20000, 0, false).rect;
    const QRect dayTime = session.waitForControl("dayTimePanel", 20000, 0, false).rect;
    for (int y = toolBar.bottom() + 4; y < dayTime.bottom(); ++y)
        for (int x = 0; x < toolBar.right(); ++x) {
            if (dayTime.contains(x, y))
                continue;
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 40)
                continue;
            ++changed;
            black += luminance(b) < 40 ? 1 : 0;
        }
    std::printf("the bed changed %d pixels, %d of them black\n", changed, black);
    ASSERT_GT(changed, 500) << "the bed is not in view";
    EXPECT_LT(black, changed / 10) << black << " of the " << changed << " pixels the bed changed are black";
    EXPECT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}
