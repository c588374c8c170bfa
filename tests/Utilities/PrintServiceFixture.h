#pragma once

// What the print-service client's tests share: a platform over a scratch tree whose
// "services.ini" points at a stand-in service over loopback HTTPS, an in-memory credential
// store, a recorder of the client's signals, and the log audit (every entry of a test, at every
// level, and the program's own log files go into one folder of the build, which a last test
// greps for every secret the fixtures used).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/FabZatWrapper.h"
#include "support/FakePrintService.h"
#include "support/MemoryCredentialStore.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#ifndef DMV_PRINT_AUDIT_DIR
#define DMV_PRINT_AUDIT_DIR ""
#endif

namespace printtest {

using utilities::FabZatWrapper;
using Failure = FabZatWrapper::EFailure;
using dmvtest::formKeys;
using dmvtest::formValue;
namespace print = dmvtest::print;

// The customer's address as the service stores it, and the client's copy of it (France is the
// third country by label).
inline QJsonObject storedAddress(int id, const QString& lastname = QStringLiteral("Quenneville"))
{
    return QJsonObject{{"id", id},
                       {"countryCode", "FR"},
                       {"phoneNumber", "+33 6 71 28 94 05"},
                       {"lastname", lastname},
                       {"firstname", "Odile"},
                       {"address1", "14 rue des Tanneurs Obliques"},
                       {"address2", QStringLiteral("Bâtiment Cèdre")},
                       {"postalCode", "49260"},
                       {"city", "Montreuil-Bellay"},
                       {"state", ""}};
}

inline FabZatWrapper::Address clientAddress()
{
    FabZatWrapper::Address a;
    a.countryIndex = 2;
    a.phoneNumber = "+33 6 71 28 94 05";
    a.lastname = "Quenneville";
    a.firstname = "Odile";
    a.address1 = "14 rue des Tanneurs Obliques";
    a.address2 = QStringLiteral("Bâtiment Cèdre");
    a.postalCode = "49260";
    a.city = "Montreuil-Bellay";
    return a;
}

// The device's country is the test's to choose.
class TestPlatform : public platform::PlatformSpecificationsQtPlatforms {
public:
    TestPlatform(const Locations& locations, const std::string& country)
        : PlatformSpecificationsQtPlatforms(locations), m_country(country)
    {
    }

protected:
    void computeUserLanguage() override
    {
        PlatformSpecificationsQtPlatforms::computeUserLanguage();
        userLanguage = "fr";
        userCountry = m_country;
    }

private:
    std::string m_country;
};

// Every entry, whatever its level, appended to a file of the audit folder.
class AuditObserver : public LogObserver {
public:
    explicit AuditObserver(const std::string& path) : m_file(std::fopen(path.c_str(), "a")) {}
    ~AuditObserver() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    void onLogEntry(int level, const char* sourceFile, int line, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_file)
            std::fprintf(m_file, "%d %s:%d %s\n", level, sourceFile, line, text.c_str());
    }

private:
    std::mutex m_mutex;
    std::FILE* m_file;
};

// The client's signals, in order, with the arguments of the last of each kind.
struct Events {
    QStringList names;
    QStringList price; // the nine arguments as texts
    FabZatWrapper::Address loginAddress;
    QString loginEmail;
    QString browserUrl;
    QString webViewUrl;
    bool paymentDone = false;
    bool paid = false;

    void attach(FabZatWrapper& client)
    {
        QObject::connect(&client, &FabZatWrapper::price, [this](QString a, QString b, QString c, QString d, QString e,
                                                                 QString f, QString g, bool h, QString i) {
            price = QStringList{a, b, c, d, e, f, g, h ? "true" : "false", i};
            names << "price";
        });
        QObject::connect(&client, &FabZatWrapper::userLoginSuccess, [this](FabZatWrapper::Address& address, QString email) {
            loginAddress = address;
            loginEmail = email;
            names << "userLoginSuccess";
        });
        QObject::connect(&client, &FabZatWrapper::userLoginFailure, [this](QString email) {
            loginEmail = email;
            names << "userLoginFailure";
        });
        QObject::connect(&client, &FabZatWrapper::onInvalidEmail, [this]() { names << "onInvalidEmail"; });
        QObject::connect(&client, &FabZatWrapper::addressSuccess, [this]() { names << "addressSuccess"; });
        QObject::connect(&client, &FabZatWrapper::addressFailure, [this]() { names << "addressFailure"; });
        QObject::connect(&client, &FabZatWrapper::onOrderUploadSuccess, [this](QString b, QString w, bool paid) {
            browserUrl = b;
            webViewUrl = w;
            paymentDone = paid;
            names << "onOrderUploadSuccess";
        });
        QObject::connect(&client, &FabZatWrapper::onOrderUploadFailure, [this]() { names << "onOrderUploadFailure"; });
        QObject::connect(&client, &FabZatWrapper::onResetPasswordSuccess, [this]() { names << "onResetPasswordSuccess"; });
        QObject::connect(&client, &FabZatWrapper::onResetPasswordFailure, [this]() { names << "onResetPasswordFailure"; });
        QObject::connect(&client, &FabZatWrapper::onOrderPaymentChecked, [this](bool p) {
            paid = p;
            names << "onOrderPaymentChecked";
        });
    }
    int count(const QString& name) const { return names.count(name); }
    bool waitFor(const QString& name, int times = 1, int timeoutMs = 15000) const
    {
        return dmvtest::waitFor([&] { return count(name) >= times; }, timeoutMs);
    }
};

// Public: the tables of cases arrange the fixture from outside.
class PrintServiceTest : public ::testing::Test {
public:
    explicit PrintServiceTest(const std::string& deviceCountry = "FR",
                              dmvtest::FakePrintService::ECertificate certificate = dmvtest::FakePrintService::ECertificate::Trusted)
    {
        startAudit();
        platform::PlatformSpecificationsQtPlatforms::Locations l;
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data");
        l.homeFolder = scratch.file("home");
        platformObject = std::make_unique<TestPlatform>(l, deviceCountry);
        platformObject->init();
        started = service.start(QString::fromStdString(scratch.file("")), certificate);
        service.writeSettings(internalStorage());
    }

    ~PrintServiceTest() override
    {
        client.reset();
        if (platformObject)
            writeAuditSecrets();
        Logger::removeObserver(auditObserver.get());
        logger.reset();
    }

    QString internalStorage() const { return QString::fromStdString(platformObject->getInternalStoragePath()); }
    QString backupFolder() const { return QString::fromStdString(platformObject->getBackupPath()); }

    // A client over the in-memory store, with short waits between retries; its requests go
    // through `network` when one is given (the client takes it).
    FabZatWrapper& makeClient(QNetworkAccessManager* network = nullptr)
    {
        auto store = std::make_unique<dmvtest::MemoryCredentialStore>(&storedPasswords);
        memoryStore = store.get();
        client = std::make_unique<FabZatWrapper>(nullptr, std::move(store), network);
        client->setRetryDelay(10);
        client->setTimeout(10000);
        client->setClock([this]() { return now; });
        events.attach(*client);
        return *client;
    }

    // ensureSession to its end (countries and publisher token), with no stored login.
    FabZatWrapper& clientWithSession()
    {
        FabZatWrapper& c = makeClient();
        c.ensureSession();
        EXPECT_TRUE(events.waitFor("userLoginSuccess"));
        return c;
    }

    // A customer coming back: an account at the service and its password in this machine's store.
    void logInCustomer(FabZatWrapper& c)
    {
        service.accounts[print::kCustomerEmail] = print::kCustomerPassword;
        storedPasswords[print::kCustomerEmail] = print::kCustomerPassword;
        const int before = events.count("userLoginSuccess") + events.count("userLoginFailure");
        c.login(print::kCustomerEmail, true);
        ASSERT_TRUE(dmvtest::waitFor(
            [&] { return events.count("userLoginSuccess") + events.count("userLoginFailure") > before; }, 15000));
    }

    // A model file for a price.
    QString priceFile(const QByteArray& bytes = "UEsDBBQAAAAIAGV4cG9ydC5vYmo=")
    {
        const QString path = backupFolder() + "/objForPrice.zip_base64";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // A price of the selected country at the current scale.
    void priced(FabZatWrapper& c)
    {
        const int before = events.count("price");
        c.requestPrice(priceFile(), 1.8f);
        ASSERT_TRUE(events.waitFor("price", before + 1));
    }

    void startAudit()
    {
        const std::string root = DMV_PRINT_AUDIT_DIR;
        if (root.empty())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        auditFolder = root + "/" + name;
        QDir().mkpath(QString::fromStdString(auditFolder));
        Logger::Options options;
        options.tempPath = auditFolder;
        logger = std::make_unique<Logger>("print", options);
        auditObserver = std::make_unique<AuditObserver>(auditFolder + "/entries.log");
        Logger::addObserver(auditObserver.get());
    }

    void writeAuditSecrets()
    {
        if (auditFolder.empty())
            return;
        // The platform's own logs (the program's log, the analytics lines) are audited too.
        const QString temp = QString::fromStdString(platformObject->getTempPath());
        const QString copies = QString::fromStdString(auditFolder) + "/platform";
        for (QDirIterator it(temp, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            const QString target = copies + "/" + QDir(temp).relativeFilePath(path);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(path, target);
        }
        const QJsonObject address = storedAddress(0);
        QStringList secrets = service.secretsSeen() + storedPasswords.values() + storedPasswords.keys() + extraSecrets;
        for (const char* key : {"phoneNumber", "lastname", "address1", "address2", "city"})
            secrets << address.value(QLatin1String(key)).toString();
        QFile file(QString::fromStdString(auditFolder) + "/secrets.list");
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            for (const QString& s : secrets)
                if (s.size() >= 6)
                    file.write(s.toUtf8() + '\n');
    }

    std::string auditFolder;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<AuditObserver> auditObserver;
    dmvtest::ScratchDir scratch;
    std::unique_ptr<TestPlatform> platformObject;
    dmvtest::FakePrintService service;
    bool started = false;
    QMap<QString, QString> storedPasswords;
    dmvtest::MemoryCredentialStore* memoryStore = nullptr;
    QStringList extraSecrets; // further personal data a test sends
    qint64 now = 1000;
    std::unique_ptr<FabZatWrapper> client;
    Events events;
};

} // namespace printtest
