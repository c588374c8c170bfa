// Run by CTest after every test of this program (run alone, it has them run first): the logs
// the print-service tests wrote (every entry at every level, the program's log files, the
// analytics lines) hold none of the tokens, passwords, e-mails and address texts the fixtures
// used, raw or percent-encoded.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>

#ifndef DMV_PRINT_AUDIT_DIR
#define DMV_PRINT_AUDIT_DIR ""
#endif

namespace {

TEST(PrintServiceLogAudit, TheLogsOfTheWholeRunHoldNoSecretOfTheFixtures)
{
    if (qEnvironmentVariableIsEmpty("DMV_PRINT_AUDIT"))
        GTEST_SKIP() << "run by CTest once the print-service tests are done";
    const QString root = QStringLiteral(DMV_PRINT_AUDIT_DIR);
    QSet<QByteArray> secrets;
    QStringList logs;
    QStringList testFolders;
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String("/secrets.list"))) {
            logs << path;
            continue;
        }
        testFolders << QFileInfo(path).absolutePath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) {
                secrets.insert(line);
                secrets.insert(line.toPercentEncoding());
            }
    }
    ASSERT_FALSE(testFolders.isEmpty()) << "no print-service test logged into " << root.toStdString();
    // Every test that used the stand-in logged into its folder, so the search means something.
    for (const QString& folder : testFolders)
        EXPECT_TRUE(QFile::exists(folder + "/entries.log")) << folder.toStdString();
    qint64 bytes = 0;
    for (const QString& path : logs) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = file.readAll();
        bytes += text.size();
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << path.toStdString() << " holds \"" << secret.toStdString() << '"';
    }
    EXPECT_GT(bytes, 0);
}

} // namespace
