// The credential stores and the cloud token kept in them: the owner-only file, and the
// desktop's secret service for real (CTest runs the tests named "...InTheDesktopSecretService"
// each inside a private session bus with a secret service of its own).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "Utilities/CloudTokenStore.h"
#include "Utilities/CredentialStore.h"
#include "support/MemoryCredentialStore.h"
#include "support/TestSupport.h"

// A test of the secret service fails where CTest gave it one that does not answer, and is
// skipped when the program is run by hand outside one.
#define DMV_NEED_SECRET_SERVICE()                                                                  \
    do {                                                                                           \
        if (!utilities::KeychainCredentialStore::isAvailable()) {                                  \
            if (!qEnvironmentVariableIsEmpty("DMV_REQUIRE_SECRET_SERVICE"))                        \
                FAIL() << "no secret service on the session bus";                                  \
            GTEST_SKIP() << "no secret service on the session bus (CTest gives it one)";           \
        }                                                                                          \
    } while (false)

namespace {

using utilities::CloudTokenStore;
using utilities::CredentialStore;
using utilities::FileCredentialStore;
using utilities::KeychainCredentialStore;

// Every permission bit beyond the owner's. The tests AND a file's permissions with this mask and
// expect 0, so a single group or other bit fails them.
const QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                   | QFile::WriteOther | QFile::ExeOther;

// What every store must do, whatever keeps the secrets.
void checkRoundTrip(CredentialStore& store)
{
    const QString a = QStringLiteral("alice+print@store-fixture.example");
    const QString b = QStringLiteral("bob@store-fixture.example");
    QString secret = QStringLiteral("left as it was");
    // An account without a secret is no failure: read() returns true and overwrites the variable
    // with an empty string. False is kept for a store that could not be read.
    ASSERT_TRUE(store.read(a, &secret));
    EXPECT_EQ(secret, "");
    ASSERT_TRUE(store.write(a, QStringLiteral("Pw-1 é\"'\\")));
    ASSERT_TRUE(store.write(b, QStringLiteral("Pw-2")));
    // The second write for the same account must replace the first, with another account written
    // in between, so that neither disturbs the other.
    ASSERT_TRUE(store.write(a, QStringLiteral("Pw-3 replaced")));
    ASSERT_TRUE(store.read(a, &secret));
    EXPECT_EQ(secret, "Pw-3 replaced");
    ASSERT_TRUE(store.remove(a));
    ASSERT_TRUE(store.remove(a)); // nothing left: still true
    ASSERT_TRUE(store.read(a, &secret));
    EXPECT_EQ(secret, "");
    ASSERT_TRUE(store.read(b, &secret));
    EXPECT_EQ(secret, "Pw-2");
    // Leaves neither account behind. The opening read expects the first one to be absent, so a
    // leftover in a lasting store would fail the next run.
    ASSERT_TRUE(store.remove(b));
}

TEST(FileCredentialStore, KeepsSecretsPerAccountInAnOwnerOnlyFile)
{
    dmvtest::ScratchDir scratch;
    // Neither "deep" nor "folder" exists yet, so the store has to create the missing folders
    // itself.
    FileCredentialStore store(QString::fromStdString(scratch.file("deep/folder/credentials.dat")));
    checkRoundTrip(store);
    // The round trip removed both its accounts, so one more secret is written to be sure there is
    // a file whose permissions can be looked at.
    ASSERT_TRUE(store.write("carol@store-fixture.example", "Pw-4"));
    QFile file(store.path());
    EXPECT_EQ(file.permissions() & kOthers, 0);
    // The credentials file must be the only one listed in its folder, with no temporary file left
    // beside it after the writes.
    EXPECT_EQ(QFileInfo(store.path()).absoluteDir().entryList(QDir::Files), QStringList({"credentials.dat"}));
}

TEST(FileCredentialStore, ADamagedFileReadsAsAFailureAndIsReplacedByTheNextWrite)
{
    dmvtest::ScratchDir scratch;
    const QString path = QString::fromStdString(scratch.file("credentials.dat"));
    // Three kinds of damage: JSON cut off in the middle, valid JSON that is an array instead of an
    // object, and bytes that are not text in UTF-8.
    for (const QByteArray& damaged : {QByteArray("{\"a\":"), QByteArray("[1,2]"), QByteArray("\xff\xfe")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        FileCredentialStore store(path);
        QString secret = "kept";
        // Unlike a missing account, a damaged file gives false and leaves the caller's variable
        // alone. remove() fails as well, and only write() starts the file afresh.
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
    // The environment belongs to the whole process, so the address is saved here and put back at
    // the end for the secret service tests that may run later in the same program.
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
    // Both FAIL and GTEST_SKIP return from the function they stand in, so nothing below runs
    // without a service. This is why the check is a macro placed directly in the test body.
    DMV_NEED_SECRET_SERVICE();
    dmvtest::ScratchDir scratch;
    const auto store = CredentialStore::createDefault("Domovia test", QString::fromStdString(scratch.file("c.dat")));
    EXPECT_EQ(store->kind(), "keychain");
    checkRoundTrip(*store);
    // Nothing went to the file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch.file("c.dat"))));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves with a plain return. A failure there ends this helper,
// not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Compared byte for byte with what the store writes, so the indent of four spaces and the final
// newline matter. Other tests use it as the file left by an earlier run.
const QByteArray kTokenFileText = "{\n    \"access_token\": \"old-token-1\"\n}\n";

TEST(CloudTokenStore, WithoutASecretServiceTheTokenFileIsTheStore)
{
    dmvtest::ScratchDir scratch;
    const QString path = QString::fromStdString(scratch.file("dropbox_tokens.dat"));
    // The same path is given as the store's own file and as the token file, so here the file being
    // read is also where the token stays.
    CloudTokenStore store(std::make_unique<FileCredentialStore>(path), path);
    EXPECT_EQ(store.location(), path);
    struct Case {
        const char* what;
        const char* text; // nullptr: no file
        bool read;
        const char* token;
    };
    // An empty token counts as none. In each failing case read() must leave the variable as it
    // was, which the expected token "as it was" checks.
    const Case cases[] = {
        {"no file", nullptr, false, "as it was"},
        {"not JSON", "access_token=x", false, "as it was"},
        {"no token in it", "{}", false, "as it was"},
        {"an empty token", "{\"access_token\": \"\"}", false, "as it was"},
        {"a token", "{\"access_token\": \"tok-7\"}", true, "tok-7"},
    };
    for (const Case& c : cases) {
        // Clears what the case before left, so that "no file" really starts without one.
        QFile::remove(path);
        if (c.text)
            writeFile(path, c.text);
        QString token = "as it was";
        EXPECT_EQ(store.read(&token), c.read) << c.what;
        EXPECT_EQ(token.toStdString(), c.token) << c.what;
    }
    // The file's own form, owner-only; emptied, it goes.
    ASSERT_TRUE(store.write("old-token-1"));
    EXPECT_EQ(readAll(path), kTokenFileText);
    EXPECT_EQ(QFile(path).permissions() & kOthers, 0);
    EXPECT_TRUE(store.remove());
    EXPECT_FALSE(QFile::exists(path));
    QString token;
    EXPECT_FALSE(store.read(&token));
}

// The secret service stood in for by memory: the token file of an earlier run moves into it,
// and goes only once the service took its token.
TEST(CloudTokenStore, AnOlderTokenFileMovesIntoTheSecretServiceOnceItHoldsTheToken)
{
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "a service that refuses" : "a service that takes it");
        dmvtest::ScratchDir scratch;
        const QString path = QString::fromStdString(scratch.file("dropbox_tokens.dat"));
        writeFile(path, kTokenFileText);
        // Declared before the store that works on it through a pointer, so it outlives the store,
        // and the test can look at what the service holds without going through the store.
        QMap<QString, QString> secrets;
        auto memory = std::make_unique<dmvtest::MemoryCredentialStore>(&secrets);
        // Taken before the unique_ptr is moved away. The move hands over ownership but not the
        // object's address, so the test can still switch failing while the store lives.
        dmvtest::MemoryCredentialStore* service = memory.get();
        service->failing = refusing;
        CloudTokenStore store(std::move(memory), path);
        QString token;
        // Succeeds in both rounds: when the service refuses, the token still comes from the file,
        // which must then stay, as it is the only copy.
        EXPECT_TRUE(store.read(&token));
        EXPECT_EQ(token, "old-token-1");
        EXPECT_EQ(QFile::exists(path), refusing);
        EXPECT_EQ(secrets.value("access_token"), refusing ? "" : "old-token-1");

        // A new token goes to the service alone, and the older file with it.
        service->failing = false;
        // In the refusing round the old file is still there at this point, so this write has to
        // delete it. In the other round the read above already did.
        ASSERT_TRUE(store.write("new-token-2"));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(secrets.value("access_token"), "new-token-2");
        EXPECT_TRUE(store.read(&token));
        EXPECT_EQ(token, "new-token-2");
        // The file is put back so that remove() has two places to clear. If it cleared the service
        // alone, the next read would find the old token in the file again.
        writeFile(path, kTokenFileText);
        EXPECT_TRUE(store.remove());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(store.read(&token));
    }
}

TEST(CloudTokenStore, KeepsTheTokenInTheDesktopSecretService)
{
    DMV_NEED_SECRET_SERVICE();
    dmvtest::ScratchDir scratch;
    const QString path = QString::fromStdString(scratch.file("dropbox_tokens.dat"));
    writeFile(path, kTokenFileText);
    {
        // The inner scope ends this store before the next one is made, so the later read can't
        // rely on anything kept in the first object.
        const auto store = CloudTokenStore::createDefault(path);
        EXPECT_EQ(store->location(), "keychain");
        QString token;
        ASSERT_TRUE(store->read(&token));
        EXPECT_EQ(token, "old-token-1");
        EXPECT_FALSE(QFile::exists(path)) << "the service holds it: the file goes";
    }
    // Another run finds it in the service, and keeps a new one there only.
    const auto store = CloudTokenStore::createDefault(path);
    QString token;
    ASSERT_TRUE(store->read(&token));
    EXPECT_EQ(token, "old-token-1");
    ASSERT_TRUE(store->write("new-token-2"));
    EXPECT_FALSE(QFile::exists(path));
    // A store made anew for this one read shows that the token was kept by the service, not by the
    // object that wrote it.
    ASSERT_TRUE(CloudTokenStore::createDefault(path)->read(&token));
    EXPECT_EQ(token, "new-token-2");
    EXPECT_TRUE(store->remove());
    // With the file gone and the service emptied, a fresh store finds no token, and read() reports
    // that as false.
    EXPECT_FALSE(CloudTokenStore::createDefault(path)->read(&token));
}

} // namespace
