// One program per library, in real windows: a second start on the library hands its archives
// to the program already running and ends; an archive the program refuses is said so, and no
// plan of no project is left to draw in.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegExp>
#include <QWindow>

#include "GUI_QML/ProgramSession.h"
#include "Platform/FileHelper.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <sys/stat.h>

namespace {

using dmvtest::ProgramSession;

// A whole archive of the default house, and the same cut short, beside the session's home.
QString wholeArchive(ProgramSession& session)
{
    const QString path = session.root() + "/house.dmva";
    if (!platform::FileHelper::zipDirectory(path.toStdString(), dmvtest::sourcePath("Resources/Projects/Allterran/0"), ""))
        return QString();
    return path;
}

QString cutArchive(ProgramSession& session)
{
    const QString whole = wholeArchive(session);
    QFile file(whole);
    if (whole.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    const QString path = session.root() + "/cut.dmva";
    ProgramSession::write(path, bytes.left(bytes.size() / 2));
    return path;
}

// The project folders the library's list names, in its order.
QStringList listedProjects(ProgramSession& session)
{
    QFile list(session.dataFolder() + "/projects/list.txt");
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(QRegExp("\\s+"), Qt::SkipEmptyParts);
}

// The program's main window and another above it, top-most first, as the X server stacks them.
QStringList stacking(ProgramSession& session)
{
    QStringList windows;
    for (const QString& line : session.run("xwininfo", {"-root", "-children"}).split('\n')) {
        if (line.contains("(\"domovia\" \"Domovia\")"))
            windows << "program";
        else if (line.contains("\"cover\""))
            windows << "cover";
    }
    return windows;
}

// The program's main window's id, as the X server names it.
unsigned long mainWindowId(ProgramSession& session)
{
    for (const QString& line : session.run("xwininfo", {"-root", "-children"}).split('\n'))
        if (line.contains("(\"domovia\" \"Domovia\")"))
            return line.trimmed().section(' ', 0, 0).toULong(nullptr, 16);
    return 0;
}

TEST(SecondStartSession, ArchivesGivenToASecondStartOpenInTheProgramRunningOnTheLibrary)
{
    ProgramSession session(ProgramSession::Interface::Real);
    const unsigned long window = session.startOnProject();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    const QString archive = wholeArchive(session);
    ASSERT_FALSE(archive.isEmpty());
    const QStringList before = session.projectFolders();
    const int loaded = session.output().count("Project loaded");

    QElapsedTimer clock;
    clock.start();
    const ProgramSession::Run second = session.startAnother({archive});
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_LT(clock.elapsed(), dmvtest::scaled(5000)) << "the second start ends at once";
    // It wrote nothing of the library: it never got as far as reading it.
    EXPECT_FALSE(second.output.contains("Project loaded")) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains("holds the crash lock")) << second.output.toStdString();

    // The first imports it and shows it.
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().count("Project loaded") > loaded; }, 30000))
        << session.output().toStdString();
    const QString scene = session.newProjectScene(before);
    ASSERT_FALSE(scene.isEmpty());
    EXPECT_TRUE(session.output().contains("Project loaded " + scene)) << session.output().toStdString();
    ASSERT_TRUE(session.waitForControlGone("busyCover"));
    EXPECT_FALSE(session.control("projectLibrary").shown());

    // A cut archive handed over the same way is refused in words, after the whole one beside it
    // was imported, whose project stays open.
    const QString cut = cutArchive(session);
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_EQ(session.startAnother({archive, cut}).exitCode, 0);
    EXPECT_TRUE(dmvtest::waitFor([&] {
        return session.property("libraryMessageText", "text") == "“cut.dmva” was refused: it is damaged or holds no project.";
    }, 20000)) << session.property("libraryMessageText", "text").toStdString();
    EXPECT_TRUE(session.waitForControl("closeLibraryButton").shown()) << "the imported project is still open";

    ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
    // The library that the first program wrote last holds its own project and both imported.
    const QStringList listed = listedProjects(session);
    EXPECT_EQ(listed.size(), 3) << listed.join(' ').toStdString();
    EXPECT_EQ(listed.size(), session.projectFolders().size()) << session.projectFolders().join(' ').toStdString();
}

TEST(SecondStartSession, ASecondStartWithoutAFileRaisesTheRunningProgramsWindow)
{
    ProgramSession session(ProgramSession::Interface::Real);
    const unsigned long window = session.startOnProject();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    // Another window over the program's, with the keyboard.
    QWindow cover;
    cover.setTitle("cover");
    cover.setGeometry(0, 0, 1280, 1024);
    cover.show();
    cover.raise();
    cover.requestActivate();
    ASSERT_TRUE(dmvtest::waitFor([&] { return stacking(session) == QStringList({"cover", "program"}); }, 10000))
        << stacking(session).join(' ').toStdString();
    const unsigned long program = mainWindowId(session);
    ASSERT_NE(program, 0u);
    const auto focused = [&] { return session.run("xdotool", {"getwindowfocus"}).trimmed().toULong(); };
    ASSERT_TRUE(dmvtest::waitFor([&] { return focused() == cover.winId(); }, 10000));

    const ProgramSession::Run second = session.startAnother({});
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(dmvtest::waitFor([&] { return stacking(session) == QStringList({"program", "cover"}); }, 10000))
        << stacking(session).join(' ').toStdString();
    EXPECT_TRUE(dmvtest::waitFor([&] { return focused() == program; }, 10000)) << focused();
    EXPECT_TRUE(session.running());

    cover.close();
    ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
}

// What the program refuses from its command line is said, in the library, and nothing opens
// that belongs to no project: the library cannot be closed, and nothing joins it.
TEST(SecondStartSession, AnArchiveRefusedAtStartIsSaidAndOpensNoPlanOfNoProject)
{
    const struct {
        const char* what;
        QString (*archive)(ProgramSession&);
        const char* told;
    } cases[] = {
        {"cut short", cutArchive, "“cut.dmva” was refused: it is damaged or holds no project."},
        {"not there", [](ProgramSession& s) { return s.root() + "/gone.dmva"; },
         "“gone.dmva” was refused: there is no such file."},
        // Nothing ever writes into it: the start must not wait on it.
        {"a pipe",
         [](ProgramSession& s) {
             const QString pipe = s.root() + "/pipe.dmva";
             return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 ? pipe : QString();
         },
         "“pipe.dmva” was refused: it is damaged or holds no project."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSession session(ProgramSession::Interface::Real);
        const QString archive = c.archive(session);
        ASSERT_FALSE(archive.isEmpty());
        session.start({archive});
        const unsigned long window = session.window();
        ASSERT_NE(window, 0u) << session.output().toStdString();
        EXPECT_TRUE(session.waitForProperty("libraryMessageText", "text", QString::fromUtf8(c.told), 30000));
        EXPECT_TRUE(session.waitForControl("closeLibraryButton", 20000, 0, false).shown());
        EXPECT_FALSE(session.control("closeLibraryButton").enabled) << "a plan of no project would show";
        ASSERT_TRUE(session.endsCleanly(window)) << session.output().toStdString();
        EXPECT_EQ(listedProjects(session).size(), 1) << listedProjects(session).join(' ').toStdString();
    }
}

} // namespace
