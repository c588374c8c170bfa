// Project archives in and out of the library, the cover shown while they are written or
// read, and the interface's language, in the real program driven by real clicks and keys.
#include <gtest/gtest.h>


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegExp>

#include <cstdio>
#include <cstring>
#include <string>

#include "GUI_QML/ProgramSession.h"
#include "Platform/FileHelper.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

const QColor kPanelColour("#ffffff");
const QColor kLibraryColour("#f2f4f7");
const QString kSuccessColour("#e6f4ea");
const QString kFailureColour("#fde8e8");

class LibraryArchiveSession : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start()
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000))
            << m_session.output().toStdString();
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
    }

    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }

    // The file dialog of that title, focused; false when none appears.
    bool focusDialog(const QString& title)
    {
        const QString found
            = m_session.run("timeout", { "20", "xdotool", "search", "--sync", "--name", "^" + title + "$" });
        const QString id = found.split('\n', Qt::SkipEmptyParts).value(0);
        if (id.isEmpty())
            return false;
        m_session.run("xdotool", { "windowfocus", "--sync", id });
        return true;
    }

    void type(const QString& text) { m_session.run("xdotool", { "type", "--delay", "20", text }); }
    void key(const QString& name) { m_session.run("xdotool", { "key", name }); }

    template <typename Shows> QImage shotWhen(const QString& name, Shows shows, int seconds = 10)
    {
        return m_session.screenshotWhen(
            QDir::tempPath() + "/domovia-archives-" + name + ".png", shows, seconds);
    }

    void openLibrary()
    {
        click("projectsButton");
        ASSERT_TRUE(m_session.waitForControl("projectLibrary").shown());
    }
    // The library's banner once it tells this colour's news.
    bool bannerTells(const QString& colour, int timeoutMs = 20000)
    {
        return m_session.waitForProperty("libraryMessage", "color", colour, timeoutMs);
    }

    QString documents() const { return m_session.home() + "/Documents"; }
    int projectFolders() const
    {
        return QDir(m_session.dataFolder() + "/projects").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

    // The entries of a zip file, one a line; empty when it is none.
    QStringList zipEntries(const QString& path)
    {
        return m_session.run("unzip", { "-Z1", path }).split('\n', Qt::SkipEmptyParts);
    }

    // The default project, exported through its tile's button and the dialog's proposal.
    QString exportDefaultProject()
    {
        if (!m_session.click(m_window, "exportProjectButton0") || !focusDialog("Export the project"))
            return QString();
        key("Return");
        return documents() + "/My house.dmva";
    }

    // A project of 120 MB is saved on the way out: a loaded machine takes its time.
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window, 60000)) << m_session.output().toStdString(); }

    ProgramSession m_session { ProgramSession::Interface::Real };
    unsigned long m_window = 0;
};

TEST_F(LibraryArchiveSession, ABigProjectExportedFromItsTileShowsTheCoverThenItsArchive)
{
    // Enough bytes that no machine writes them before a screenshot sees the cover.
    // The library's first project, the default one, is the first folder its list names.
    const QDir folder(m_session.dataFolder() + "/projects");
    QFile list(folder.absoluteFilePath("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString first
        = QString::fromUtf8(list.readAll()).split(QRegExp("\\s+"), Qt::SkipEmptyParts).value(0);
    ASSERT_TRUE(QFileInfo::exists(folder.absoluteFilePath(first + "/project.meta"))) << first.toStdString();
    {
        QFile big(folder.absoluteFilePath(first + "/notes.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 120; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            big.write(block);
        }
    }
    openLibrary();
    // The cover's card stands in the middle of the library, a little below the middle of its
    // line (the turning wheel and the text); the veil over the rest is lighter than the library.
    const QRect library = m_session.control("projectLibrary").rect;
    const QPoint card(library.center().x(), library.center().y() + 26);
    const QPoint veiled(library.center().x(), library.bottom() - 20);
    const QString archive = exportDefaultProject();
    ASSERT_FALSE(archive.isEmpty()) << "no export dialog";
    const QImage covered = shotWhen("exporting", [&](const QImage& i) {
        return i.pixelColor(card) == kPanelColour && i.pixelColor(veiled) != kLibraryColour;
    });
    EXPECT_EQ(covered.pixelColor(card), kPanelColour);
    EXPECT_NE(covered.pixelColor(veiled), kLibraryColour);
    EXPECT_TRUE(bannerTells(kSuccessColour, 60000));
    EXPECT_TRUE(m_session.waitForControlGone("busyCover"));
    const QImage done = shotWhen("exported", [&](const QImage& i) { return i.pixelColor(veiled) == kLibraryColour; });
    EXPECT_EQ(done.pixelColor(veiled), kLibraryColour);
    ASSERT_TRUE(QFileInfo::exists(archive)) << QDir(documents()).entryList().join(", ").toStdString();
    const QStringList entries = zipEntries(archive);
    EXPECT_TRUE(entries.contains("project.meta")) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains("notes.bin")) << entries.join(", ").toStdString();
    finish();
}

TEST_F(LibraryArchiveSession, AnImportedArchiveIsOneMoreProjectAndABrokenOneIsRefused)
{
    openLibrary();
    const QString archive = exportDefaultProject();
    ASSERT_FALSE(archive.isEmpty()) << "no export dialog";
    ASSERT_TRUE(bannerTells(kSuccessColour, 30000));
    ASSERT_TRUE(QFileInfo::exists(archive));
    const int before = projectFolders();
    ASSERT_FALSE(m_session.control("projectTile1").shown());

    click("importArchiveButton");
    ASSERT_TRUE(focusDialog("Import a project"));
    type(archive);
    key("Return");
    // A second tile, with its picture, and the banner says so.
    const ProgramSession::Control picture = m_session.waitForControl("projectPicture1");
    ASSERT_TRUE(picture.shown());
    EXPECT_TRUE(m_session.waitForProperty("libraryMessage", "visible", "true"));
    EXPECT_EQ(m_session.property("libraryMessage", "color"), kSuccessColour);
    const QImage imported = shotWhen("imported", [&](const QImage& i) {
        return i.pixelColor(picture.centre()) != kLibraryColour;
    });
    EXPECT_NE(imported.pixelColor(picture.centre()), kLibraryColour);
    EXPECT_EQ(projectFolders(), before + 1);

    // A file that only starts like a zip: refused, said so, and no project is left of it.
    ProgramSession::write(documents() + "/broken.dmva", QByteArray("PK\x03\x04junk", 8));
    click("importArchiveButton");
    ASSERT_TRUE(focusDialog("Import a project"));
    type(documents() + "/broken.dmva");
    key("Return");
    EXPECT_TRUE(bannerTells(kFailureColour));
    shotWhen("refused", [](const QImage&) { return true; });
    EXPECT_EQ(projectFolders(), before + 1);

    // A whole archive whose scene was cut in half: refused by its name, nothing kept of it.
    const QString cut = documents() + "/cut.dmva";
    m_session.run("python3", {"-c", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w") as target:
    for item in source.infolist():
        data = source.read(item)
        target.writestr(item, data[: len(data) // 2] if item.filename == "project.proto" else data)
)", archive, cut});
    ASSERT_TRUE(QFileInfo::exists(cut));
    m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), "10", "300"});
    click("importArchiveButton");
    ASSERT_TRUE(focusDialog("Import a project"));
    type(cut);
    key("Return");
    EXPECT_TRUE(bannerTells(kFailureColour));
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.property("libraryMessageText", "text").contains("cut.dmva"); }, 10000))
        << m_session.property("libraryMessageText", "text").toStdString();
    EXPECT_EQ(projectFolders(), before + 1);

    // The imported project (the library's first own id) damaged on disk: opening it says
    // which, and the project open before comes back, so the library can still be closed and
    // the surfaces shown.
    const QString damaged = m_session.dataFolder() + "/projects/0000/project.proto";
    ASSERT_TRUE(QFileInfo::exists(damaged));
    ProgramSession::write(damaged, QByteArray("\x9f\x13 not a scene \xff", 16));
    const QString name = m_session.property("projectTitle1", "text");
    ASSERT_FALSE(name.isEmpty());
    click("openProjectButton1");
    EXPECT_TRUE(bannerTells(kFailureColour)) << m_session.output().toStdString();
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.property("libraryMessageText", "text").contains(name); }, 20000))
        << m_session.property("libraryMessageText", "text").toStdString();
    EXPECT_TRUE(m_session.waitForControl("closeLibraryButton").shown()) << "Close is not usable";
    EXPECT_TRUE(m_session.waitForControl("surfaceReportButton").shown()) << "Surfaces is not usable";
    shotWhen("open-failed", [](const QImage&) { return true; });
    finish();
}

// Archives beyond any project, imported from the library: a megabyte of zeros that would
// unpack to a gibibyte, and two hundred thousand storeys, each at its own altitude, well within
// the archive limits. Each is refused at once, the banner says why, nothing of it stays on disk,
// and the program held no memory for it (the house is never built).
TEST_F(LibraryArchiveSession, AnArchiveThatWouldUnpackBeyondAnyProjectIsRefusedSayingWhy)
{
    QDir().mkpath(documents());
    const QString bomb = documents() + "/zeros.dmva";
    m_session.run("python3", {"-c", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("project.meta", "meta")
    with z.open("project.proto", "w", force_zip64=True) as out:
        for i in range(1024):
            out.write(bytes(1 << 20))
)", bomb});
    ASSERT_TRUE(QFileInfo::exists(bomb));
    ASSERT_LT(QFileInfo(bomb).size(), 1100 << 10);

    std::string storeys;
    for (int i = 0; i < 200000; ++i) {
        const float altitude = static_cast<float>(i) * 3.0f;
        std::string value(4, '\0');
        std::memcpy(&value[0], &altitude, 4);
        // A storey's field 1, its altitude, is a float.
        storeys += dmvtest::wireField(1, "\x0d" + value);
    }
    const QString source = m_session.home() + "/tall";
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dmvtest::sourcePath("Resources/Projects/Allterran/0/project.meta")),
                            source + "/project.meta"));
    ProgramSession::write(source + "/project.proto", QByteArray::fromStdString(dmvtest::sceneAround(storeys)));
    const QString tall = documents() + "/tall.dmva";
    ASSERT_TRUE(platform::FileHelper::zipDirectory(tall.toStdString(), source.toStdString(), std::string()));

    const struct {
        QString archive;
        const char* name;
        const char* logged;
    } cases[] = {{bomb, "zeros.dmva", "more than 536870912"},
                 {tall, "tall.dmva", "more than 100 entries in proto.arch.Architecture.storeys"}};
    openLibrary();
    const int before = projectFolders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dmvtest::PeakMemory memory(m_session.pid());
        click("importArchiveButton");
        ASSERT_TRUE(focusDialog("Import a project"));
        type(c.archive);
        key("Return");
        EXPECT_TRUE(bannerTells(kFailureColour, 60000));
        EXPECT_TRUE(dmvtest::waitFor([&] {
            const QString text = m_session.property("libraryMessageText", "text");
            return text.contains(c.name) && text.contains("would unpack to far more than any project holds");
        }, 20000)) << m_session.property("libraryMessageText", "text").toStdString();
        shotWhen(QString("refused-") + c.name, [](const QImage&) { return true; });
        const long long growth = memory.growthBytes();
        std::printf("[ memory ] the program's peak rose by %.1f MiB over the refused import of %s\n",
                    static_cast<double>(growth) / (1 << 20), c.name);
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, 100LL << 20);
        EXPECT_EQ(projectFolders(), before);
        EXPECT_EQ(QDir(m_session.dataFolder() + "/projects").entryList({"*.incoming-*", "*.old-*"}, QDir::AllEntries),
                  QStringList());
        EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains(c.logged); }, 10000))
            << "no log line says why";
    }
    finish();
}

TEST_F(LibraryArchiveSession, FrenchPickedInTheSettingsSpeaksAtOnceAndAfterARestart)
{
    ASSERT_EQ(m_session.property("projectsButton", "text"), "Projects");
    click("settingsButton");
    ASSERT_TRUE(m_session.waitForProperty("settingsTitle", "text", "Settings"));
    click("language_fr");
    // The open dialog's own title changes with the rest.
    EXPECT_TRUE(m_session.waitForProperty("settingsTitle", "text", QString::fromUtf8("R\u00e9glages")));
    shotWhen("french", [](const QImage&) { return true; });
    click("closeSettingsButton");
    EXPECT_TRUE(m_session.waitForControlGone("settingsDialog"));
    EXPECT_EQ(m_session.property("projectsButton", "text"), "Projets");
    shotWhen("french-plan", [](const QImage&) { return true; });
    finish();
    EXPECT_TRUE(m_session.withSettings(true, [](core::Settings& s) { return s.getLanguage() == "fr"; }));

    // Restarted: French again.
    start();
    EXPECT_TRUE(m_session.waitForProperty("projectsButton", "text", "Projets"));
    shotWhen("french-again", [](const QImage&) { return true; });
    finish();
}

} // namespace
