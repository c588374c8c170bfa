// `cmake --install` into a fresh prefix: what desktops read is there and valid, and the
// installed program opens its editor from its resources under the data prefix.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Installs the build tree beside the test binary into a prefix under one ProgramSession's root,
// checks the files that arrive there, then starts the installed binary in a second session and
// judges it by its window and its log. runTool returns the exit code and the text of an outside
// command, so a failed expectation can print what the tool said; readText feeds the text checks.
// The install is asserted because everything after it reads the prefix.
struct Outcome {
    int code = -1;
    QString output;
};

Outcome runTool(const QString& program, const QStringList& arguments)
{
    // Error output joins standard output here, so the one readAll below also holds the tool's
    // complaints.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Outcome outcome;
    // False covers a program that could not be started as well as one still running after 120000
    // ms. Both leave the code at -1 with no output, and QProcess's destructor kills a process that
    // still runs.
    if (!p.waitForFinished(120000))
        return outcome;
    // After a crash exitCode means nothing, so a crash is turned into -1, the same value as for a
    // tool that did not finish.
    outcome.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    outcome.output = QString::fromUtf8(p.readAll());
    return outcome;
}

QString readText(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty text, which makes the contains checks on it
    // fail.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(DesktopInstall, InstalledProgramFindsItsResourcesAndDesktopsFindIt)
{
    // This session is not started; the test uses its root to hold the prefix. Being declared
    // before the session that runs the program, it is also destroyed after it.
    ProgramSession probe{ProgramSession::Installed{}};
    const QString prefix = probe.root() + "/prefix";
    const QString build = QCoreApplication::applicationDirPath() + "/..";
    const Outcome install = runTool("cmake", {"--install", build, "--prefix", prefix});
    ASSERT_EQ(install.code, 0) << install.output.toStdString();

    const QString id = "example.velmor_interactive.Domovia";
    const QString share = prefix + "/share";
    const QStringList files = {"/bin/domovia", "/share/domovia/qml/MainLoader.qml",
                               "/share/domovia/Localization/localization.csv",
                               "/share/applications/" + id + ".desktop", "/share/mime/packages/" + id + ".xml",
                               "/share/metainfo/" + id + ".metainfo.xml",
                               "/share/icons/hicolor/scalable/apps/" + id + ".svg"};
    // Expectations, not assertions: one run names every file that is missing.
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(prefix + file)) << file.toStdString();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // Both %2 marks take the same size, so 16 gives "16x16". A missing or unreadable icon
        // loads as a null image of size 0x0 and fails the comparison.
        const QImage icon(QString("%1/icons/hicolor/%2x%2/apps/%3.png").arg(share).arg(size).arg(id));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    // The archive type opens with the program.
    const QString desktop = readText(share + "/applications/" + id + ".desktop");
    EXPECT_TRUE(desktop.contains("MimeType=application/x-domovia-project;")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("Exec=domovia %f"));
    const QString mime = readText(share + "/mime/packages/" + id + ".xml");
    EXPECT_TRUE(mime.contains("type=\"application/x-domovia-project\"") && mime.contains("pattern=\"*.dmva\""));
    EXPECT_FALSE(QFileInfo::exists(share + "/domovia/Desktop")) << "desktop files belong outside the resources";

    const QString desktopValidate = QStandardPaths::findExecutable("desktop-file-validate");
    // The two validators are optional: on a machine without them on its path these checks are
    // skipped, not failed.
    if (!desktopValidate.isEmpty()) {
        const Outcome check = runTool(desktopValidate, {share + "/applications/" + id + ".desktop"});
        EXPECT_EQ(check.code, 0) << check.output.toStdString();
    }
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    if (!appstream.isEmpty()) {
        // Without "--no-net" the validator would look up the addresses in the file, and the result
        // would hang on the network.
        const Outcome check = runTool(appstream, {"validate", "--no-net", share + "/metainfo/" + id + ".metainfo.xml"});
        EXPECT_EQ(check.code, 0) << check.output.toStdString();
    }

    ProgramSession session{ProgramSession::Installed{prefix + "/bin/domovia"}};
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
    // The interface's bar: the interface came from the installed resources.
    const ProgramSession::Control bar = session.waitForControl("toolBar", 20000, 0, false);
    ASSERT_TRUE(bar.shown()) << session.output().toStdString();
    // Two pixels under the top edge, at the middle of the bar's width.
    const QPoint inBar(bar.rect.center().x(), bar.rect.top() + 2);
    const QImage shot = session.screenshotWhen(QDir::tempPath() + "/domovia-installed.png",
                                               [&](const QImage& i) { return i.pixelColor(inBar) == QColor(255, 255, 255); }, 20);
    // The wait above hands back a picture whatever came of it, so the pixel is tested again on
    // that picture.
    EXPECT_EQ(shot.pixelColor(inBar), QColor(255, 255, 255));
    session.close(window);
    // The program is finished before the log is read, so the checks below see what it wrote up to
    // its end.
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    const QString log = session.output();
    // The expected text keeps the "/../" as it stands: the program logs the path joined from its
    // own folder, not a shortened one.
    EXPECT_TRUE(log.contains("Resource path = " + QDir(prefix + "/bin").absolutePath() + "/../share/domovia"))
        << log.toStdString();
    // QML errors name the file they arise in, so a mention of the main file in the log would mean
    // it did not load cleanly.
    EXPECT_FALSE(log.contains("MainLoader.qml")) << log.toStdString();
    EXPECT_TRUE(log.contains("Init database")) << log.toStdString();
}

} // namespace
