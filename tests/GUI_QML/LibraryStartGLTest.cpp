// The real program's first start with the catalogue and the default project made at build
// time: the day's log must hold the catalogue's load and no ERROR line but the first launch's
// own, and the library must have copied the default project.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Every log file the run wrote under its temporary folder.
QString dayLogs(const QString& home)
{
    QString text;
    QDirIterator it(home + "/tmp", {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains("/logs/"))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

TEST(LibraryStart, TheBuiltCatalogueAndDefaultProjectLoadWithoutAnErrorLine)
{
    ProgramSession session(ProgramSession::Interface::Real);
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
    // The default project opens under the busy cover: until it has.
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 30000))
        << session.output().toStdString();
    session.close(window);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();

    const QString log = dayLogs(session.home());
    ASSERT_TRUE(log.contains("Init database ")) << log.toStdString();
    QStringList errors;
    // The one ERROR a first launch is meant to log: no "What's New" record exists yet.
    for (const QString& line : log.split('\n'))
        if (line.contains(" - ERROR - ") && !line.contains("Can't load What's New data from file"))
            errors << line;
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QString project = session.dataFolder() + "/projects/0250";
    EXPECT_TRUE(QFile::exists(project + "/project.meta"));
    EXPECT_TRUE(QFile::exists(project + "/project.proto"));
    QFile list(session.dataFolder() + "/projects/list.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().startsWith("0250\n"));
}

} // namespace
