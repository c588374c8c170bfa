// The furniture of the libraries in the real program: the living room lists real sofas and
// armchairs, and one dragged into the default house lies in the plan with its top picture and
// stands in 3D with its textures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include "GUI_QML/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Places in the default 1024 x 600 window.
const QPoint kCatalogueButton(930, 24);
const QPoint kLivingRoomCategory(780, 188);
const QPoint kSearchField(870, 113);
const QPoint kFirstTile(800, 400);
const QPoint kRoomPoint(600, 190);
const QPoint kViewButton(694, 24);
const QPoint kDayTimePanel(150, 560);
const QPoint kLicencesButton(600, 472);
const QColor kTileColours[] = {QColor("#f7fafc"), QColor("#edf2f7"), QColor(255, 255, 255)};
const char* const kSofa = "blendswap-cc-0_winchestersofa";

int picturePixels(const QImage& image, const QRect& area, const QColor& background)
{
    int count = 0;
    for (int x = area.left(); x < area.right(); x += 2)
        for (int y = area.top(); y < area.bottom(); y += 2) {
            const QColor c = image.pixelColor(x, y);
            count += c != background && std::find(std::begin(kTileColours), std::end(kTileColours), c) == std::end(kTileColours);
        }
    return count;
}

} // namespace

TEST(FurnitureSession, ARealSofaDraggedIntoTheHouseShowsItsPlanPictureAndItsTexturesIn3D)
{
    if (!QFileInfo::exists(QString::fromStdString(dmvtest::sourcePath("Resources/Database/Models/") + kSofa + ".mod")))
        GTEST_SKIP() << "built without the furniture libraries";
    ProgramSession session{ProgramSession::Interface::Real};
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 20000));
    session.settle();
    auto shot = [&](const QString& name, auto shows, int seconds) {
        return session.screenshotWhen(QDir::tempPath() + "/domovia-furniture-" + name + ".png", shows, seconds);
    };
    const QString id = QString::number(window);

    session.click(window, kCatalogueButton);
    session.click(window, kLivingRoomCategory);
    const QImage living = shot("living-room", [](const QImage& i) { return i.pixelColor(800, 330) != QColor(255, 255, 255); }, 10);
    EXPECT_GT(picturePixels(living, QRect(740, 320, 120, 110), QColor(255, 255, 255)), 100) << "no picture in the first tile";

    // The sofa found by its name, then dragged over the plan into the living room.
    session.click(window, kSearchField);
    session.run("xdotool", {"type", "--window", id, "--delay", "20", "Winchester sofa"});
    QThread::msleep(500);
    const QImage found = shot("search", [](const QImage&) { return true; }, 1);
    EXPECT_GT(picturePixels(found, QRect(740, 330, 120, 110), QColor(255, 255, 255)), 100) << "the sofa's tile";
    const QColor floor = found.pixelColor(kRoomPoint);
    QStringList drag{"mousemove", "--window", id, QString::number(kFirstTile.x()), QString::number(kFirstTile.y()),
                     "mousedown", "1"};
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = kFirstTile + (kRoomPoint - kFirstTile) * step / 10;
        drag << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(p.x()) << QString::number(p.y());
    }
    drag << "sleep" << "0.3" << "mouseup" << "1";
    session.run("xdotool", drag);
    const QImage plan = shot("plan", [&](const QImage& i) { return i.pixelColor(kRoomPoint) != floor; }, 10);
    // Its top picture covers the floor around the drop: fabric, not the room's fill.
    EXPECT_GT(picturePixels(plan, QRect(kRoomPoint - QPoint(30, 10), QSize(60, 20)), floor), 60) << "no top picture";

    const QColor planPanel = plan.pixelColor(kDayTimePanel);
    session.click(window, kViewButton);
    const QImage view = shot("3d", [&](const QImage& i) { return i.pixelColor(kDayTimePanel) != planPanel; }, 30);
    EXPECT_NE(view.pixelColor(kDayTimePanel), planPanel) << "no 3D view";
    QThread::msleep(1500);
    shot("3d-settled", [](const QImage&) { return true; }, 1);
    const QString log = session.output();
    EXPECT_FALSE(log.contains("Can't load texture")) << log.toStdString();
    EXPECT_FALSE(log.contains("Can't load material")) << log.toStdString();
    ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}

TEST(FurnitureSession, TheLicencesPageOfTheSettingsCreditsTheFurnituresCreators)
{
    ProgramSession session{ProgramSession::Interface::Real};
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 20000));
    session.settle();
    auto shot = [&](const QString& name, auto shows) {
        return session.screenshotWhen(QDir::tempPath() + "/domovia-furniture-" + name + ".png", shows, 10);
    };
    session.click(window, QPoint(996, 24));
    const QImage settings = shot("settings", [](const QImage& i) { return i.pixelColor(kLicencesButton) != QColor(); });
    session.click(window, kLicencesButton);
    const QImage licences = shot("licences", [&](const QImage& i) { return i.pixelColor(kLicencesButton) != settings.pixelColor(kLicencesButton); });
    // The page of text covers the settings' lines.
    int changed = 0;
    for (int x = 320; x < 700; x += 4)
        for (int y = 150; y < 420; y += 4)
            changed += licences.pixelColor(x, y) != settings.pixelColor(x, y);
    EXPECT_GT(changed, 200) << "no licences page";
    ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}
