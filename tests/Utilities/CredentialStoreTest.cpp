// The credential stores: the owner-only file, and the desktop's secret service for real (CTest
// runs this program once more inside a private session bus with a secret service of its own).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "Utilities/CredentialStore.h"
#include "support/TestSupport.h"

namespace {

using utilities::CredentialStore;
using utilities::FileCredentialStore;
using utilities::KeychainCredentialStore;

const QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                   | QFile::WriteOther | QFile::ExeOther;

// What every store must do, whatever keeps the secrets.
void checkRoundTrip(CredentialStore& store)
{
    const QString a = QStringLiteral("alice+print@store-fixture.example");
    const QString b = QStringLiteral("bob@store-fixture.example");
    QString secret = QStringLiteral("left as it was");
    ASSERT_TRUE(store.read(a, &secret));
    EXPECT_EQ(secret, "");
    ASSERT_TRUE(store.write(a, QStringLiteral("Pw-1 é\"'\\")));
    ASSERT_TRUE(store.write(b, QStringLiteral("Pw-2")));
    ASSERT_TRUE(store.write(a, QStringLiteral("Pw-3 replaced")));
    ASSERT_TRUE(store.read(a, &secret));
    EXPECT_EQ(secret, "Pw-3 replaced");
    ASSERT_TRUE(store.remove(a));
    ASSERT_TRUE(store.remove(a)); // nothing left: still true
    ASSERT_TRUE(store.read(a, &secret));
    EXPECT_EQ(secret, "");
    ASSERT_TRUE(store.read(b, &secret));
    EXPECT_EQ(secret, "Pw-2");
    ASSERT_TRUE(store.remove(b));
}

TEST(FileCredentialStore, KeepsSecretsPerAccountInAnOwnerOnlyFile)
{
    dmvtest::ScratchDir scratch;
    FileCredentialStore store(QString::fromStdString(scratch.file("deep/folder/credentials.dat")));
    checkRoundTrip(store);
    ASSERT_TRUE(store.write("carol@store-fixture.example", "Pw-4"));
    QFile file(store.path());
    EXPECT_EQ(file.permissions() & kOthers, 0);
    EXPECT_EQ(QFileInfo(store.path()).absoluteDir().entryList(QDir::Files), QStringList({"credentials.dat"}));
}

TEST(FileCredentialStore, ADamagedFileReadsAsAFailureAndIsReplacedByTheNextWrite)
{
    dmvtest::ScratchDir scratch;
    const QString path = QString::fromStdString(scratch.file("credentials.dat"));
    for (const QByteArray& damaged : {QByteArray("{\"a\":"), QByteArray("[1,2]"), QByteArray("\xff\xfe")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        FileCredentialStore store(path);
        QString secret = "kept";
        EXPECT_FALSE(store.read("a", &secret));
        EXPECT_EQ(secret, "kept");
        EXPECT_FALSE(store.remove("a"));
        ASSERT_TRUE(store.write("a", "fresh"));
        ASSERT_TRUE(store.read("a", &secret));
        EXPECT_EQ(secret, "fresh");
    }
}

TEST(KeychainCredentialStore, WithoutASessionBusTheDefaultStoreIsTheFile)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(KeychainCredentialStore::isAvailable());
    dmvtest::ScratchDir scratch;
    const auto store = CredentialStore::createDefault("Domovia test", QString::fromStdString(scratch.file("c.dat")));
    EXPECT_EQ(store->kind(), "file");
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

TEST(KeychainCredentialStore, KeepsSecretsInTheDesktopSecretService)
{
    if (!KeychainCredentialStore::isAvailable()) {
        if (!qEnvironmentVariableIsEmpty("DMV_REQUIRE_SECRET_SERVICE"))
            FAIL() << "no secret service on the session bus";
        GTEST_SKIP() << "no secret service on the session bus (CTest runs this under scripts/with-keyring.sh)";
    }
    dmvtest::ScratchDir scratch;
    const auto store = CredentialStore::createDefault("Domovia test", QString::fromStdString(scratch.file("c.dat")));
    EXPECT_EQ(store->kind(), "keychain");
    checkRoundTrip(*store);
    // Nothing went to the file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch.file("c.dat"))));
}

} // namespace
