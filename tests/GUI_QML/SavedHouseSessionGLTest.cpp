// A house found again as it was left, in the real program driven by real X input: its plan
// picture after a restart and through an archive (and never on the 3D ground), the area its
// library card shows, and a library folder that holds only the projects it lists.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegExp>

#include "Core/core.pb.h"
#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

class SavedHouseSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(1)); }

    // The program (again), once it has opened its project for the nth time of the session.
    void start(int loads)
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(opened(loads)) << m_session.output().toStdString();
    }
    bool opened(int loads)
    {
        return dmvtest::waitFor([&] { return m_session.output().count("Project loaded") >= loads; }, 60000) &&
               m_session.waitForControlGone("busyCover");
    }
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    void key(const QString& name) { m_session.run("xdotool", {"key", "--window", QString::number(m_window), name}); }
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window, 60000)) << m_session.output().toStdString(); }
    template <typename Shows>
    QImage shotWhen(const QString& name, Shows shows, int seconds = 15)
    {
        return m_session.screenshotWhen(QDir::tempPath() + "/domovia-saved-" + name + ".png", shows, seconds);
    }

    QString projectsRoot() const { return m_session.dataFolder() + "/projects"; }
    // The folders of the projects root against the lines of its "list.txt".
    QStringList listed() const
    {
        QFile list(projectsRoot() + "/list.txt");
        if (!list.open(QIODevice::ReadOnly))
            return {};
        QStringList ids = QString::fromUtf8(list.readAll()).split(QRegExp("\\s+"), Qt::SkipEmptyParts);
        ids.sort();
        return ids;
    }
    QStringList folders() const
    {
        QStringList found = QDir(projectsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        found.removeAll("ImportedTextures");
        return found;
    }

    // A new project of that name, made from the library and opened.
    void newProject(const QString& name, int loads)
    {
        click("projectsButton");
        click("newProjectButton");
        ASSERT_TRUE(m_session.typeInto(m_window, "newProjectNameField", name));
        key("Return");
        ASSERT_TRUE(opened(loads)) << m_session.output().toStdString();
    }
    // The library's tile of the project of that name, -1 when none shows.
    int tileOf(const QString& name)
    {
        for (int i = 0; i < 20 && m_session.control("projectTile" + QString::number(i)).shown(); ++i)
            if (m_session.property("projectTitle" + QString::number(i), "text") == name)
                return i;
        return -1;
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

// The picture's grey, as laid in the plan at full opacity: pixels of exactly that grey.
constexpr int kGrey = 128;
int pictureGrey(const QImage& shot)
{
    int n = 0;
    for (int y = 60; y < shot.height() - 20; y += 2)
        for (int x = 0; x < shot.width() - 300; x += 2) {
            const QColor c = shot.pixelColor(x, y);
            n += std::abs(c.red() - kGrey) <= 3 && std::abs(c.green() - kGrey) <= 3 && std::abs(c.blue() - kGrey) <= 3;
        }
    return n;
}

// Greys of any shade in the middle of a 3D view of an empty house, above its panels: lawn is
// green and sky blue, so only a slab of the picture on the ground would give many.
int groundGreys(const QImage& shot)
{
    int n = 0;
    for (int y = 100; y < 400; y += 2)
        for (int x = 0; x < 1000; x += 2) {
            const QColor c = shot.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            n += spread <= 6 && qGray(c.rgb()) > 40 && qGray(c.rgb()) < 200;
        }
    return n;
}

TEST_F(SavedHouseSession, APlanPictureComesBackAfterARestartAndThroughAnArchiveButNeverOnThe3DGround)
{
    // A fresh first start writes folders only for the projects its list names.
    EXPECT_FALSE(listed().isEmpty());
    EXPECT_EQ(folders(), listed()) << folders().join(",").toStdString();
    ASSERT_NO_FATAL_FAILURE(newProject("Traced", 2));

    // A greyscale picture (as scanned plans often are), laid through the plan dialog.
    QImage picture(800, 400, QImage::Format_Grayscale8);
    picture.fill(kGrey);
    const QString path = m_session.home() + "/scanned plan.png";
    ASSERT_TRUE(picture.save(path, "PNG"));
    const QImage before = shotWhen("00-empty", [](const QImage&) { return true; });
    ASSERT_LT(pictureGrey(before), 200);
    click("planPictureButton");
    ASSERT_TRUE(m_session.typeInto(m_window, "planPicturePath", path));
    click("planPictureApply");
    ASSERT_TRUE(m_session.waitForControlGone("planPictureDialog"));
    const QImage laid = shotWhen("01-laid", [](const QImage& i) { return pictureGrey(i) > 5000; });
    ASSERT_GT(pictureGrey(laid), 5000) << "the picture does not show in the plan";

    // The 3D view shows the ground, not the picture.
    click("viewButton");
    ASSERT_TRUE(m_session.waitForProperty("viewButton", "text", "2D"));
    const QImage view = shotWhen("02-3d", [&](const QImage& i) { return pictureGrey(i) < 200 && groundGreys(i) < 500; }, 20);
    EXPECT_LT(groundGreys(view), 500) << "the plan picture lies on the 3D ground";
    click("viewButton");
    ASSERT_TRUE(m_session.waitForProperty("viewButton", "text", "3D")) << m_session.output().toStdString();
    finish();
    const QString projectFolder = [&] {
        for (const QString& folder : folders())
            if (QFile::exists(projectsRoot() + "/" + folder + "/plan.png"))
                return folder;
        return QString();
    }();
    ASSERT_FALSE(projectFolder.isEmpty());

    // Restarted, the project opens with its picture, read from its own folder.
    const int logged = m_session.output().size();
    ASSERT_NO_FATAL_FAILURE(start(3));
    const QImage again = shotWhen("03-restarted", [](const QImage& i) { return pictureGrey(i) > 5000; });
    EXPECT_GT(pictureGrey(again), 5000) << "the picture is lost after a restart";
    EXPECT_FALSE(m_session.output().mid(logged).contains("Failed to load image")) << m_session.output().toStdString();

    // Through an archive: the copy is named as a duplicate is, and brings its picture along.
    click("projectsButton");
    ASSERT_EQ(tileOf("Traced"), 0);
    click("exportProjectButton0");
    const QString dialog = m_session.run("timeout", {"20", "xdotool", "search", "--sync", "--name", "^Export the project$"});
    ASSERT_FALSE(dialog.trimmed().isEmpty());
    m_session.run("xdotool", {"windowfocus", "--sync", dialog.split('\n', Qt::SkipEmptyParts).value(0)});
    m_session.run("xdotool", {"key", "Return"});
    const QString archive = m_session.home() + "/Documents/Traced.dmva";
    ASSERT_TRUE(dmvtest::waitFor([&] { return QFile::exists(archive); }, 30000));
    ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
    click("importArchiveButton");
    const QString importer = m_session.run("timeout", {"20", "xdotool", "search", "--sync", "--name", "^Import a project$"});
    ASSERT_FALSE(importer.trimmed().isEmpty());
    m_session.run("xdotool", {"windowfocus", "--sync", importer.split('\n', Qt::SkipEmptyParts).value(0)});
    m_session.run("xdotool", {"type", "--delay", "20", archive});
    m_session.run("xdotool", {"key", "Return"});
    int copy = -1;
    ASSERT_TRUE(dmvtest::waitFor([&] { return (copy = tileOf("Traced (copy)")) >= 0; }, 30000))
        << "no tile named as a duplicate: " << m_session.property("projectTitle1", "text").toStdString();
    EXPECT_EQ(tileOf("Traced"), 0) << "the original lost its name";
    shotWhen("04-imported", [](const QImage&) { return true; });
    click("openProjectButton" + QString::number(copy));
    ASSERT_TRUE(opened(4)) << m_session.output().toStdString();
    if (m_session.control("projectLibrary").shown())
        click("closeLibraryButton");
    const QImage imported = shotWhen("05-copy-opened", [](const QImage& i) { return pictureGrey(i) > 5000; });
    EXPECT_GT(pictureGrey(imported), 5000) << "the imported copy has lost its picture";
    finish();
    EXPECT_EQ(folders(), listed()) << folders().join(",").toStdString();
}

// The card's area is the rooms' area, written by the save the program makes when it quits
// right after the room was drawn, and it is the surfaces report's figure; a room upstairs
// counts in both.
TEST_F(SavedHouseSession, TheCardShowsTheRoomsAreaWrittenWhenTheProgramQuits)
{
    const QStringList before = m_session.projectFolders();
    ASSERT_NO_FATAL_FAILURE(newProject("Measured", 2));
    const QString scene = m_session.newProjectScene(before);
    ASSERT_FALSE(scene.isEmpty());
    click("roomTool");
    m_session.drag(m_window, {300, 200}, {560, 420});
    ASSERT_TRUE(dmvtest::waitFor([&] {
        QFile file(scene);
        proto::core::SceneManager record;
        return file.open(QIODevice::ReadOnly) && record.ParseFromString(file.readAll().toStdString()) &&
               record.architecture_site_manager().architecture_sites_size() > 0 &&
               record.architecture_site_manager().architecture_sites(0).architecture().storeys_size() > 0 &&
               record.architecture_site_manager().architecture_sites(0).architecture().storeys(0).rooms_size() == 1;
    }, 10000));
    shotWhen("10-room", [](const QImage&) { return true; });
    finish();

    const QString meta = QFileInfo(scene).absolutePath() + "/project.meta";
    QFile file(meta);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    proto::core::ProjectMetaData record;
    ASSERT_TRUE(record.ParseFromString(file.readAll().toStdString()));
    EXPECT_GT(record.area_size(), 5.0f) << "the card's area was not written on the way out";

    // The card and the report give that figure.
    ASSERT_NO_FATAL_FAILURE(start(3));
    click("projectsButton");
    const QString area = QString::number(record.area_size(), 'f', 1) + QString::fromUtf8(" m\u00b2");
    EXPECT_TRUE(m_session.waitForProperty("projectArea0", "text", area))
        << m_session.property("projectArea0", "text").toStdString() << " for " << area.toStdString();
    click("surfaceReportButton");
    ASSERT_TRUE(m_session.waitForProperty("surfaceReportList", "count", "2"));
    const QString row = m_session.property("surfaceRowTitle0", "text");
    EXPECT_TRUE(row.contains(area)) << row.toStdString() << " for " << area.toStdString();
    shotWhen("11-report", [](const QImage&) { return true; });
    click("closeSurfaceReportButton");
    click("closeLibraryButton");

    // A room on a storey of its own: the report lists it under its storey, the card adds it.
    click("addStoreyButton");
    ASSERT_TRUE(m_session.waitForControl("storeyButton1").shown());
    click("roomTool");
    m_session.drag(m_window, {320, 220}, {480, 360});
    shotWhen("12-upstairs", [](const QImage&) { return true; });
    click("projectsButton");
    ASSERT_TRUE(dmvtest::waitFor([&] {
        const QString card = m_session.property("projectArea0", "text");
        return !card.isEmpty() && card != area;
    }, 20000)) << m_session.property("projectArea0", "text").toStdString();
    const QString both = m_session.property("projectArea0", "text");
    click("surfaceReportButton");
    ASSERT_TRUE(m_session.waitForProperty("surfaceReportList", "count", "3")) << "the upper storey is left out";
    EXPECT_TRUE(m_session.waitForProperty("surfaceStorey1", "text", "Floor 1"));
    const float ground = m_session.property("surfaceRowTitle0", "text").section("Floor ", 1).section(" m", 0, 0).toFloat();
    const float upper = m_session.property("surfaceRowTitle1", "text").section("Floor ", 1).section(" m", 0, 0).toFloat();
    EXPECT_GT(upper, 2.0f);
    EXPECT_NEAR(both.section(" m", 0, 0).toFloat(), ground + upper, 0.11f) << both.toStdString();
    shotWhen("12-two-storeys", [](const QImage&) { return true; });
    click("closeSurfaceReportButton");
    finish();
}

} // namespace
