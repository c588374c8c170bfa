// Run by CTest after every test of this program: the logs the print-service tests wrote (every
// entry at every level, the program's log files, the analytics lines) hold none of the tokens,
// passwords, e-mails and address texts the fixtures used, raw or percent-encoded.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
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
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String("/secrets.list"))) {
            logs << path;
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) {
                secrets.insert(line);
                secrets.insert(line.toPercentEncoding());
            }
    }
    // The run happened and logged what it did, so the search means something.
    ASSERT_GT(logs.size(), 20);
    ASSERT_GT(secrets.size(), 20);
    qint64 bytes = 0;
    bool sawFailures = false;
    for (const QString& path : logs) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = file.readAll();
        bytes += text.size();
        sawFailures = sawFailures || text.contains("Error retrieving token: status");
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << path.toStdString() << " holds \"" << secret.toStdString() << '"';
    }
    EXPECT_GT(bytes, 10000);
    EXPECT_TRUE(sawFailures);
}

} // namespace
