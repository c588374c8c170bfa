// Project archives in and out of the library, the cover shown while they are written or
// read, and the interface's language, in the real program driven by real clicks and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegExp>
#include <QThread>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Places in the default 1024 x 600 window.
const QPoint kProjectsButton(44, 24);
const QPoint kSettingsButton(996, 24);
const QPoint kImportButton(161, 28);
const QPoint kFirstTileExport(144, 272);
const QPoint kFrenchButton(559, 472);
const QPoint kSettingsCloseButton(679, 472);
const QPoint kBannerPoint(600, 72);
const QPoint kSecondTilePicture(376, 180);
const QPoint kCoverCardCentre(512, 274);
const QRect kProjectsLabel(4, 8, 84, 32);
const QRect kSettingsTitle(316, 112, 100, 26);
const QPoint kToolBarGap(627, 24);
const QColor kLibraryColour("#f2f4f7");
// Grey levels summed over a label: another word there changes far more than this.
const qint64 kNewWord = 3000;
const QColor kSuccessColour("#e6f4ea");
const QColor kFailureColour("#fde8e8");

// The summed grey-level differences of two images of one size.
qint64 difference(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum;
}

class LibraryArchiveSession : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start()
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Loading project"); }, 20000))
            << m_session.output().toStdString();
        m_session.settle();
    }

    void click(const QPoint& at) { m_session.click(m_window, at); }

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

    QImage openLibrary()
    {
        click(kProjectsButton);
        return shotWhen("library", [](const QImage& i) { return i.pixelColor(500, 400) == kLibraryColour; });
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
        click(kFirstTileExport);
        if (!focusDialog("Export the project"))
            return QString();
        key("Return");
        return documents() + "/My house.dmva";
    }

    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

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
    EXPECT_EQ(openLibrary().pixelColor(500, 400), kLibraryColour);
    const QString archive = exportDefaultProject();
    ASSERT_FALSE(archive.isEmpty()) << "no export dialog";
    // The cover's card is white amid the veiled library, which is lighter than the library.
    const QImage covered = shotWhen("exporting", [](const QImage& i) {
        return i.pixelColor(kCoverCardCentre) == QColor("#ffffff")
            && i.pixelColor(500, 450) != kLibraryColour;
    });
    EXPECT_EQ(covered.pixelColor(kCoverCardCentre), QColor("#ffffff"));
    EXPECT_NE(covered.pixelColor(500, 450), kLibraryColour);
    const QImage done = shotWhen(
        "exported", [](const QImage& i) { return i.pixelColor(kBannerPoint) == kSuccessColour; }, 60);
    EXPECT_EQ(done.pixelColor(kBannerPoint), kSuccessColour);
    EXPECT_EQ(done.pixelColor(500, 450), kLibraryColour);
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
    shotWhen(
        "exported", [](const QImage& i) { return i.pixelColor(kBannerPoint) == kSuccessColour; }, 30);
    ASSERT_TRUE(QFileInfo::exists(archive));
    const int before = projectFolders();

    click(kImportButton);
    ASSERT_TRUE(focusDialog("Import a project"));
    type(archive);
    key("Return");
    const QImage imported = shotWhen("imported", [](const QImage& i) {
        return i.pixelColor(kSecondTilePicture) != kLibraryColour
            && i.pixelColor(kBannerPoint) == kSuccessColour;
    });
    EXPECT_NE(imported.pixelColor(kSecondTilePicture), kLibraryColour);
    EXPECT_EQ(projectFolders(), before + 1);

    // A file that only starts like a zip: refused, said so, and no project is left of it.
    ProgramSession::write(documents() + "/broken.dmva", QByteArray("PK\x03\x04junk", 8));
    click(kImportButton);
    ASSERT_TRUE(focusDialog("Import a project"));
    type(documents() + "/broken.dmva");
    key("Return");
    const QImage refused
        = shotWhen("refused", [](const QImage& i) { return i.pixelColor(kBannerPoint) == kFailureColour; });
    EXPECT_EQ(refused.pixelColor(kBannerPoint), kFailureColour);
    EXPECT_EQ(projectFolders(), before + 1);
    finish();
}

TEST_F(LibraryArchiveSession, FrenchPickedInTheSettingsSpeaksAtOnceAndAfterARestart)
{
    const QImage plan = m_session.screenshot();
    const QImage english = plan.copy(kProjectsLabel);
    click(kSettingsButton);
    const QImage settingsTitle = m_session.screenshot().copy(kSettingsTitle);
    click(kFrenchButton);
    // The open dialog's own title changes with the rest: far more than shades.
    const auto retitled
        = [&](const QImage& i) { return difference(i.copy(kSettingsTitle), settingsTitle) > kNewWord; };
    EXPECT_TRUE(retitled(shotWhen("french", retitled)));
    click(kSettingsCloseButton);
    const QImage closed = shotWhen("french-plan",
        [&](const QImage& i) { return i.pixelColor(kToolBarGap) == plan.pixelColor(kToolBarGap); });
    const QImage french = closed.copy(kProjectsLabel);
    EXPECT_GT(difference(french, english), kNewWord);
    finish();
    EXPECT_TRUE(m_session.withSettings(true, [](core::Settings& s) { return s.getLanguage() == "fr"; }));

    // Restarted: the label is the French one again (text drawn by another process may differ
    // by a few shades, never as much as the English word does).
    start();
    const auto nearerFrench = [&](const QImage& i) {
        const QImage label = i.copy(kProjectsLabel);
        return difference(label, french) < difference(label, english);
    };
    EXPECT_TRUE(nearerFrench(shotWhen("french-again", nearerFrench)));
    finish();
}

} // namespace
